/*
 * Stages a response in batches, then either makes the staged rows live or takes them out again,
 * with file deletions tied to the database commit. Work that drops files goes through
 * inFileTransaction, which records the marked names before committing, and applyDeletions, which
 * runs after the commit and clears that record. A full run writes to temporary tables with the
 * empty soft flag; a delta writes to the live tables with the new flag and marks outgoing rows
 * old. Finish and reject read those flags to decide which files, handles and tables are affected,
 * so these reads come before the flags are rewritten.
 */
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStorageManager.h"

#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <set>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/ClientStore/VKDInitialization.h"
#include "VeltraOffline/Sources/Database/VKDCheckpoints.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDCustomTableQueryBuilder.h"
#include "VeltraOffline/Sources/Database/VKDRandomDataGenerator.h"
#include "VeltraOffline/Sources/Database/VKDSpaceReserve.h"
#include "VeltraOffline/Sources/Synchronization/VKDItemHandles.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationReporter.h"
#include "VeltraOffline/Sources/Uploads/VKDActionQueue.h"

namespace {

constexpr const char* storageTag = "VKDSynchronizationStorageManager";

// Takes the first set by value, so the caller's set stays as it was. Names in `gone` that are not
// present are ignored: {a, b, c} without {b, d} gives {a, c}.
std::set<std::string> without(std::set<std::string> names, const std::set<std::string>& gone) {
    for (const auto& name : gone)
        names.erase(name);
    return names;
}

// Marks the files; they stay on disk until applyDeletions. A refused mark throws, which makes the
// surrounding inFileTransaction roll back, so no row is dropped while its file goes unmarked. An
// empty set is not passed on.
void markForDeletion(VKDClientStoreTransactionalFileSystem& fileSystem,
                     const std::set<std::string>& names, const char* message) {
    if (!names.empty() && !fileSystem.deleteFiles(names))
        throw VKDClientStoreError::create(message, VKDClientStoreErrorCode::internalError);
}

// What a transaction does, for the log; with `whenClosed`, what comes of it when it fails
// because the store closed meanwhile (the application ended): that is no error.
struct Step {
    const char* what;
    const char* whenClosed = nullptr;
};

// The files a transaction drops are recorded in it (VKDInfoDAO::pendingFileDeletions), so that a
// process ending between its commit and the deletions leaves them to the next run rather than
// to a clean-up that a run in progress holds back.
void recordDeletions(VKDDAOProvider& provider,
                     const VKDClientStoreTransactionalFileSystem& fileSystem) {
    const auto& marked = fileSystem.filesMarkedForDelete();
    if (marked.empty())
        return;
    // The setter replaces the stored set, so names still recorded from earlier are merged in
    // first: {a} recorded and {b} marked stores {a, b}.
    auto info = provider.info(false);
    auto names = info->pendingFileDeletions();
    names.insert(marked.begin(), marked.end());
    info->setPendingFileDeletions(names);
}

// Runs `work` in one exclusive transaction of the manager whose file deletions wait for its
// commit: a failure rolls back and forgets the files marked meanwhile.
template <class Work>
void inFileTransaction(VKDClientStoreStorageManager& manager, Step step,
                       VKDClientStoreTransactionalFileSystem& fileSystem, Work&& work) {
    // The mutex is taken before the transaction opens and, being declared first, is released after
    // the transaction object is destroyed. A rollback during unwinding therefore still happens
    // under the lock.
    std::lock_guard lock(manager.daoProvider()->writeMutex());
    auto transaction = manager.transaction();
    try {
        work();
        // Comes after the work, when the marks are complete, and before the commit, so that the
        // dropped rows and the list of their files are stored together or not at all.
        recordDeletions(*manager.daoProvider(), fileSystem);
        VKDDAO::commit(transaction);
    } catch (...) {
        // A closed pool counts as an interruption only for a step that says what comes of it; for
        // other steps it is logged as an error. The exception goes on to the caller in both cases.
        if (step.whenClosed && !manager.daoProvider()->provider()->isPoolOpened()) {
            VKTLogInfo(storageTag, [&] {
                return std::string(step.what) + " was interrupted: the client store closed. " +
                       step.whenClosed;
            });
        } else {
            VKDSpaceReserve::releaseTheStoresIfDiskIsFull();
            VKTLogError(storageTag, [&] {
                return std::string(step.what) + " failed. " + VKDDescribe(std::current_exception());
            });
        }
        // The rollback brings back the rows that refer to the marked files, so the marks must go
        // too; a later apply() would otherwise delete files still in use.
        fileSystem.reject();
        throw;  // and the transaction rolls back as it goes
    }
}

// Deletes the files of the transaction just committed, then its record.
void applyDeletions(VKDClientStoreStorageManager& manager,
                    VKDClientStoreTransactionalFileSystem& fileSystem) {
    // Read before apply(), so the answer does not depend on what apply() leaves in the set.
    // Without marks there was nothing recorded, and the second transaction is spared.
    const bool recorded = !fileSystem.filesMarkedForDelete().empty();
    // The files go first and the record second. If the process ends between the two, or apply()
    // throws, the names are still stored and removeCrashLeftovers can take them up; the reverse
    // order would lose them.
    fileSystem.apply();
    if (recorded)
        manager.inTransaction(
            [&] { manager.daoProvider()->info(false)->setPendingFileDeletions({}); });
}

}  // namespace

// Collects the recorded names in one transaction, strikes out those in use again, deletes the rest
// outside it and then clears the record in a second transaction. It must run before new files are
// written, because partial files are removed without asking whose they are.
void VKDSynchronizationStorageManager::removeCrashLeftovers() {
    auto fileSystem = VKDClientStoreFileManager::fileSystem();
    fileSystem->removePartialFiles();
    std::set<std::string> names;
    inTransaction([&] {
        names = daoProvider()->info(false)->pendingFileDeletions();
        if (names.empty())
            return;
        // A later transaction may have given a name back to a stored file.
        auto references = daoProvider()->fileReferences(false);
        for (const auto& name :
             references->getFileReferencesFrom(VKDOfflineStorageDAO::referencesTable, std::nullopt))
            names.erase(name);
        // The temporary references table exists only while a full synchronisation is staged, so
        // its presence is checked before it is queried. Its files belong to a run that may still
        // be continued.
        if (references->temporaryReferencedFilesExist())
            for (const auto& name : references->getFileReferencesFrom(
                     VKDOfflineStorageDAO::temporaryReferencesTable, std::nullopt))
                names.erase(name);
        // A queued action or an upload may need a file that no item refers to any more, so these
        // names are spared as well.
        for (const auto& name : references->getFilesNeededByActionsAndUploads())
            names.erase(name);
    });
    if (names.empty())
        return;
    VKTLogInfo(storageTag, [&] {
        return "Deleting " + std::to_string(names.size()) +
               " files that a committed synchronization dropped before the process ended.";
    });
    // The record is cleared only when the deletion reports success; otherwise the names stay for
    // the next call.
    if (fileSystem->deleteFiles(names))
        inTransaction([&] { daoProvider()->info(false)->setPendingFileDeletions({}); });
}

void VKDSynchronizationStorageManager::initFullSyncSoftTransactions() {
    // Dropping and creating share a transaction, so rows left by an earlier full response cannot
    // mix with the new ones, and a failure between the two does not leave the store without the
    // tables it had.
    inTransaction([&] {
        auto temporary = daoProvider()->temporaryTables();
        temporary->dropTemporaryTables();
        temporary->createTemporaryTables();
    });
}

void VKDSynchronizationStorageManager::softTransaction(const std::vector<VKDTransactionItem>& items,
                                                       bool isFullSyncCommand,
                                                       std::optional<std::uint32_t> completed) {
    // The progress below is taken from the last item, so an empty batch must leave here:
    // items.back() on an empty vector is undefined.
    if (items.empty())
        return;
    const std::string itemsTable = isFullSyncCommand ? VKDOfflineStorageDAO::temporaryItemsTable
                                                     : VKDOfflineStorageDAO::itemsTable;
    const std::string referencesTable = isFullSyncCommand
                                            ? VKDOfflineStorageDAO::temporaryReferencesTable
                                            : VKDOfflineStorageDAO::referencesTable;
    // Temporary tables replace the live ones as a whole, so their rows already carry the flag of
    // live rows. Delta rows sit beside live ones and need the new flag to be told apart until
    // finish or reject.
    const int softFlag =
        isFullSyncCommand ? kSoftTransactionSoftFlagEmpty : kSoftTransactionSoftFlagNew;
    inTransaction([&] {
        auto storage = daoProvider()->offlineStorage(false);
        for (const auto& item : items) {
            const auto& record = item.record;
            const bool isMove = item.action == VKDTransactionItemAction::move;
            // A move of an item the store does not hold has nothing to start from and is passed
            // over. If it is the last item, the progress after the loop still counts it.
            if (isMove && !storage->itemExists(record.type, record.handle))
                continue;
            // A move is staged as a deletion of the old row plus a row under the new handle, so it
            // passes through here and through the insert below. A plain removal ends after the
            // mark.
            if (isMove || item.action == VKDTransactionItemAction::remove)
                storage->markItemToBeDeleted(record);
            if (item.action == VKDTransactionItemAction::remove)
                continue;
            // A move that names no new handle keeps the record's own handle.
            const auto& handle =
                isMove ? record.movedHandle.value_or(record.handle) : record.handle;
            // An update continues an item whose earlier part is already staged, so the existing
            // row is extended; inserting would add a second one.
            if (item.isUpdate)
                storage->savePartiallyLoadedItem(itemsTable, record, handle, softFlag);
            else
                storage->insertItem(itemsTable, record, handle, softFlag);
            if (record.referencedFileName) {
                // A resumed item keeps one reference to its file.
                VKDGuarded("Failed to add referenced file into " + referencesTable + " ", [&] {
                    auto statement = daoProvider()->connection(false)->prepare(
                        "DELETE FROM " + referencesTable +
                        " WHERE offlineStorageType = ? AND offlineStorageHandle = ? AND "
                        "offlineStorageSoftflag = ?");
                    statement->bind(record.type, 1);
                    statement->bind(handle, 2);
                    statement->bind(softFlag, 3);
                    statement->step();
                });
                storage->addReferencedFile(record, softFlag, referencesTable);
            }
            if (isMove)
                storage->moveItem(referencesTable, record, handle, softFlag);
        }
        const auto& last = items.back();
        // Stored in the same transaction as the rows, so the progress never runs ahead of or
        // behind them. If the last item is number 41 and whole, and `completed` is absent, 42 with
        // 0 bytes is stored; if it broke off after 4096 bytes, 41 and 4096 are stored with its
        // handle and type, so a continuation can resume inside it.
        auto info = daoProvider()->synchronizationInfo();
        if (last.isPartial)
            info->updateCurrentValues(last.itemNumber, last.readBytes, last.record.handle,
                                      last.record.type);
        else
            info->updateCurrentValues(completed.value_or(last.itemNumber + 1), 0, std::nullopt,
                                      std::nullopt);
        VKDCheckpoint("softTransaction");
    });
}

void VKDSynchronizationStorageManager::softTableTransaction(
    const VKDCustomTableInfo& tableInfo, const std::vector<VKDCUDOperation>& operations,
    std::map<std::string, bool>& tablesTemporaryState, const VKDCustomTableMetadata* metadata) {
    auto state = tablesTemporaryState.find(tableInfo.tableName());
    // The first chunk of a table asks the database; later chunks use the remembered answer. The
    // map must start out empty for each response, or a table could be staged by what an earlier
    // response did with it.
    if (state == tablesTemporaryState.end())
        state =
            tablesTemporaryState
                .emplace(tableInfo.tableName(),
                         daoProvider()->temporaryTables()->isTemporaryTable(tableInfo.tableName()))
                .first;
    daoProvider()->customTables(false)->softTableTransaction(tableInfo, operations, state->second,
                                                             metadata);
}

std::vector<std::string> VKDSynchronizationStorageManager::liveSourceTables() {
    std::vector<std::string> names;
    // The empty flag selects the tables that are live, leaving out those merely staged. Virtual
    // tables are skipped, and the prefix turns a table's name into that of its source table.
    for (const auto& [name, info] :
         daoProvider()->schemaInfo(false)->getTablesInfo(kSoftTransactionSoftFlagEmpty))
        if (!info->isVirtual())
            names.push_back(kSourceTablePrefix + name);
    return names;
}

// Must run before finish rewrites the soft flags, since the old and new flags are what identifies
// the changed items.
void VKDSynchronizationStorageManager::reportAffectedItems(VKDSynchronizationReporter& reporter,
                                                           bool isFullSync) {
    if (reporter.reportChangesForTypes.empty()) {
        VKTLogDebug(storageTag, "No types provided. Not reporting affected items.");
        return;
    }
    // The read-only connection sees what the item batches committed, not this transaction.
    auto storage = daoProvider()->offlineStorage(true);
    // Clears the map first, so that handles from an earlier attempt with the same reporter are not
    // reported again. A type without changes gets no entry.
    auto collect = [&](std::map<std::string, std::vector<std::string>>& into, int softFlag) {
        into.clear();
        for (const auto& type : reporter.reportChangesForTypes) {
            try {
                auto handles = storage->getAffectedItemsHandles(type, softFlag);
                if (!handles.empty())
                    into[type] = std::move(handles);
            } catch (const std::exception& error) {
                // The other types are still reported.
                VKTLogError(storageTag, [&] {
                    return "Reading the changed items of " + type + " failed. " + error.what();
                });
            }
        }
    };
    collect(reporter.deletedItems, kSoftTransactionSoftFlagOld);
    // Staged rows of a full run do not carry the new flag, so there are no upserts to collect, and
    // `upsertedItems` is left as it was.
    if (isFullSync)
        return;
    collect(reporter.upsertedItems, kSoftTransactionSoftFlagNew);
    // Needs both maps filled, as a changed item can turn up under the old flag and under the new
    // one.
    reporter.removeAffectedItemsDuplicates();
}

void VKDSynchronizationStorageManager::applyDeltaCustomTables(
    VKDSynchronizationReporter& reporter) {
    auto connection = daoProvider()->connection(false);
    for (const auto& source : liveSourceTables()) {
        // sqlite3_changes64 gives the count of the last completed insert, update or delete on the
        // connection, so it is read straight after the step, before another statement can change
        // it.
        auto run = [&](const std::string& sql, const char* prefix) {
            return VKDGuarded(prefix, [&] {
                connection->prepare(sql)->step();
                return sqlite3_changes64(connection->handle());
            });
        };
        // Old rows are deleted before the new ones take the live flag, so that a replaced row is
        // gone when its successor becomes live.
        const auto deleted = run(
            VKDCustomTableQueryBuilder::applyDeletedItemsQuery(source, kSoftTransactionSoftFlagOld),
            "Failed to clear deleted items when applying soft transaction. ");
        const auto changed =
            run(VKDCustomTableQueryBuilder::applyUpdatedItemsQuery(
                    source, kSoftTransactionSoftFlagEmpty, kSoftTransactionSoftFlagNew),
                "Failed applying soft transaction for changed items. ");
        // One changed row is enough to report the table. The reporter gets the name without the
        // source prefix that liveSourceTables added.
        if (deleted > 0 || changed > 0)
            reporter.reportModifiedCustomTable(
                source.substr(std::string(kSourceTablePrefix).size()));
    }
}

void VKDSynchronizationStorageManager::finishSoftTransactions(
    VKDSynchronizationReporter& reporter, const VKDActionQueue& actionQueue,
    const VKDFileForwarding& fileForwarding, bool wasFullSyncCommand) {
    auto fileSystem = VKDClientStoreFileManager::transactionalFileSystem();
    // Declared outside the transaction because they are filled in it and used after its commit:
    // the handle registry must not learn of moves or deletions that could still be rolled back.
    std::map<std::string, std::string> moved;
    std::vector<std::string> deleted;
    bool queueEmpty = true;
    const Step finishing{"Finishing soft transactions",
                         "Nothing of it was kept, and the next run takes it up again."};
    inFileTransaction(*this, finishing, *fileSystem, [&] {
        VKDCheckpoint("finishBegun");
        // Inside this transaction: the queue is read on its connection, not in a transaction of its
        // own.
        queueEmpty = actionQueue.isEmpty(fileForwarding, false);
        reporter.wasItemsQueueEmpty = queueEmpty;
        reporter.wasFullSync = wasFullSyncCommand;
        // Leaves only the work function. The transaction then commits without having changed the
        // item tables, and the staged response is rejected further down, in a transaction of its
        // own.
        if (!queueEmpty)
            return;
        auto storage = daoProvider()->offlineStorage(false);
        auto temporary = daoProvider()->temporaryTables();
        auto customTables = daoProvider()->customTables(false);
        if (wasFullSyncCommand) {
            // Files the live references name and the staged ones do not. Both tables are needed
            // for this, so it comes before the temporary tables take the place of the live ones.
            // Open documents are left out, so a file being viewed is not deleted under its viewer.
            markForDeletion(*fileSystem,
                            without(daoProvider()->fileReferences(false)->getFileReferencesFrom(
                                        VKDOfflineStorageDAO::referencesTable,
                                        VKDOfflineStorageDAO::temporaryReferencesTable),
                                    fileSystem->openDocuments()),
                            "Failed to remove files during finishSoftTransaction.");
            customTables->clearMetadataAfterFullSync();
            temporary->removeLiveCustomTables();
            temporary->applyTemporaryOfflineStorageTables();
        }
        temporary->applyTemporaryCustomTables();
        temporary->schemaInfoDAO().applySoftTransaction();
        // Search configurations follow the tables and the schema, so the index is built over what
        // has just become live.
        auto search = daoProvider()->searchIndex();
        for (const auto& configuration : search->getStagedSearchConfigurations())
            search->updateSearchIndex(configuration);
        reportAffectedItems(reporter, wasFullSyncCommand);
        if (!wasFullSyncCommand) {
            // Moves are read while the old and new rows still exist side by side; applying the
            // flags below would remove that trace.
            moved = storage->movedItemsWithReferences();
            auto readOnly = daoProvider()->offlineStorage(true);
            // Files of outgoing rows, less those that a staged row still uses. If old rows refer
            // to a and b and a new row to b, only a is marked, and not even a if it is open.
            markForDeletion(
                *fileSystem,
                without(without(readOnly->getReferencesForItemsWithSoftflags(
                                    {kSoftTransactionSoftFlagOld, kSoftTransactionSoftFlagLocal}),
                                readOnly->getReferencesForItemsWithSoftflags(
                                    {kSoftTransactionSoftFlagNew})),
                        fileSystem->openDocuments()),
                "Failed to remove files during finishSoftTransaction.");
            // Likewise read before the next line removes the rows it lists.
            deleted = storage->deletedItemsWithReferences();
            storage->applySoftTransactionDeletedItems();
            try {
                // Runs after the deletions, so that a staged row can take over the handle of the
                // row it replaces.
                storage->applySoftTransactionChangedItems();
            } catch (...) {
                // Looks for the cause of the failure through the read-only connection, which still
                // sees the staged rows as the batches committed them. Duplicates found give a more
                // telling error; otherwise, or when this search itself fails, the original
                // exception goes on.
                VKDSynchronizationDuplicates duplicates;
                bool found = false;
                try {
                    readOnly->fillEmptyRecords(duplicates);
                    readOnly->fillNewRecords(duplicates);
                    duplicates.log();
                    found = !duplicates.duplicatedItems().empty();
                } catch (const std::exception& error) {
                    VKTLogWarning(storageTag, [&] {
                        return std::string(std::string("Analytics failed: ") + error.what());
                    });
                }
                if (found)
                    throw VKDClientStoreError::create(
                        "Synchronization response contains items which already exists in "
                        "clientstore. See application error logs for detailed information about "
                        "each duplicated item.",
                        VKDClientStoreErrorCode::clientDatabaseFailure);
                throw;
            }
            applyDeltaCustomTables(reporter);
        }
        customTables->applyMetadata();
        auto info = daoProvider()->synchronizationInfo();
        // The finished run becomes the backup, the state a later reject returns to, and the
        // current values are then cleared. Clearing first would copy an empty state.
        info->copyFrom(VKDSynchronizationInfoType::defaultType, VKDSynchronizationInfoType::backup);
        info->clear();
        VKDInitialization(daoProvider()).stateReady();
        VKDCheckpoint("beforeFinishCommit");
    });
    // Done after the transaction above has ended, since the rejection opens its own. The caller
    // learns of it through reporter.wasItemsQueueEmpty, not through an exception.
    if (!queueEmpty) {
        rejectSoftTransactions();
        VKTLogDebug(storageTag, "Action queue is not empty. Restarting synchronization.");
        return;
    }
    VKDCheckpoint("afterFinishCommit");
    // Waits for the commit: had the transaction rolled back, the old rows would be live again and
    // would need these files.
    applyDeletions(*this, *fileSystem);
    if (!wasFullSyncCommand) {
        // Deleted handles are removed before moved ones are added, so that a handle in both lists
        // ends up registered.
        VKDItemHandles::sharedInstance()->removeHandles(deleted);
        VKDItemHandles::sharedInstance()->addHandles(moved);
    }
    VKTLogDebug(storageTag, "Finished applying soft transactions.");
}

void VKDSynchronizationStorageManager::rejectSoftTransactions() {
    reject(false);
}

void VKDSynchronizationStorageManager::resetSoftTransactions() {
    reject(true);
}

void VKDSynchronizationStorageManager::reject(bool keepingRun) {
    VKTLogDebug(storageTag, "Rejecting soft transactions started.");
    auto fileSystem = VKDClientStoreFileManager::transactionalFileSystem();
    inFileTransaction(*this, {"Rejecting soft transactions"}, *fileSystem, [&] {
        // The kind of run is read from the stored information, not passed in, so a reject also
        // works for a run that an earlier process began. It must be read before the backup
        // overwrites that information.
        const bool isFullSync = daoProvider()->synchronizationInfo()->getType() == 1;
        auto temporary = daoProvider()->temporaryTables();
        // A delta stages created tables and search configurations as a full synchronisation
        // does: left behind, the next finish would make them live.
        temporary->removeTemporaryTables(
            temporary->schemaInfoDAO().getTablesInfo(kSoftTransactionSoftFlagNew));
        temporary->schemaInfoDAO().rejectSoftTransaction();
        daoProvider()->searchIndex()->clearStage();
        const auto sourceTables = liveSourceTables();
        auto storage = daoProvider()->offlineStorage(false);
        auto readOnly = daoProvider()->offlineStorage(true);
        std::set<std::string> files;
        if (isFullSync) {
            // A full run may be rejected before its temporary tables were made; then there are no
            // files to drop.
            if (daoProvider()->fileReferences(false)->temporaryReferencedFilesExist())
                files = daoProvider()->fileReferences(false)->getFileReferencesFrom(
                    VKDOfflineStorageDAO::temporaryReferencesTable,
                    VKDOfflineStorageDAO::referencesTable);
        } else {
            // Files that only staged rows use. A file also named by an old row stays, because that
            // row becomes live again: new rows with a and b against an old row with b give a.
            files = without(
                readOnly->getReferencesForItemsWithSoftflags({kSoftTransactionSoftFlagNew}),
                readOnly->getReferencesForItemsWithSoftflags({kSoftTransactionSoftFlagOld}));
        }
        // Staged rows are taken out before the old ones are restored, so that both are not live
        // under one handle.
        storage->rejectSoftTransactionChangedItems(isFullSync, sourceTables);
        markForDeletion(*fileSystem, files,
                        "Failed to reject soft transactions for file references");
        storage->rejectSoftTransactionDeletedItems(isFullSync, sourceTables);
        // Comes last for the items, as the file list above is read from these tables.
        if (isFullSync)
            temporary->dropTemporaryTables();
        auto info = daoProvider()->synchronizationInfo();
        // Copied before the backup overwrites row 1. With run A in row 1 and B in the backup, a
        // reject leaves B, while a reset restores B and then puts A's id and timestamp back.
        const auto run = keepingRun ? std::optional(info->getDefault()) : std::nullopt;
        info->copyFrom(VKDSynchronizationInfoType::backup, VKDSynchronizationInfoType::defaultType);
        if (run)
            info->reinitializeDefault(run->synchronizationId, run->synchronizationTimestamp);
        daoProvider()->customTables(false)->rejectMetadata();
    });
    // The rejection is already committed here, so an exception from this block concerns the
    // deletions alone and does not bring the staged rows back.
    try {
        applyDeletions(*this, *fileSystem);
    } catch (...) {
        VKTLogError(storageTag, [&] {
            return std::string(
                "Cannot apply file system transaction. Files will be removed on next "
                "application start. " +
                VKDDescribe(std::current_exception()));
        });
        throw;
    }
}

VKDSynchronizationInfo VKDSynchronizationStorageManager::synchronizationInfo() {
    VKDSynchronizationInfo result;
    // Checking and creating share a transaction. The default row is made first because the backup
    // takes its installation id from it; rows that exist are left alone.
    inTransaction([&] {
        auto info = daoProvider()->synchronizationInfo();
        if (!info->isDefault())
            info->initializeDefault();
        result = info->getDefault();
        if (!info->isBackup())
            info->initializeBackup(result.installationId);
    });
    return result;
}

VKDSynchronizationInfo VKDSynchronizationStorageManager::reinitializeSynchronizationInfo() {
    // Whole milliseconds since the clock's epoch, with fractions cut off: 1.9996 seconds gives
    // 1999.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         Clock::current()->now().time_since_epoch())
                         .count();
    daoProvider()->synchronizationInfo()->reinitializeDefault(
        VKDRandomDataGenerator::randomString(16), static_cast<std::uint64_t>(now));
    // Reads the row back, so the caller gets the stored values, and makes the backup row if it is
    // missing.
    return synchronizationInfo();
}
