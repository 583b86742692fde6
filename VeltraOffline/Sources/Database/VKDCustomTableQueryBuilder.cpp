/*
 * Builds the SQLite statements that create custom tables, put them in place, change their rows and
 * remove them; it only returns text and runs nothing. A table is first created under a temporary
 * prefix, then renamed, and a non-virtual one gets a view under its plain name over the prefixed
 * source table. Rows carry an extra soft flag column, which the change queries set, test and move
 * between values, so that changes can be staged before they are applied. Values are left as
 * placeholders, to be bound in the order of the column list passed in.
 */
#include "VeltraOffline/Sources/Database/VKDCustomTableQueryBuilder.h"

#include <fmt/format.h>

#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDSQLText.h"

namespace json = boost::json;
using VKDSQLText::quoteIdentifier;

namespace {

// For a name that is already complete. It must be unquoted, since it is checked and quoted here.
std::string table(const std::string& name) {
    VKDSQLText::requireIdentifier(name, "table");
    return quoteIdentifier(name);
}

// A server table name with one of our prefixes.
std::string prefixed(const char* prefix, const std::string& name) {
    // The check sees the server's name alone, before the prefix is joined to it.
    VKDSQLText::requireIdentifier(name, "table");
    return quoteIdentifier(prefix + name);
}

std::string column(const std::string& name) {
    VKDSQLText::requireIdentifier(name, "column");
    return quoteIdentifier(name);
}

// Never destroyed: a synchronisation thread may still build a query while exit() runs.
const std::string& softColumn() {
    // Quoted once, on first use; the language makes this initialisation safe when several threads
    // arrive together.
    static const NoDestructor<std::string> name(quoteIdentifier(kSoftflagColumnName));
    return *name;
}

[[noreturn]] void buildFailure(const std::string& reason) {
    std::string text = "Failed to build query. " + reason;
    VKTLogDebug([&] { return text; });
    throw VKDClientStoreError(text, 1);
}

// Every condition ends in " AND ", so the caller must append another condition or cut the last
// five characters. Keys id and lang give id=? AND lang=? AND, with the names quoted, and one
// placeholder per key in the order of keys.
std::string keyConditions(const std::vector<VKDCustomTableColumnInfoPtr>& keys) {
    std::string conditions;
    for (const auto& key : keys)
        conditions += column(key->name()) + "=? AND ";
    return conditions;
}

}  // namespace

std::string VKDCustomTableQueryBuilder::createTemporaryTableQuery(const std::string& tableName,
                                                                  const json::array& columns) {
    std::string definitions;
    std::string keys;
    // The definitions come as raw JSON here, so each element is checked again; an element that is
    // not an object leaves all three pointers null and fails.
    for (const auto& element : columns) {
        const json::object* object = element.if_object();
        const json::value* name = object ? object->if_contains("name") : nullptr;
        const json::value* type = object ? object->if_contains("type") : nullptr;
        if (!object || object->empty() || !name || !name->is_string() || !type ||
            !type->is_string())
            buildFailure("Illegal tableName or columnType");
        auto dataType = VKDCUDDataTypes::fromString(std::string(type->get_string()));
        if (dataType == VKDCUDDataType::undefined)
            buildFailure("Illegal columnType.");
        std::optional<std::int64_t> maxLength;
        if (auto length = object->if_contains("maxLength"); length && length->is_number())
            maxLength = length->to_number<std::int64_t>();
        auto quoted = column(std::string(name->get_string()));
        // The trailing comma is always right, because the soft flag column follows the last
        // definition.
        definitions += quoted + " " + VKDCUDDataTypes::sqliteType(dataType, maxLength) + ", ";
        if (auto isKey = object->if_contains("isKey");
            isKey && isKey->is_bool() && isKey->get_bool())
            keys += quoted + ", ";
    }
    // The soft flag is part of the primary key, so one key may have a row for each flag value: a
    // staged row can sit beside the current one. With the key column id the key becomes PRIMARY
    // KEY(id, flag).
    return fmt::format("CREATE TABLE IF NOT EXISTS {}({}{} INTEGER DEFAULT 0, PRIMARY KEY({}{}));",
                       prefixed(kTemporaryTablePrefix, tableName), definitions, softColumn(), keys,
                       softColumn());
}

// Takes the full name and adds no prefix. Because of IF EXISTS, dropping an absent table is not an
// error.
std::string VKDCustomTableQueryBuilder::removeTableQuery(const std::string& tableName) {
    return "DROP TABLE IF EXISTS " + quoteIdentifier(tableName) + ";";
}

std::string VKDCustomTableQueryBuilder::removeViewQuery(const std::string& viewName) {
    return "DROP VIEW IF EXISTS " + quoteIdentifier(viewName) + ";";
}

// The statements must run in the order returned, after the temporary tables exist. A rename fails
// while its target name is taken, and CREATE VIEW fails while the view exists, so earlier tables
// and views have to be dropped first.
std::vector<std::string> VKDCustomTableQueryBuilder::applyTemporaryTablesQuery(
    const VKDCustomTableInfos& tables) {
    std::vector<std::string> statements;
    for (const auto& [name, info] : tables) {
        auto temporary = prefixed(kTemporaryTablePrefix, name);
        if (info->isVirtual()) {
            // A virtual table takes the plain name itself and gets no view.
            statements.push_back("ALTER TABLE " + temporary + " RENAME TO " + table(name) + ";");
        } else {
            statements.push_back("ALTER TABLE " + temporary + " RENAME TO " +
                                 prefixed(kSourceTablePrefix, name) + ";");
            // Comes after the rename, so the view is made over a table that has its final name.
            // The name is passed unquoted because createViewQuery quotes it.
            statements.push_back(createViewQuery(name, kSourceTablePrefix + name, info->columns()));
        }
    }
    return statements;
}

std::string VKDCustomTableQueryBuilder::createViewQuery(
    const std::string& viewName, const std::string& tableName,
    const std::vector<VKDCustomTableColumnInfoPtr>& columns) {
    std::string list;
    for (const auto& info : columns)
        list += (list.empty() ? "" : ",") + column(info->name());
    // Rows with flag 2 stay hidden from readers of the view, while rows with flag 1 still show.
    // The flag column itself is not in the select list.
    return fmt::format("CREATE VIEW {} AS SELECT {} FROM {} WHERE {} != 2;", table(viewName), list,
                       table(tableName), softColumn());
}

// Has to run after applyTemporaryTablesQuery, which gives the source tables the names used here.
std::vector<std::string> VKDCustomTableQueryBuilder::createIndicesQuery(
    const VKDCustomTableInfos& tables) {
    std::vector<std::string> statements;
    for (const auto& [name, info] : tables) {
        if (info->isVirtual())
            continue;
        auto source = prefixed(kSourceTablePrefix, name);
        for (std::size_t n = 0; n < info->indices().size(); ++n) {
            std::string entries;
            for (const auto& entry : info->indices()[n])
                entries += (entries.empty() ? "" : ", ") + VKDSQLText::indexEntry(entry);
            // The position n keeps index names apart within a table, and the table name keeps them
            // apart across tables, as SQLite index names are shared by the whole database.
            statements.push_back(fmt::format(
                "CREATE INDEX {} ON {}({});",
                quoteIdentifier(fmt::format("{}{}{}", name, kIndexSuffix, n)), source, entries));
        }
        // Added even when the definition lists no indices; it serves the queries below that select
        // rows by flag alone.
        statements.push_back(fmt::format("CREATE INDEX {} ON {}({});",
                                         quoteIdentifier(name + kIndexSuffix + kSoftIndexSuffix),
                                         source, softColumn()));
    }
    return statements;
}

std::string VKDCustomTableQueryBuilder::customTableSizeQuery(
    const std::string& tableName, const std::vector<std::string>& columnNames) {
    std::string terms;
    // NULL plus a number is NULL in SQL, so without IFNULL one empty column would drop its whole
    // row from the sum. Values "ab", NULL and "cde" count 2+0+3=5. At least one column name is
    // needed, since SUM() without an argument is invalid.
    for (const auto& name : columnNames)
        terms += (terms.empty() ? "" : "+") + fmt::format("IFNULL(LENGTH({}),0)", column(name));
    return fmt::format("SELECT SUM({}) FROM {}", terms, table(tableName));
}

std::string VKDCustomTableQueryBuilder::insertCUDQuery(
    const std::string& tableName, const std::vector<VKDCustomTableColumnInfoPtr>& columns,
    int softflag, bool replacing) {
    std::string names;
    std::string marks;
    for (const auto& info : columns) {
        names += column(info->name()) + ",";
        marks += "?,";
    }
    // The flag is written into the text, not bound. Columns id and title with flag 2 give two
    // placeholders and then the literal: VALUES(?,?,2). On a table keyed as in
    // createTemporaryTableQuery, OR REPLACE replaces only a row with the same key and the same
    // flag.
    return fmt::format("INSERT {}INTO {}({}{}) VALUES({}{});", replacing ? "OR REPLACE " : "",
                       table(tableName), names, softColumn(), marks, softflag);
}

// Marks the row with flag 1 instead of removing it; applyDeletedItemsQuery with 1 removes it
// later. Only rows with flag 0 are touched, so a staged row with the same key is left alone.
std::string VKDCustomTableQueryBuilder::deleteCUDQuery(
    const std::string& tableName, const std::vector<VKDCustomTableColumnInfoPtr>& keys) {
    return fmt::format("UPDATE {} SET {}=1 WHERE {}{}=0;", table(tableName), softColumn(),
                       keyConditions(keys), softColumn());
}

// A softflag of zero or more limits the deletion to rows with that flag; a negative one deletes
// the key's rows whatever their flag.
std::string VKDCustomTableQueryBuilder::removeKeyQuery(
    const std::string& tableName, const std::vector<VKDCustomTableColumnInfoPtr>& keys,
    int softflag) {
    auto conditions = keyConditions(keys);
    if (softflag >= 0)
        return fmt::format("DELETE FROM {} WHERE {}{}={};", table(tableName), conditions,
                           softColumn(), softflag);
    // Cuts the last " AND ", five characters, as no flag condition follows. Without keys the text
    // is already empty; the size test keeps the subtraction from wrapping around, and the
    // condition becomes 1, which matches every row.
    conditions.resize(conditions.size() >= 5 ? conditions.size() - 5 : 0);
    return fmt::format("DELETE FROM {} WHERE {};", table(tableName),
                       conditions.empty() ? "1" : conditions);
}

std::string VKDCustomTableQueryBuilder::applyDeletedItemsQuery(const std::string& tableName,
                                                               int whereSoftflag) {
    return fmt::format("DELETE FROM {} WHERE {}={};", table(tableName), softColumn(),
                       whereSoftflag);
}

// Gives one statement per table in the order of the list, and none for an empty list.
std::vector<std::string> VKDCustomTableQueryBuilder::applyDeletedItemsQuery(
    const std::vector<std::string>& tables, int whereSoftflag) {
    std::vector<std::string> statements;
    for (const auto& name : tables)
        statements.push_back(applyDeletedItemsQuery(name, whereSoftflag));
    return statements;
}

// Moves all rows from one flag to another. As the flag is part of the primary key, a row with the
// same key and the target flag must be gone first: with rows (5, 0) and (5, 2), setting 2 to 0
// would make a second (5, 0) and fail.
std::string VKDCustomTableQueryBuilder::applyUpdatedItemsQuery(const std::string& tableName,
                                                               int setSoftflag, int whereSoftflag) {
    return fmt::format("UPDATE {} SET {}={} WHERE {}={};", table(tableName), softColumn(),
                       setSoftflag, softColumn(), whereSoftflag);
}

std::vector<std::string> VKDCustomTableQueryBuilder::applyUpdatedItemsQuery(
    const std::vector<std::string>& tables, int setSoftflag, int whereSoftflag) {
    std::vector<std::string> statements;
    for (const auto& name : tables)
        statements.push_back(applyUpdatedItemsQuery(name, setSoftflag, whereSoftflag));
    return statements;
}
