/*
 * Exercises the client store on a real disk: when the pool lets a provider open it, which schema
 * and file modes a new store gets, how a folder in the caches directory moves to the documents
 * directory, and how transactions end. Most tests first ask daoProvider for a DAO or a connection,
 * because that request is what creates or moves the store, and then inspect the outcome with SQL,
 * stat or the raw file bytes. Sync failures are scripted by replacing fsync while a
 * ScriptedFileSystemCalls object is installed.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <optional>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/ApplicationHome.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/ScriptedFileSystemCalls.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

namespace fs = std::filesystem;

namespace {
// The mask keeps the nine permission bits and drops the file type, so a directory whose st_mode is
// 040700 compares equal to 0700.
unsigned mode(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Binary mode and istreambuf_iterator keep white space and zero bytes, so find() searches the
// whole file. A file that cannot be opened gives an empty string, so callers check the size before
// they conclude anything from text that is not found.
std::string fileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}
}  // namespace

using VKDDatabaseProviderTest = ClientStoreTest;

TEST_F(VKDDatabaseProviderTest, AClosedPoolRefusesConnectionsUntilItOpens) {
    pool->close();
    auto provider = makeDAOProvider();
    // Asking for a DAO is what makes the provider join the pool. The refusal must leave no trace,
    // hence the isInPool() check after it.
    EXPECT_EQ(thrownMessage([&] { provider->offlineStorage(false); }),
              "Cannot add database provider to pool, pool is closed");
    EXPECT_FALSE(provider->provider()->isInPool());
    pool->open();
    // The same provider succeeds once the pool is open, so an earlier refusal is not remembered.
    EXPECT_EQ(provider->offlineStorage(false)->getOfflineStorageCount(), 0);
    EXPECT_TRUE(provider->provider()->isInPool());
    pool->close();
    EXPECT_FALSE(provider->provider()->isInPool());
}

TEST_F(VKDDatabaseProviderTest, ANewStoreHasTheSchemaThePragmasAndPrivateFiles) {
    auto connection = daoProvider->connection(false);
    EXPECT_EQ(count("PRAGMA user_version"), 1);
    // SQLite keeps user_version in the database file, but foreign_keys belongs to a connection and
    // has to be switched on whenever one is opened.
    EXPECT_EQ(count("PRAGMA foreign_keys"), 1);
    auto journal = connection->prepare("PRAGMA journal_mode");
    ASSERT_TRUE(journal->step());
    EXPECT_EQ(journal->column<std::optional<std::string>>(0), "wal");
    for (const char* table :
         {"offline_storage", "offline_storage_referenced_files", "synchronizationinfo", "info",
          "schema_info", "custom_tables_metadata", "queue", "queue_referenced_data", "uploads",
          "search_configuration_stage"})
        EXPECT_EQ(
            count(std::string("SELECT count(*) FROM sqlite_master WHERE name='") + table + "'"), 1)
            << table;
    auto folder = VKDDatabaseProvider::storeDirectory();
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(folder.parent_path()), 0700u);
    EXPECT_EQ(mode(VKDDatabaseProvider::databasePath()), 0600u);
    // The log holds copies of changed pages, so it needs the same mode as the main file. SQLite
    // removes it when the last connection closes, so it is checked while the store is open.
    EXPECT_EQ(mode(fs::path(VKDDatabaseProvider::databasePath().string() + "-wal")), 0600u);
}

TEST_F(VKDDatabaseProviderTest, AReadOnlyConnectionFindsTheStoreMadeAndHasNoFunctions) {
    // A read before any write finds a new, empty store instead of failing on a missing file.
    EXPECT_FALSE(fs::exists(VKDDatabaseProvider::databasePath()));
    auto readOnly = daoProvider->connection(true);
    EXPECT_TRUE(fs::exists(VKDDatabaseProvider::databasePath()));
    EXPECT_EQ(readOnly->prepare("SELECT count(*) FROM offline_storage")->step(), true);
    // SQLite resolves function names while preparing, so the unknown function already fails there.
    // The writable connection below does have the display functions.
    EXPECT_THROW(readOnly->prepare("SELECT VKDFormatNumber(1.5)")->step(), Error);
    EXPECT_THROW(readOnly->exec("INSERT INTO info (key, value) VALUES ('a', 'b')"), Error);
    auto statement = daoProvider->connection(false)->prepare("SELECT VKDFormatDate(NULL)");
    ASSERT_TRUE(statement->step());
    // The function exists here and answers NULL with NULL, which reads back as an empty optional.
    EXPECT_FALSE(statement->column<std::optional<std::string>>(0));
}

TEST_F(VKDDatabaseProviderTest, ALegacyFolderIsMovedAndLeftAloneWhenTheStoreAlreadyExists) {
    // First run: only the legacy folder exists, so it becomes the store.
    auto legacy = ApplicationHome::cachesDirectory() / "com.veltra.VeltraOffline";
    // The marker identifies the folder: a documents folder created afresh would not contain it.
    fs::create_directories(legacy / "marker");
    // This first request moves the folder before it opens the database, so the item is written at
    // the new place.
    daoProvider->offlineStorage(false)->insertLocalItem("qxCase", "C-1", "one", 0);
    pool->close();
    EXPECT_TRUE(
        fs::exists(ApplicationHome::documentsDirectory() / "com.veltra.VeltraOffline" / "marker"));
    // Both folders: the store still opens with its items.
    fs::create_directories(legacy);
    pool->open();
    // A new provider goes through the opening steps again, this time with both folders present.
    auto provider = makeDAOProvider();
    // The one item comes from the first run. Had the empty legacy folder replaced the store, the
    // count would be 0.
    EXPECT_EQ(provider->offlineStorage(false)->getOfflineStorageCount(), 1);
    EXPECT_TRUE(fs::exists(legacy));
}

TEST_F(VKDDatabaseProviderTest, ALegacyFolderIsMovedOnTheDiskOrLeftWhereItWas) {
    const auto legacy = ApplicationHome::cachesDirectory() / "com.veltra.VeltraOffline";
    const auto moved = ApplicationHome::documentsDirectory() / "com.veltra.VeltraOffline";
    // Being optional lets the test end one script and install the next within the same body.
    std::optional<ScriptedFileSystemCalls> disk;
    fs::create_directories(legacy / "marker");

    // The documents folder cannot be synced: the store does not open and stays in the caches.
    disk.emplace([&](auto& calls) {
        // Only the sync of the documents folder fails; other descriptors go to the real fsync.
        calls.onFsync = [&](int fd) {
            if (!isDescriptorOf(fd, moved.parent_path()))
                return ::fsync(fd);
            // The return value -1 says only that the call failed. The reason travels in errno and
            // comes back as the code of the filesystem_error.
            errno = EIO;
            return -1;
        };
    });
    try {
        daoProvider->connection(false);
        ADD_FAILURE() << "a store whose move may not survive a crash opened";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code().value(), EIO) << error.what();
    }
    // The second half of this test shows that the folder has already moved when this sync runs, so
    // after a failure it has to be back in the caches.
    EXPECT_TRUE(fs::exists(legacy / "marker"));
    EXPECT_FALSE(fs::exists(moved));

    // Both folders are synced once the store is in the documents folder.
    std::vector<std::string> synced;
    // With the failing script gone, the same daoProvider tries the move again, so a failed opening
    // is not final.
    disk.reset();
    disk.emplace([&](auto& calls) {
        calls.onFsync = [&](int fd) {
            // Evaluated at the moment of the sync, so each entry records both which folder was
            // synced and whether the move had happened by then.
            const char* where = fs::exists(moved / "marker") ? "moved" : "not moved";
            if (isDescriptorOf(fd, moved.parent_path()))
                synced.push_back(std::string("documents, ") + where);
            else if (isDescriptorOf(fd, legacy.parent_path()))
                synced.push_back(std::string("caches, ") + where);
            return ::fsync(fd);
        };
    });
    daoProvider->offlineStorage(false)->insertLocalItem("qxCase", "C-1", "one", 0);
    // The order matters: the new entry is on disk before the removal of the old one is, so a crash
    // between the two syncs cannot lose both.
    EXPECT_EQ(synced, (std::vector<std::string>{"documents, moved", "caches, moved"}));
    EXPECT_FALSE(fs::exists(legacy));
}

TEST_F(VKDDatabaseProviderTest, TheDatabaseFilesHoldNoPlainTextOfStoredItems) {
    const std::string secret = "qxSecretCaseNote-7f3a";
    {
        auto items = daoProvider->offlineStorage(false);
        for (int i = 0; i < 50; ++i)
            items->insertLocalItem("qxCase", "C-" + std::to_string(i), secret + std::to_string(i),
                                   3);
    }
    auto path = VKDDatabaseProvider::databasePath();
    auto wal = fileBytes(path.string() + "-wal");
    // Without this check an empty or unreadable log would pass the searches below.
    ASSERT_FALSE(wal.empty());
    EXPECT_EQ(wal.find(secret), std::string::npos);
    EXPECT_EQ(wal.find("qxCase"), std::string::npos);
    pool->close();  // checkpoints the log into the main file
    auto main = fileBytes(path);
    // Guards the searches in the same way, by showing that the main file has real content.
    ASSERT_GT(main.size(), 4096u);
    EXPECT_EQ(main.find(secret), std::string::npos);
    // SQLite stores the text of each CREATE TABLE statement in the file, so a readable schema page
    // would show this name.
    EXPECT_EQ(main.find("offline_storage"), std::string::npos);
}

TEST_F(VKDDatabaseProviderTest, AStorageTransactionRollsBackEveryDAOOfItsProvider) {
    VKDClientStoreStorageManager manager(daoProvider);
    manager.startTransaction();
    daoProvider->offlineStorage(false)->insertLocalItem("qxCase", "C-1", "a", 3);
    daoProvider->actionQueue(false)->insert("{}", "{}", false, false, false);
    // The argument true asks for a rollback. Both inserts vanish, although they were made through
    // different DAOs.
    manager.endTransaction(true);
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM queue"), 0);
    // No transaction is open any more, so ending it again fails. rfind(text, 0) looks only at
    // position 0, so a result of 0 means "starts with", and the rest of the message is left open.
    EXPECT_EQ(thrownMessage([&] {
                  manager.endTransaction(true);
              }).rfind("Failed to end transaction. ", 0),
              0u);
    manager.startTransaction();
    // Transactions do not nest: a second start is refused, and the first one stays open until it
    // is ended below.
    EXPECT_EQ(thrownMessage([&] {
                  manager.startTransaction();
              }).rfind("Failed to start transaction. ", 0),
              0u);
    manager.endTransaction(false);
}

TEST_F(VKDDatabaseProviderTest, AStorageTransactionWhoseCommitFailsRollsBackAndFreesTheConnection) {
    auto connection = daoProvider->connection(false);
    connection->exec(
        "CREATE TABLE qx_parent (id INTEGER PRIMARY KEY);"
        "CREATE TABLE qx_child (parent INTEGER REFERENCES qx_parent(id) DEFERRABLE INITIALLY "
        "DEFERRED);");
    VKDClientStoreStorageManager manager(daoProvider);
    // A deferred foreign key fails only at "END", which leaves the transaction open.
    EXPECT_EQ(
        thrownMessage([&] {
            // No parent row has id 7, yet the insert itself succeeds; the violation surfaces when
            // the transaction ends.
            manager.inTransaction([&] { connection->exec("INSERT INTO qx_child VALUES (7);"); });
        }).rfind("Failed to end transaction. ", 0),
        0u);
    EXPECT_EQ(count("SELECT count(*) FROM qx_child"), 0);
    // This works only if the failed commit was followed by a rollback, since a start inside an
    // open transaction is refused.
    manager.inTransaction(
        [&] { daoProvider->offlineStorage(false)->insertLocalItem("qxCase", "C-1", "a", 3); });
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 1);
}

TEST_F(VKDDatabaseProviderTest, AQueryWhoseMappingFailsReturnsNothingAndNamesTheCaller) {
    auto dao = daoProvider->generic(false);
    for (int i = 0; i < 3; ++i)
        daoProvider->offlineStorage(false)->insertLocalItem("t", std::to_string(i), "x", 3);
    int rowsSeen = 0;
    auto message = thrownMessage([&] {
        dao->query(
            "SELECT handle FROM offline_storage", {},
            [&](VKTSQLiteStatement&) {
                // Two rows are mapped before the third throws. The caller gets the exception and
                // no partial list, and its own text is put before the mapper's message.
                if (++rowsSeen == 3)
                    throw VKDClientStoreError::create("bad row",
                                                      VKDClientStoreErrorCode::internalError);
                return 1;
            },
            "Reading failed.");
    });
    EXPECT_EQ(message, "Reading failed. bad row");
}
