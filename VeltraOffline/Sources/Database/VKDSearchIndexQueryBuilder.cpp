#include "VeltraOffline/Sources/Database/VKDSearchIndexQueryBuilder.h"

#include <fmt/format.h>

#include <algorithm>

#include "VeltraOffline/Sources/Database/VKDCustomTableQueryBuilder.h"
#include "VeltraOffline/Sources/Database/VKDSQLText.h"

using VKDSQLText::quoteIdentifier;
using VKDSQLText::quoteLiteral;

namespace {

constexpr const char* placeholder = "\u2014";

std::string column(const std::string& prefix, const std::string& name) {
    VKDSQLText::requireIdentifier(name, "search column");
    return prefix + quoteIdentifier(name);
}

std::string valueExpression(const std::string& source, const std::string& prefix,
                            const VKDSearchIndexQueryBuilder::ColumnsByName& columns) {
    if (source.empty())
        return quoteLiteral(placeholder);
    auto reference = column(prefix, source);
    if (auto it = columns.find(source); it != columns.end()) {
        switch (it->second->type()) {
            case VKDCUDDataType::time:
                reference = "VKDFormatTime(" + reference + ")";
                break;
            case VKDCUDDataType::date:
                reference = "VKDFormatDate(" + reference + ")";
                break;
            case VKDCUDDataType::datetime:
                reference = "VKDFormatDateTime(" + reference + ")";
                break;
            case VKDCUDDataType::real:
                reference = "VKDFormatNumber(" + reference + ")";
                break;
            default:
                break;
        }
    }
    return "COALESCE(" + reference + ", " + quoteLiteral(placeholder) + ")";
}

struct Mapped {
    std::string columns;
    std::string values;
};

Mapped mapped(const VKDSearchConfigurationSourceTable& configuration, const std::string& prefix,
              const VKDSearchIndexQueryBuilder::ColumnsByName& columns) {
    Mapped result;
    for (const auto& mapping : configuration.mapping) {
        if (mapping.column.empty())
            continue;
        std::string value;
        for (const auto& source : mapping.sources)
            value += (value.empty() ? "" : " || " + quoteLiteral(mapping.separator) + " || ") +
                     valueExpression(source, prefix, columns);
        if (value.empty())
            value = quoteLiteral("");
        result.columns += ", " + column("", mapping.column);
        result.values += ", " + value;
    }
    return result;
}

std::string contentExpression(const VKDSearchConfigurationSourceTable& configuration,
                              const std::string& prefix) {
    std::string content;
    for (const auto& indexed : configuration.indexedColumns)
        content += (content.empty() ? "" : " || ' ' || ") + std::string("COALESCE(") +
                   column(prefix, indexed) + ", '')";
    return content.empty() ? quoteLiteral("") : content;
}

std::string table(const std::string& name) {
    VKDSQLText::requireIdentifier(name, "table");
    return quoteIdentifier(name);
}

std::string indexRowid(VKDSearchIndexQueryBuilder::IndexRow row, const std::string& prefix) {
    return fmt::format("{}rowid * {} + {}", prefix, std::max<std::size_t>(row.sources, 1),
                       row.position);
}

}  // namespace

std::string VKDSearchIndexQueryBuilder::createVirtualTableQuery(
    const std::string& name, const VKDSearchConfigurationModule& module) {
    std::string arguments;
    for (const auto& moduleColumn : module.columns)
        arguments += (arguments.empty() ? "" : ", ") + column("", moduleColumn.name) +
                     (moduleColumn.isUnindexed ? " UNINDEXED" : "");
    for (const auto& option : module.options) {
        VKDSQLText::requireIdentifier(option.name, "search option");
        arguments +=
            (arguments.empty() ? "" : ", ") + option.name + " = " + quoteLiteral(option.value);
    }
    return fmt::format("CREATE VIRTUAL TABLE {} USING {}({});", table(name),
                       VKDSQLText::requireSearchModule(module.name), arguments);
}

std::string VKDSearchIndexQueryBuilder::keyExpression(
    const std::vector<VKDCustomTableColumnInfoPtr>& keys, const std::string& prefix) {
    std::string objects;
    for (const auto& key : keys)
        objects += (objects.empty() ? "" : ", ") + fmt::format("json_object({}, CAST({} AS TEXT))",
                                                               quoteLiteral(key->name()),
                                                               column(prefix, key->name()));
    return "json_array(" + objects + ")";
}

std::string VKDSearchIndexQueryBuilder::triggerName(const char* kind,
                                                    const std::string& sourceTable,
                                                    std::size_t number) {
    return quoteIdentifier(fmt::format("trigger_{}_{}_{}", kind, sourceTable, number));
}

std::string VKDSearchIndexQueryBuilder::deleteTriggerQuery(const std::string& indexTable,
                                                           const std::string& sourceTable,
                                                           std::size_t number, IndexRow row) {
    return fmt::format(
        "CREATE TRIGGER {} AFTER DELETE ON {} WHEN OLD.{} = 1 BEGIN DELETE FROM {} "
        "WHERE rowid = {}; END",
        triggerName("delete", sourceTable, number), table(sourceTable),
        quoteIdentifier(kSoftflagColumnName), table(indexTable), indexRowid(row, "OLD."));
}

std::string VKDSearchIndexQueryBuilder::updateTriggerQuery(
    const std::string& indexTable, const std::string& sourceTable,
    const std::vector<VKDCustomTableColumnInfoPtr>& keys, const ColumnsByName& columns,
    const VKDSearchConfigurationSourceTable& configuration, std::size_t number, IndexRow row) {
    auto values = mapped(configuration, "NEW.", columns);
    auto soft = quoteIdentifier(kSoftflagColumnName);
    return fmt::format(
        "CREATE TRIGGER {} AFTER UPDATE ON {} WHEN NEW.{} = 0 AND OLD.{} = 2 BEGIN INSERT INTO {} "
        "(rowid, ins_key, cid, source, content{}) VALUES ({}, {}, {}, {}, {}{}); END",
        triggerName("update", sourceTable, number), table(sourceTable), soft, soft,
        table(indexTable), values.columns, indexRowid(row, "NEW."), keyExpression(keys, "NEW."),
        quoteLiteral(configuration.categoryClass), quoteLiteral(configuration.name),
        contentExpression(configuration, "NEW."), values.values);
}

std::string VKDSearchIndexQueryBuilder::insertRecordsQuery(
    const std::string& indexTable, const std::string& sourceTable,
    const std::vector<VKDCustomTableColumnInfoPtr>& keys, const ColumnsByName& columns,
    const VKDSearchConfigurationSourceTable& configuration, IndexRow row) {
    auto values = mapped(configuration, "", columns);
    return fmt::format(
        "INSERT INTO {} (rowid, ins_key, cid, source, content{}) SELECT {}, {}, {}, {}, {}{} "
        "FROM {} WHERE {} = 0",
        table(indexTable), values.columns, indexRowid(row, ""), keyExpression(keys, ""),
        quoteLiteral(configuration.categoryClass), quoteLiteral(configuration.name),
        contentExpression(configuration, ""), values.values, table(sourceTable),
        quoteIdentifier(kSoftflagColumnName));
}
