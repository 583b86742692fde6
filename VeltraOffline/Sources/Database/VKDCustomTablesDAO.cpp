#include "VeltraOffline/Sources/Database/VKDCustomTablesDAO.h"

#include <optional>

#include "VeltraOffline/Sources/Database/VKDCheckpoints.h"
#include "VeltraOffline/Sources/Database/VKDCustomTableQueryBuilder.h"
#include "VeltraOffline/Sources/Database/VKDSoftFlags.h"

VKDCustomTablesDAO::VKDCustomTablesDAO(
    std::shared_ptr<VKTSQLiteConnection> connection,
    std::shared_ptr<VKDSynchronizationInfoDAO> synchronizationInfoDAO)
    : VKDDAO(std::move(connection)), synchronizationInfoDAO_(std::move(synchronizationInfoDAO)) {}

VKDCustomTablesMetadata VKDCustomTablesDAO::metadata() {
    return VKDGuarded("Failed to get custom tables metadata. ", [&] {
        VKDCustomTablesMetadata result;
        result.metadata =
            rows("SELECT tableName, ctip FROM custom_tables_metadata WHERE softflag != 2;", {},
                 [](VKTSQLiteStatement& s) {
                     auto name = s.column<std::optional<std::string>>(0);
                     if (!name)
                         invalid("Empty tableName.");
                     auto ctip = s.column<std::optional<std::string>>(1);
                     if (!ctip)
                         invalid("Empty ctip.");
                     return VKDCustomTableMetadata{*name, *ctip};
                 });
        return result;
    });
}

void VKDCustomTablesDAO::upsertMetadata(const VKDCustomTableMetadata& metadata) {
    inExclusiveTransaction("Failed to upsert metadata ", [&] { stageMetadata(metadata); });
}

void VKDCustomTablesDAO::stageMetadata(const VKDCustomTableMetadata& metadata) {
    {
        VKDGuarded("Failed to mark metadata to be deleted before upsert. ", [&] {
            auto mark = prepared(
                "UPDATE custom_tables_metadata SET softflag = 1 WHERE softflag = "
                "0 AND tableName = ?;");
            mark->bind(metadata.tableName, 1);
            mark->step();
        });
        VKDGuarded("", [&] {
            auto insert = prepared(
                "INSERT OR REPLACE INTO custom_tables_metadata (tableName, "
                "ctip, softflag) VALUES (?, ?, ?);");
            insert->bind(metadata.tableName, 1);
            insert->bind(metadata.ctip, 2);
            insert->bind(kSoftTransactionSoftFlagNew, 3);
            insert->step();
        });
    }
}

void VKDCustomTablesDAO::applyMetadata() {
    execute("DELETE FROM custom_tables_metadata WHERE softflag = 1;",
            "Applying custom tables metadata failed (DELETE). ");
    execute("UPDATE custom_tables_metadata SET softflag = 0 WHERE softflag = 2;",
            "Applying custom tables metadata failed (UPDATE). ");
}

void VKDCustomTablesDAO::rejectMetadata() {
    execute("DELETE FROM custom_tables_metadata WHERE softflag = 2;",
            "Failed to clear custom tables server\u00a0refresh timestamp (DELETE). ");
    execute("UPDATE custom_tables_metadata SET softflag = 0 WHERE softflag = 1;",
            "Failed to clear custom tables server\u00a0refresh timestamp (UPDATE). ");
}

void VKDCustomTablesDAO::clearMetadata() {
    execute("DELETE FROM custom_tables_metadata;", "Clearing custom tables metadata failed. ");
}

void VKDCustomTablesDAO::clearMetadataAfterFullSync() {
    execute("UPDATE custom_tables_metadata SET softflag = 1 WHERE softflag = 0;",
            "Clearing custom tables metadata after full sync failed. ");
}

void VKDCustomTablesDAO::softTableTransaction(const VKDCustomTableInfo& tableInfo,
                                              const std::vector<VKDCUDOperation>& batchCUD,
                                              bool isTemporary,
                                              const VKDCustomTableMetadata* metadata) {
    if (batchCUD.empty())
        throw VKDClientStoreError::create("Empty batchCUD array.",
                                          VKDClientStoreErrorCode::clientDatabaseFailure);
    const auto& last = batchCUD.back();
    auto target =
        (isTemporary ? kTemporaryTablePrefix : kSourceTablePrefix) + tableInfo.tableName();
    auto keys = tableInfo.columnsAsKey();
    auto keyIndexes = tableInfo.keyColumnsIndexes();
    // In a temporary table every row is live: a key's earlier row goes. In a source table the
    // live row is marked replaced and an earlier staged row of the key goes. The primary key is
    // the key columns and the soft flag, so an insert replacing a row of the same key and flag
    // does the going.
    auto insertSQL = VKDCustomTableQueryBuilder::insertCUDQuery(
        target, tableInfo.columns(),
        isTemporary ? kSoftTransactionSoftFlagEmpty : kSoftTransactionSoftFlagNew,
        /*replacing:*/ true);
    auto removeSQL = VKDCustomTableQueryBuilder::removeKeyQuery(
        target, keys, isTemporary ? -1 : kSoftTransactionSoftFlagNew);
    auto markSQL = VKDCustomTableQueryBuilder::deleteCUDQuery(target, keys);

    const std::string applyFailure = "Failed to apply batchCUD data. ";
    std::vector<const VKDCUDData*> keyValues;
    inExclusiveTransaction("Failed to execute soft table transaction ", [&] {
        // Each statement is looked up once for the chunk; every step binds all its parameters.
        auto insert = prepared(insertSQL);
        auto remove = prepared(removeSQL);
        std::optional<Statement> mark;
        if (!isTemporary)
            mark.emplace(prepared(markSQL));
        auto run = [&](VKTSQLiteStatement& statement, auto&& bindAll) {
            VKDGuarded(applyFailure, [&] {
                bindAll(statement);
                statement.step();
                statement.reset(false);
            });
        };
        auto bindKeys = [&](VKTSQLiteStatement& statement) {
            for (std::size_t i = 0; i < keyValues.size(); ++i)
                keyValues[i]->bind(statement, static_cast<int>(i + 1));
        };
        for (const auto& operation : batchCUD) {
            keyValues.clear();
            if (operation.type == static_cast<std::int32_t>(VKDCUDOperationType::remove)) {
                for (const auto& value : operation.sqlData)
                    keyValues.push_back(&value);
                run(*remove, bindKeys);
                if (mark)
                    run(**mark, bindKeys);
            } else if (operation.type == static_cast<std::int32_t>(VKDCUDOperationType::upsert)) {
                for (auto position : keyIndexes) {
                    if (position >= operation.sqlData.size())
                        throw VKDClientStoreError::create(
                            "Cannot prepare key. Data row mismatch with key column index.",
                            VKDClientStoreErrorCode::clientParsingFailure);
                    keyValues.push_back(&operation.sqlData[position]);
                }
                if (mark)
                    run(**mark, bindKeys);
                run(*insert, [&](VKTSQLiteStatement& statement) {
                    for (std::size_t i = 0; i < operation.sqlData.size(); ++i)
                        operation.sqlData[i].bind(statement, static_cast<int>(i + 1));
                });
            } else {
                throw VKDClientStoreError::create("Unrecognized batchCUD operation type",
                                                  VKDClientStoreErrorCode::clientDatabaseFailure);
            }
        }
        if (last.isLastOperation && metadata)
            stageMetadata(*metadata);
        synchronizationInfoDAO_->updateCurrentCUDKey(last);
        VKDCheckpoint("softTableTransaction");
    });
}
