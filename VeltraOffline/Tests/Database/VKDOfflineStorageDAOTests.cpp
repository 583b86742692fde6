/*
 * Runs the store's DAOs through the two ways a synchronisation changes its content. A delta is
 * staged beside the live rows in the same table, told apart by softflag, until apply() or reject()
 * settles it. A full synchronisation fills temporary tables that then replace the live ones in one
 * transaction. The tests check what readers see before and after that point, what happens to rows
 * written on the device, and that file references stay with their items. The last two tests cover
 * the bookkeeping tables for progress and initialisation state.
 */
#include "VeltraOffline/Sources/Database/VKDSoftFlags.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

namespace {

// Type and handle are enough to mark an item for deletion. An omitted content is nullopt, which
// differs from the empty string that one test below stores on purpose. The fixed "siip" comes back
// in the metadata that the full sync test expects.
VKDSynchronizationItem item(std::string type, std::string handle,
                            std::optional<std::string> content = std::nullopt,
                            std::optional<std::string> file = std::nullopt) {
    return VKDSynchronizationItem{std::move(type), std::move(handle),  std::nullopt,
                                  "siip",          std::move(content), std::move(file)};
}

}  // namespace

// In these tests softflag 0 is a live row, 1 a live row marked for deletion, 2 a staged row and 3
// a row written on the device.
class VKDOfflineStorageDAOTest : public ClientStoreTest {
  protected:
    // Selecting by softflag tells the versions of one item apart, for example the old row at 1
    // from its replacement at 2. The type is not part of the query, so a test must not use one
    // handle for two types.
    std::optional<std::string> content(const std::string& handle, int softflag) {
        auto statement = daoProvider->connection(false)->prepare(
            "SELECT content FROM offline_storage WHERE handle = ? AND softflag = ?");
        // bind() takes the value first and then the parameter's position, which counts from 1.
        statement->bind(handle, 1);
        statement->bind(softflag, 2);
        return statement->step() ? statement->column<std::optional<std::string>>(0)
                                 : std::optional<std::string>("<none>");
    }

    // What a delta synchronisation does with one batch of items, in one transaction.
    void stage(
        const std::vector<std::pair<VKDTransactionItemAction, VKDSynchronizationItem>>& batch) {
        VKDClientStoreStorageManager manager(daoProvider);
        auto dao = daoProvider->offlineStorage(false);
        manager.inTransaction([&] {
            for (const auto& [action, record] : batch) {
                // An add skips the marking and a remove skips the insert. An action that is
                // neither does both: it marks the old row and stages the new one.
                if (action != VKDTransactionItemAction::add)
                    dao->markItemToBeDeleted(record);
                if (action != VKDTransactionItemAction::remove)
                    dao->insertItem("offline_storage", record, record.handle, 2);
                // The reference gets the same flag 2 as its item, so both stay hidden until the
                // batch is applied.
                if (record.referencedFileName)
                    dao->addReferencedFile(record, 2, "offline_storage_referenced_files");
            }
        });
    }

    // Deletions go first, so the marked row of a replaced item is gone before its staged successor
    // becomes live.
    void apply() {
        auto dao = daoProvider->offlineStorage(false);
        dao->applySoftTransactionDeletedItems();
        dao->applySoftTransactionChangedItems();
    }

    // The order is the reverse of apply(): staged rows are dropped before marked rows become live
    // again, so the old and new versions of an item are not live together.
    void reject(bool isFullSync) {
        auto dao = daoProvider->offlineStorage(false);
        dao->rejectSoftTransactionChangedItems(isFullSync, {});
        dao->rejectSoftTransactionDeletedItems(isFullSync, {});
    }
};

TEST_F(VKDOfflineStorageDAOTest, AReplacedItemStaysVisibleUntilApplyThenOnlyTheNewContentRemains) {
    daoProvider->offlineStorage(false)->insertLocalItem("qxCase", "C-1", "old", 0);
    // A remove and an add with the same handle make a replacement: the old row goes from 0 to 1
    // and the new one enters at 2.
    stage({{VKDTransactionItemAction::remove, item("qxCase", "C-1")},
           {VKDTransactionItemAction::add, item("qxCase", "C-1", "new")}});
    auto dao = daoProvider->offlineStorage(false);
    EXPECT_EQ(dao->getOfflineStorageCount(), 1);
    // The metadata lists the marked row and the staged one, whereas the count above leaves the
    // staged row out.
    EXPECT_EQ(dao->getItemsMetadata().size(), 2u);
    EXPECT_EQ(daoProvider->fileReferences(false)
                  ->getItemsWithFileReferences("qxCase", "C-1")
                  .front()
                  .content,
              "old");
    apply();
    EXPECT_EQ(content("C-1", 0), "new");
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 1);
    apply();  // a second apply changes nothing
    EXPECT_EQ(content("C-1", 0), "new");
}

TEST_F(VKDOfflineStorageDAOTest, ARejectedDeltaLeavesTheStoreAsItWasAndKeepsLocalItems) {
    auto dao = daoProvider->offlineStorage(false);
    dao->insertLocalItem("qxCase", "C-1", "live", 0);
    // writeItem() stores its row with flag 3, which sets it apart from staged rows and lets it
    // outlive a reject.
    dao->writeItem("qxNote", "N-1", "written on the device");
    stage({{VKDTransactionItemAction::remove, item("qxCase", "C-1")},
           {VKDTransactionItemAction::add, item("qxCase", "C-2", "staged")}});
    reject(false);
    // The second reject finds nothing staged or marked and must leave live and local rows as they
    // are.
    reject(false);
    EXPECT_EQ(content("C-1", 0), "live");
    EXPECT_EQ(content("C-2", 2), "<none>");
    EXPECT_EQ(content("N-1", 3), "written on the device");
    apply();  // the next applied response drops local items the server did not send
    EXPECT_EQ(content("N-1", 3), "<none>");
}

TEST_F(VKDOfflineStorageDAOTest, APageWriteToAnItemThatIsOnlyStagedIsStored) {
    stage({{VKDTransactionItemAction::add, item("qxCase", "C-9", "from the server")}});
    auto dao = daoProvider->offlineStorage(false);
    // itemExists() also finds staged rows, so its answer does not mean that a visible row is there
    // to update.
    ASSERT_TRUE(dao->itemExists("qxCase", "C-9"));
    dao->writeItem("qxCase", "C-9", "from the page");
    // The page's text gets a row of its own at flag 3 beside the staged row at 2. An update
    // limited to visible rows would have changed nothing and lost the text.
    EXPECT_EQ(content("C-9", 3), "from the page");
    EXPECT_EQ(dao->getOfflineStorageCount(), 1);
    dao->writeItem("qxCase", "C-9", "edited again");  // updates the visible row, adds none
    EXPECT_EQ(content("C-9", 3), "edited again");
    // Still two rows: the staged one and the page's one, which was edited in place.
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 2);
}

TEST_F(VKDOfflineStorageDAOTest, ARejectedFullSyncReturnsTheLiveItemsItMarked) {
    auto dao = daoProvider->offlineStorage(false);
    dao->insertLocalItem("qxCase", "C-1", "keep me", 0);
    dao->markItemToBeDeleted(item("qxCase", "C-1"));
    // Marking changes the flag from 0 to 1. If the reject left it at 1, the apply below would
    // delete the row.
    ASSERT_EQ(count("SELECT softflag FROM offline_storage"), 1);
    reject(true);
    // The next delta applies: the item must survive it.
    apply();
    EXPECT_EQ(content("C-1", 0), "keep me");
}

TEST_F(VKDOfflineStorageDAOTest, ADuplicatedStagedItemIsReportedAsAPackagingError) {
    stage({{VKDTransactionItemAction::add, item("qxCase", "C-1", "a")}});
    auto message = thrownMessage([&] {
        // The contents "a" and "b" differ, so the clash comes from the same type and handle at the
        // same flag. A marked row at 1 and a staged one at 2 may share a handle, as in a
        // replacement.
        daoProvider->offlineStorage(false)->insertItem("offline_storage",
                                                       item("qxCase", "C-1", "b"), "C-1", 2);
    });
    EXPECT_EQ(message,
              "Packaging error! Duplicated item type='qxCase', handle='C-1' found in "
              "synchronization response.");
}

TEST_F(VKDOfflineStorageDAOTest, FileReferencesFollowTheirItemsAndStagedOnesStayHidden) {
    auto dao = daoProvider->offlineStorage(false);
    stage({{VKDTransactionItemAction::add, item("APP-RESOURCE", "index.html", "", "f1.html")}});
    auto references = daoProvider->fileReferences(false);
    // The reference exists at flag 2 but is not found, so a page cannot be served a file from a
    // batch that may still be rejected.
    EXPECT_FALSE(references->getFileReference("index.html", "APP-RESOURCE"));
    EXPECT_TRUE(dao->getOfflineAppResources().empty());
    apply();
    EXPECT_EQ(references->getFileReference("index.html", "APP-RESOURCE"), "f1.html");
    EXPECT_EQ(dao->getOfflineAppResources(),
              (std::vector<VKDOfflineResource>{{"index.html", "APP-RESOURCE", "f1.html", {}}}));
    // Deleting the item removes its reference row as well; no separate call is needed.
    dao->deleteItem("APP-RESOURCE", "index.html");
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage_referenced_files"), 0);
}

TEST_F(VKDOfflineStorageDAOTest, AFullSyncSwapLeavesExactlyTheNewContent) {
    auto dao = daoProvider->offlineStorage(false);
    dao->insertLocalItem("qxCase", "OLD-1", "old", 0);
    dao->writeItem("qxCase", "LOCAL", "local");
    auto temporary = daoProvider->temporaryTables();
    // Dropping first clears what an interrupted run may have left, and it also has to work when
    // there is nothing to drop, as here.
    temporary->dropTemporaryTables();
    temporary->createTemporaryTables();
    // The repeated call must be harmless when the tables already exist.
    temporary->createTemporaryTables();
    // Rows enter the temporary table with flag 0, because the swap makes them live without an
    // apply step.
    dao->insertItem("offline_storage_temporary", item("qxCase", "NEW-1", "one"), "NEW-1", 0);
    dao->insertItem("offline_storage_temporary", item("qxCase", "NEW-2", "two", "two.bin"), "NEW-2",
                    0);
    dao->addReferencedFile(item("qxCase", "NEW-2", "two", "two.bin"), 0,
                           "offline_storage_referenced_files_temporary");
    // Only NEW-2 has a file and the live reference table is empty, so two.bin is the whole result.
    EXPECT_EQ(daoProvider->fileReferences(false)->getFileReferencesFrom(
                  "offline_storage_referenced_files_temporary", "offline_storage_referenced_files"),
              std::set<std::string>{"two.bin"});
    // Removing the custom tables and swapping the item tables share one transaction, so other
    // connections see either the old content or the new.
    VKDClientStoreStorageManager(daoProvider).inTransaction([&] {
        temporary->removeLiveCustomTables();
        temporary->applyTemporaryOfflineStorageTables();
    });
    // The swap replaces the whole table, so LOCAL disappears together with OLD-1, even though it
    // was written on the device.
    EXPECT_EQ(dao->getItemsMetadata(),
              (std::vector<VKDOfflineStorageItemMetadata>{{"qxCase", "NEW-1", "siip", false},
                                                          {"qxCase", "NEW-2", "siip", false}}));
    // The temporary tables became the live ones, so none remain under the temporary name.
    EXPECT_FALSE(daoProvider->fileReferences(false)->temporaryReferencedFilesExist());
    // The references now follow the renamed item table.
    daoProvider->offlineStorage(false)->deleteItem("qxCase", "NEW-2");
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage_referenced_files"), 0);
}

// Three full synchronisations in a row: each temporary table has the unique index that turns a
// duplicate into the packaging report, and each live file-reference table keeps its item index.
TEST_F(VKDOfflineStorageDAOTest, EveryFullSyncSwapKeepsTheIndexesOfBothItemTables) {
    auto dao = daoProvider->offlineStorage(false);
    auto temporary = daoProvider->temporaryTables();
    // SQLite lists the indexes it makes for PRIMARY KEY and UNIQUE constraints with a NULL sql
    // column, so this counts only those made by CREATE INDEX.
    const auto indexCount = [&](const std::string& table) {
        return count(
            "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT "
            "NULL AND tbl_name = '" +
            table + "'");
    };
    // Index names are unique within an SQLite schema, and indexes stay with a table that is
    // renamed. From the second round on, the new temporary tables therefore meet live tables whose
    // indexes were made for the temporary ones of the round before.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        temporary->dropTemporaryTables();
        temporary->createTemporaryTables();
        EXPECT_EQ(indexCount("offline_storage_temporary"), 2);
        EXPECT_EQ(indexCount("offline_storage_referenced_files_temporary"), 1);
        const auto record = item("qxCase", "C-" + std::to_string(round), "x", "f.bin");
        dao->insertItem("offline_storage_temporary", record, record.handle, 0);
        dao->addReferencedFile(record, 0, "offline_storage_referenced_files_temporary");
        // The same record again must reach the unique index. In a round whose temporary table
        // lacked it, the insert would succeed and no message would come back.
        EXPECT_EQ(thrownMessage([&] {
                      dao->insertItem("offline_storage_temporary", record, record.handle, 0);
                  }),
                  "Packaging error! Duplicated item type='qxCase', handle='" + record.handle +
                      "' found in synchronization response.");
        VKDClientStoreStorageManager(daoProvider).inTransaction([&] {
            temporary->removeLiveCustomTables();
            temporary->applyTemporaryOfflineStorageTables();
        });
        EXPECT_EQ(indexCount("offline_storage"), 2);
        EXPECT_EQ(indexCount("offline_storage_referenced_files"), 1);
        // One row is left in each round: the refused duplicate added nothing, and the previous
        // round's item went with its table.
        EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 1);
    }
}

TEST_F(VKDOfflineStorageDAOTest, SynchronizationInfoKeepsProgressAndRestoresTheBackup) {
    auto info = daoProvider->synchronizationInfo();
    // A new store has no default row yet; initializeDefault() creates it, and a second call is
    // refused below.
    ASSERT_FALSE(info->isDefault());
    info->initializeDefault();
    auto installation = info->getDefault().installationId;
    EXPECT_EQ(installation.size(), 32u);
    info->initializeBackup(installation);
    EXPECT_NE(thrownMessage([&] { info->initializeDefault(); }), "");
    info->reinitializeDefault("abc", 1700000000000);
    info->setStartParams(10, true, 77);
    // 3000000000 is above 2147483647, the largest signed 32-bit value, so the byte count has to be
    // bound and read as 64 bits.
    info->updateCurrentValues(4, 3000000000, "C-4", "qxCase");
    auto current = info->getDefault();
    EXPECT_TRUE(current.isFullSync);
    EXPECT_EQ(current.currentReadBytes, 3000000000u);
    EXPECT_EQ(current.smartStamp, 77u);
    // The first argument is the source and the second the target; the later call with both swapped
    // restores the backup.
    info->copyFrom(VKDSynchronizationInfoType::defaultType, VKDSynchronizationInfoType::backup);
    info->clear();
    // Overwrites the stamp 77 with 0, so finding 77 after the restore proves that it came from the
    // backup.
    info->setStartParams(5, false, 0);
    info->copyFrom(VKDSynchronizationInfoType::backup, VKDSynchronizationInfoType::defaultType);
    auto restored = info->getDefault();
    EXPECT_EQ(restored.installationId, installation);
    EXPECT_EQ(restored.smartStamp, 77u);
    // The installation id and the stamp come back, but synchronizationId is empty and
    // expectedItemNumber is 0, so the restored row carries no progress from an earlier run.
    EXPECT_FALSE(restored.synchronizationId);
    EXPECT_EQ(restored.expectedItemNumber, 0u);
}

TEST_F(VKDOfflineStorageDAOTest, TheInfoTableKeepsTheInitialisationStateByExactName) {
    auto info = daoProvider->info(false);
    EXPECT_FALSE(info->initializationState());
    // setValue() takes the value before the key. The name is compared with its case, so "Ready" is
    // stored but reads as no state instead of raising an error.
    info->setValue("Ready", "initializationState");
    EXPECT_FALSE(info->initializationState());
    info->setValue("ready", "initializationState");
    EXPECT_EQ(info->initializationState(), VKDInitializationState::ready);
    // Storing nullopt makes the state read as unset again, as in a new store.
    info->setValue(std::nullopt, "initializationState");
    EXPECT_FALSE(info->initializationState());
}
