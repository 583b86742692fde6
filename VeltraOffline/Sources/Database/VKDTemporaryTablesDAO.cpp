/*
 * Builds the tables of a full synchronisation beside the live ones and later swaps them in by
 * dropping the live tables and renaming the temporary ones. Custom tables are staged together with
 * a schema row flagged as new, and that flag is how the apply step finds them again. The create
 * and truncate steps for custom tables also advance the progress counter in the same transaction,
 * so progress and tables agree after an interruption. The apply and remove steps open no
 * transaction themselves.
 */
#include "VeltraOffline/Sources/Database/VKDTemporaryTablesDAO.h"

#include "VeltraOffline/Sources/Database/VKDSQLText.h"
#include "VeltraOffline/Sources/Database/VKDSoftFlags.h"

// The two member DAOs share this connection, so their writes fall inside the transactions opened
// here.
VKDTemporaryTablesDAO::VKDTemporaryTablesDAO(std::shared_ptr<VKTSQLiteConnection> connection)
    : VKDDAO(connection), schemaInfoDAO_(connection), synchronizationInfoDAO_(connection) {}

// One step completes a statement that returns no rows, which suits the table, index and view
// changes made through here.
void VKDTemporaryTablesDAO::run(const std::string& sql, const std::string& prefix) {
    VKDGuarded(prefix, [&] { connection()->prepare(sql)->step(); });
}

namespace {

// The indexes of the item tables. Index names are database-wide and a swap keeps them with their
// table, so the live and the temporary tables take turns with two sets of names: the temporary
// table takes whichever set the live table does not hold, and keeps it once it is live.
struct ItemIndexNames {
    // Also the name that createTemporaryTables looks up to learn which set the live table holds.
    const char* unique;
    const char* softflag;
    const char* references;
};
constexpr ItemIndexNames baseIndexNames{"offline_storage_pk_index",
                                        "offline_storage_handle_softflag_index",
                                        "offline_storage_referenced_files_item_index"};
constexpr ItemIndexNames alternateIndexNames{
    "offline_storage_temporary_pk_index", "offline_storage_temporary_handle_softflag_index",
    "offline_storage_referenced_files_temporary_item_index"};

}  // namespace

// Can be repeated: every statement has IF NOT EXISTS, so tables and rows already staged by an
// earlier call stay as they are.
void VKDTemporaryTablesDAO::createTemporaryTables() {
    // The soft flag is part of the key, so one type and handle can have a row for each flag value.
    run("CREATE TABLE IF NOT EXISTS offline_storage_temporary (type VARCHAR(100) NOT NULL, "
        "handle VARCHAR(200) NOT NULL, softflag INTEGER DEFAULT 0, siip TEXT DEFAULT NULL, "
        "content TEXT, PRIMARY KEY (type, handle, softflag))",
        "Failed to create temporary offline storage table. ");
    run("CREATE TABLE IF NOT EXISTS offline_storage_referenced_files_temporary "
        "(offlineStorageType VARCHAR(100) NOT NULL, offlineStorageHandle VARCHAR(200) NOT NULL, "
        "offlineStorageSoftflag INTEGER DEFAULT 0, fileReference VARCHAR(128) NOT NULL, FOREIGN "
        "KEY (offlineStorageType, offlineStorageHandle, offlineStorageSoftflag) REFERENCES "
        "offline_storage_temporary(type, handle, softflag) ON UPDATE CASCADE ON DELETE CASCADE)",
        "Failed to create temporary offline storage referenced files table. ");
    // The three names of a set move together, so looking up the unique index is enough to place
    // the whole set.
    const auto liveIndexTable =
        VKDGuarded("Failed to create unique index for temporary offline storage table. ", [&] {
            auto statement =
                prepared("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?");
            statement->bind(std::string(alternateIndexNames.unique), 1);
            return statement->step() ? statement->column<std::optional<std::string>>(0)
                                     : std::nullopt;
        });
    // At first the live table holds the base names, the lookup finds nothing and the temporary
    // table takes the alternate set. After the swap that set belongs to offline_storage, so the
    // next synchronisation takes the base names. If the lookup finds offline_storage_temporary,
    // the alternate set is chosen again and the existing indexes are kept.
    const auto& names = liveIndexTable == "offline_storage" ? baseIndexNames : alternateIndexNames;
    // The names are fixed texts of ours: no quoting needed.
    run(std::string("CREATE UNIQUE INDEX IF NOT EXISTS ") + names.unique +
            " ON offline_storage_temporary (type, handle, softflag)",
        "Failed to create unique index for temporary offline storage table. ");
    run(std::string("CREATE INDEX IF NOT EXISTS ") + names.softflag +
            " ON offline_storage_temporary (type, softflag)",
        "Failed to create softflag index for temporary offline storage table. ");
    run(std::string("CREATE INDEX IF NOT EXISTS ") + names.references +
            " ON offline_storage_referenced_files_temporary (offlineStorageType, "
            "offlineStorageHandle, offlineStorageSoftflag)",
        "Failed to create item index for temporary offline storage referenced files table. ");
}

void VKDTemporaryTablesDAO::dropTemporaryTables() {
    run("DROP TABLE IF EXISTS offline_storage_temporary",
        "Failed to drop temporary offline storage table. ");
    run("DROP TABLE IF EXISTS offline_storage_referenced_files_temporary",
        "Failed to drop temporary offline storage referenced files table. ");
}

// Needs the temporary tables to exist, because the live ones are dropped before the renames. The
// four statements take effect together only within a transaction that the caller holds.
void VKDTemporaryTablesDAO::applyTemporaryOfflineStorageTables() {
    // The live table goes first: its name must be free for the rename, and dropping it also
    // releases its index names for the next temporary table.
    run("DROP TABLE IF EXISTS offline_storage", "Failed to drop offline storage table. ");
    run("DROP TABLE IF EXISTS offline_storage_referenced_files",
        "Failed to drop offline storage referenced files table. ");
    run("ALTER TABLE offline_storage_temporary RENAME TO offline_storage",
        "Failed to rename offline_storage_temporary table to offline_storage. ");
    run("ALTER TABLE offline_storage_referenced_files_temporary RENAME TO "
        "offline_storage_referenced_files",
        "Failed to rename offline_storage_referenced_files_temporary table to "
        "offline_storage_referenced_files. ");
}

void VKDTemporaryTablesDAO::createTemporaryTable(const std::string& tableName,
                                                 const boost::json::array& columns,
                                                 const boost::json::array& indices) {
    auto sql = VKDCustomTableQueryBuilder::createTemporaryTableQuery(tableName, columns);
    // The result of indexEntry is not used. Calling it ahead of the transaction means that an
    // entry it throws on leaves neither a table nor a schema row behind.
    for (const auto& index : indices)
        if (index.is_array())
            for (const auto& entry : index.get_array())
                VKDSQLText::indexEntry(entry.is_string() ? std::string(entry.get_string()) : "");
    // The table, its schema row and the raised item count are committed as one, so a failure in
    // any of them undoes all three.
    inExclusiveTransaction("Failed to create table: " + tableName + " ", [&] {
        connection()->prepare(sql)->step();
        schemaInfoDAO_.save(tableName, columns, indices, false, kSoftTransactionSoftFlagNew);
        synchronizationInfoDAO_.incrementCurrentItemNumber();
    });
}

void VKDTemporaryTablesDAO::truncateTable(const std::string& prefix, const std::string& tableName) {
    // A table name cannot be a bound parameter and becomes part of the SQL text, so it is checked
    // before the query is built.
    VKDSQLText::requireIdentifier(tableName, "table");
    auto sql = VKDCustomTableQueryBuilder::applyUpdatedItemsQuery(prefix + tableName, 1, 0);
    inExclusiveTransaction("Failed to truncate table: " + tableName + " ", [&] {
        connection()->prepare(sql)->step();
        synchronizationInfoDAO_.incrementCurrentItemNumber();
    });
}

bool VKDTemporaryTablesDAO::isTemporaryTable(const std::string& tableName) {
    return VKDGuarded("Failed to check whether table is temporary: " + tableName + ". ", [&] {
        auto statement =
            prepared("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
        // Here the name is a compared value, so it is bound and needs no identifier check.
        statement->bind(kTemporaryTablePrefix + tableName, 1);
        // COUNT(*) yields a row even when nothing matches, so a missing row is an error and not a
        // "no".
        if (!statement->step())
            invalid("Query did not return any results.");
        return statement->column<std::int64_t>(0) == 1;
    });
}

// The soft flags of the schema rows are left unchanged here, so the tables still count as staged
// afterwards.
void VKDTemporaryTablesDAO::applyTemporaryCustomTables() {
    auto staged = schemaInfoDAO_.getTablesInfo(kSoftTransactionSoftFlagNew);
    if (staged.empty())
        return;
    for (const auto& sql : VKDCustomTableQueryBuilder::applyTemporaryTablesQuery(staged))
        run(sql, "Failed to apply temporary tables. ");
    for (const auto& sql : VKDCustomTableQueryBuilder::createIndicesQuery(staged))
        run(sql, "Failed to create indices. ");
}

// Only the tables are dropped; their schema rows stay.
void VKDTemporaryTablesDAO::removeTemporaryTables(const VKDCustomTableInfos& tables) {
    for (const auto& [name, info] : tables) {
        auto temporary = kTemporaryTablePrefix + name;
        run(VKDCustomTableQueryBuilder::removeTableQuery(temporary),
            "Failed to remove temporary table: " + temporary + ". ");
    }
}

void VKDTemporaryTablesDAO::removeSourceTables(const VKDCustomTableInfos& tables) {
    for (const auto& [name, info] : tables) {
        // A virtual table is stored under its own name and has no view. The others have a prefixed
        // source table and a view with the plain name. The early continue matters because SQLite
        // refuses DROP VIEW on a table.
        if (info->isVirtual()) {
            run(VKDCustomTableQueryBuilder::removeTableQuery(name),
                "Failed to remove virtual source table: " + name + ". ");
            continue;
        }
        auto source = kSourceTablePrefix + name;
        run(VKDCustomTableQueryBuilder::removeTableQuery(source),
            "Failed to remove source table: " + source + ". ");
        run(VKDCustomTableQueryBuilder::removeViewQuery(name),
            "Failed to remove source table view: " + name + ". ");
    }
}

// Belongs before the staged tables are swapped in: the final sweep drops every table whose name
// starts with "src_", whether or not a schema row describes it.
void VKDTemporaryTablesDAO::removeLiveCustomTables() {
    // The schema rows supply the names of the tables to drop, so they can be deleted only after
    // this call.
    removeSourceTables(schemaInfoDAO_.getTablesInfo(kSoftTransactionSoftFlagEmpty));
    schemaInfoDAO_.deleteWithSoftflag(kSoftTransactionSoftFlagEmpty);
    // GLOB matches the prefix exactly: LIKE would ignore case and take "_" for any character.
    auto orphans = VKDGuarded("Failed to find orphaned source tables ", [&] {
        return rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'src_*'", {},
                    [](VKTSQLiteStatement& s) {
                        auto name = s.column<std::optional<std::string>>(0);
                        if (!name)
                            invalid("Failed to find orphaned source tables");
                        return *name;
                    });
    });
    // The names are collected first and dropped afterwards, since SQLite will not drop a table
    // while a SELECT is still running.
    for (const auto& name : orphans)
        run(VKDCustomTableQueryBuilder::removeTableQuery(name),
            "Failed to remove orphaned source table: " + name + ". ");
}
