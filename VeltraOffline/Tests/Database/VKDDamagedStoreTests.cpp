// A client store damaged on the disk (a flipped byte, a file cut short) opens as an empty store,
// with the damaged file set aside as it was, and keeps the queued actions that can still be read;
// what cannot be read is said.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/ScriptedFileSystemCalls.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteError.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/Database/VKDDamagedStore.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"
#include "VeltraOffline/Sources/Database/VKDSpaceReserve.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DamagedStoreTest : public ClientStoreTest {
  protected:
    DamagedStoreTest() {
        observation_ = addVKDObserver<VKDClientStoreDamagedNotification>(
            [this](const VKDClientStoreDamagedNotification& notification) {
                std::lock_guard lock(mutex_);
                outcomes_.push_back(notification.outcome());
                messages_.push_back(notification.message());
            });
    }

    // Items enough for a few hundred pages, and three queued actions, one with a file whose
    // upload is under way.
    void fill() {
        auto connection = daoProvider->connection(false);
        connection->exec("BEGIN");
        for (int i = 0; i < 2000; ++i) {
            auto insert = connection->prepare(
                "INSERT INTO offline_storage (type, handle, softflag, content) VALUES ('qxCase', "
                "?, 0, ?)");
            insert->bind("C-" + std::to_string(i), 1);
            insert->bind(std::string(400, static_cast<char>('a' + i % 26)), 2);
            insert->step();
        }
        connection->exec("END");
        auto queue = daoProvider->actionQueue(false);
        for (int i = 1; i <= 3; ++i)
            queue->insert(R"({"qxAction":"qxUpdate"})", R"({"qxId":)" + std::to_string(i) + "}",
                          false, false, false);
        connection->exec(
            "INSERT INTO queue_referenced_data (queueId, fileReferenceId) VALUES (2, "
            "'qx-photo.jpg'); INSERT INTO uploads (fileReferenceId, status) VALUES "
            "('qx-photo.jpg', 'started')");
    }

  public:
    std::int64_t rootPage(const std::string& table) {
        return count("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'");
    }
    // The store as the disk holds it once every connection is gone.
    void close() { pool->close(); }

  protected:
    void reopen() {
        pool->open();
        daoProvider = makeDAOProvider();
    }
    std::vector<std::string> queue() {
        std::vector<std::string> rows;
        auto statement =
            daoProvider->connection(false)->prepare("SELECT id, data FROM queue ORDER BY id");
        while (statement->step())
            rows.push_back(std::to_string(statement->column<std::int64_t>(0)) + " " +
                           statement->column<std::optional<std::string>>(1).value_or(""));
        return rows;
    }
    std::vector<VKDClientStoreDamagedNotification::Outcome> outcomes() {
        std::lock_guard lock(mutex_);
        return outcomes_;
    }
    std::vector<std::string> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    void forgetOutcomes() {
        std::lock_guard lock(mutex_);
        outcomes_.clear();
        messages_.clear();
    }

  private:
    std::mutex mutex_;
    std::vector<VKDClientStoreDamagedNotification::Outcome> outcomes_;
    std::vector<std::string> messages_;
    ObservationToken observation_;
};

std::vector<std::string> setAsideNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

void flipByteAt(const fs::path& path, off_t offset) {
    FileDescriptor file(::open(path.c_str(), O_RDWR));
    ASSERT_TRUE(file);
    unsigned char byte = 0;
    ASSERT_EQ(::pread(file.get(), &byte, 1, offset), 1);
    byte ^= 0x5a;
    ASSERT_EQ(::pwrite(file.get(), &byte, 1, offset), 1);
}

}  // namespace

TEST_F(DamagedStoreTest, ADamagedStoreOpensEmptyWithItsFileSetAsideAndItsQueueKeptOrItsLossSaid) {
    constexpr off_t pageSize = 4096;
    enum class Kept { all, unknown };
    struct Case {
        const char* name;
        std::function<void(DamagedStoreTest&, const fs::path&)> damage;
        Kept kept;
    } cases[] = {
        {"a byte of the items' first page flipped",
         [](DamagedStoreTest& test, const fs::path& file) {
             const auto page = test.rootPage("offline_storage");
             test.close();
             flipByteAt(file, (page - 1) * pageSize + 200);
         },
         Kept::all},
        {"a byte of the file's first page flipped",
         [](DamagedStoreTest& test, const fs::path& file) {
             test.close();
             flipByteAt(file, 300);
         },
         Kept::unknown},
        {"a byte of the queue's page flipped",
         [](DamagedStoreTest& test, const fs::path& file) {
             const auto page = test.rootPage("queue");
             test.close();
             flipByteAt(file, (page - 1) * pageSize + 200);
         },
         Kept::unknown},
        {"the file cut in half",
         [](DamagedStoreTest& test, const fs::path& file) {
             test.close();
             fs::resize_file(file, fs::file_size(file) / 2);
         },
         Kept::all},
    };
    const auto file = VKDDatabaseProvider::databasePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetOutcomes();
        fill();
        ASSERT_EQ(queue().size(), 3u);
        c.damage(*this, file);
        const auto damaged = readBytes(file);
        reopen();

        // The store opens, empty, and works.
        ASSERT_NO_THROW(daoProvider->connection(false)) << "the damaged store does not open";
        EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 0);
        EXPECT_EQ(VKDDamagedStore::damageOf(*daoProvider->connection(false)), "");
        const auto found = outcomes();
        ASSERT_EQ(found.size(), 1u);
        const auto& outcome = found.front();
        EXPECT_FALSE(outcome.damage.empty());
        EXPECT_EQ(outcome.setAside.parent_path(), file.parent_path());
        EXPECT_EQ(readBytes(outcome.setAside), damaged) << "the damaged file was changed";
        // The person reads plain words: no words of SQLite's, and the name of the copy kept.
        const auto message = messages().front();
        EXPECT_EQ(message.find(outcome.damage), std::string::npos) << message;
        for (const char* technical : {"SQLite", "sqlite", "malformed", "vtable", "page", "("})
            EXPECT_EQ(message.find(technical), std::string::npos) << technical << ": " << message;
        EXPECT_NE(message.find(outcome.setAside.filename().string()), std::string::npos) << message;
        switch (c.kept) {
            case Kept::all:
                EXPECT_TRUE(outcome.allActionsKept);
                EXPECT_EQ(outcome.keptActions, 3u);
                EXPECT_EQ(queue(), (std::vector<std::string>{"1 {\"qxId\":1}", "2 {\"qxId\":2}",
                                                             "3 {\"qxId\":3}"}));
                EXPECT_EQ(count("SELECT count(*) FROM queue_referenced_data WHERE queueId = 2"), 1);
                EXPECT_EQ(count("SELECT count(*) FROM uploads"), 1);
                EXPECT_NE(message.find("The 3 queued actions not yet sent were kept."),
                          std::string::npos)
                    << message;
                break;
            case Kept::unknown:
                EXPECT_FALSE(outcome.allActionsKept);
                EXPECT_EQ(queue().size(), outcome.keptActions);
                EXPECT_NE(message.find("lost"), std::string::npos) << message;
                break;
        }
        // The next open finds a sound store: nothing more is set aside.
        close();
        reopen();
        ASSERT_NO_THROW(daoProvider->connection(false));
        EXPECT_EQ(outcomes().size(), 1u);
        // The next case starts from an empty store.
        daoProvider->connection(false)->exec("DELETE FROM queue; DELETE FROM uploads;");
    }
}

TEST_F(DamagedStoreTest, ADamagedStoreIsSetAsideOnTheDiskBeforeANewOneIsMadeOrItStaysInPlace) {
    const auto file = VKDDatabaseProvider::databasePath();
    const auto folder = file.parent_path();
    std::optional<ScriptedFileSystemCalls> disk;
    fill();
    close();
    fs::resize_file(file, fs::file_size(file) / 2);
    const auto damaged = readBytes(file);
    // The open fails with the disk's error, and the damaged file stays where it was, as it was.
    const auto expectLeftInPlace = [&](int expected) {
        try {
            daoProvider->connection(false);
            ADD_FAILURE() << "a damaged store not set aside on the disk opened";
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code().value(), expected) << error.what();
        }
        EXPECT_TRUE(readBytes(file) == damaged) << "the damaged file was moved or changed";
        EXPECT_EQ(setAsideNames(folder), std::vector<std::string>{});
        EXPECT_TRUE(outcomes().empty());
    };

    // The store's folder cannot be synced: the damaged file stays where it was, as it was, and
    // the open fails with the disk's error.
    disk.emplace([&](auto& calls) {
        calls.onFsync = [&](int fd) {
            if (!isDescriptorOf(fd, folder))
                return ::fsync(fd);
            errno = EIO;
            return -1;
        };
    });
    reopen();
    expectLeftInPlace(EIO);

    // The disk refuses the damaged file a new name: it stays where it was, as it was.
    disk.reset();
    disk.emplace([](auto& calls) {
        calls.onRename = [](const char*, const char*) {
            errno = EROFS;
            return -1;
        };
    });
    expectLeftInPlace(EROFS);

    // Once it syncs, the next connection checks again: the folder is synced after the damaged
    // file left its name and before a new store takes it.
    std::vector<std::string> seen;
    disk.reset();
    disk.emplace([&](auto& calls) {
        calls.onFsync = [&](int fd) {
            if (isDescriptorOf(fd, folder))
                seen.push_back(std::string(fs::exists(file) ? "store in place" : "store gone") +
                               ", " + std::to_string(setAsideNames(folder).size()) + " set aside");
            return ::fsync(fd);
        };
    });
    ASSERT_NO_THROW(daoProvider->connection(false));
    EXPECT_EQ(seen, std::vector<std::string>{"store gone, 1 set aside"});
    const auto found = outcomes();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(readBytes(found.front().setAside) == damaged) << "the damaged file was changed";
    EXPECT_EQ(found.front().keptActions, 3u);
}

// A store damaged while actions it had just queued were still in its write-ahead log only (the
// process ended before a checkpoint): the log goes aside with the file, its actions are kept,
// and no old log lies beside the new store, where it would be read into it.
TEST_F(DamagedStoreTest, TheWriteAheadLogGoesAsideWithTheStoreAndItsActionsAreKept) {
    const auto file = VKDDatabaseProvider::databasePath();
    const auto wal = fs::path(file.string() + "-wal");
    fill();
    const auto itemsPage = rootPage("offline_storage");
    auto connection = daoProvider->connection(false);
    connection->exec("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint = 0;");
    auto actions = daoProvider->actionQueue(false);
    for (int i = 4; i <= 5; ++i)
        actions->insert(R"({"qxAction":"qxUpdate"})", R"({"qxId":)" + std::to_string(i) + "}",
                        false, false, false);
    ASSERT_GT(fs::file_size(wal), 0u);
    // What the disk held when the process ended: the file, and the log with the two actions.
    const auto image = readBytes(file);
    const auto log = readBytes(wal);
    connection.reset();
    actions.reset();
    close();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << image;
    std::ofstream(wal, std::ios::binary | std::ios::trunc) << log;
    fs::remove(file.string() + "-shm");
    // A page that only the file holds is damaged.
    flipByteAt(file, (itemsPage - 1) * 4096 + 200);
    const auto damaged = readBytes(file);
    reopen();

    ASSERT_NO_THROW(daoProvider->connection(false)) << "the damaged store does not open";
    const auto found = outcomes();
    ASSERT_EQ(found.size(), 1u);
    const auto& outcome = found.front();
    EXPECT_TRUE(outcome.allActionsKept);
    EXPECT_EQ(outcome.keptActions, 5u);
    EXPECT_EQ(queue().size(), 5u);
    EXPECT_TRUE(readBytes(outcome.setAside.string() + "-wal") == log)
        << "the log did not go aside with its file as it was";
    EXPECT_TRUE(readBytes(outcome.setAside) == damaged) << "the damaged file was changed";
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 0);
    EXPECT_EQ(VKDDamagedStore::damageOf(*daoProvider->connection(false)), "");
}

// The check tells damage from a disk that cannot answer: a schema that cannot be read is damage;
// a file another connection holds locked is not, and the check's caller hears that failure.
TEST_F(DamagedStoreTest, ASchemaThatCannotBeReadIsDamageAndALockedFileIsNot) {
    const auto path = ApplicationHome::temporaryDirectory() / "qx-check.db";
    fs::create_directories(path.parent_path());
    using Flag = VKTSQLiteConnection::OpenFlag;
    {
        auto writer = std::make_shared<VKTSQLiteConnection>(
            path, VKTSQLiteConnection::OpenFlags{Flag::readwrite, Flag::create});
        writer->exec(
            "CREATE TABLE qxCases (qxId INTEGER); PRAGMA writable_schema = ON; "
            "UPDATE sqlite_master SET sql = 'CREATE TABLE qxCases (' WHERE name = 'qxCases';");
    }
    auto damaged = std::make_shared<VKTSQLiteConnection>(
        path, VKTSQLiteConnection::OpenFlags{Flag::readwrite});
    EXPECT_NE(VKDDamagedStore::damageOf(*damaged).find("malformed database schema"),
              std::string::npos);

    const auto sound = ApplicationHome::temporaryDirectory() / "qx-locked.db";
    auto holder = std::make_shared<VKTSQLiteConnection>(
        sound, VKTSQLiteConnection::OpenFlags{Flag::readwrite, Flag::create});
    holder->exec("CREATE TABLE qxCases (qxId INTEGER); BEGIN EXCLUSIVE;");
    auto checker = std::make_shared<VKTSQLiteConnection>(
        sound, VKTSQLiteConnection::OpenFlags{Flag::readwrite});
    EXPECT_THROW(VKDDamagedStore::damageOf(*checker), VKTSQLiteError);
    holder->exec("END");
    EXPECT_EQ(VKDDamagedStore::damageOf(*checker), "");
}

// A process that ended inside a salvage or while it made the room kept for a full disk left its
// temporary files beside the store: the next open of the store removes them, and only them (the
// damaged copy set aside stays for whoever looks into it).
TEST_F(DamagedStoreTest, TheTemporaryFilesAnEndedProcessLeftBesideTheStoreGoAtTheNextOpen) {
    EXPECT_EQ(count("SELECT count(*) FROM queue"), 0);
    close();
    const auto folder = VKDDatabaseProvider::storeDirectory();
    const std::string aside = "ClientStore.damaged-20270101T000000Z.db";
    const std::vector<std::string> temporary = {
        aside + ".salvage", aside + ".salvage-wal", aside + ".salvage-shm",
        "." + std::string(VKDSpaceReserve::fileName) + ".qxLeft"};
    const std::vector<std::string> kept = {aside, aside + "-wal", "ClientStore.salvage-notes.txt"};
    for (const auto& names : {temporary, kept})
        for (const auto& name : names)
            ASSERT_TRUE(std::ofstream(folder / name) << "left") << name;
    reopen();
    EXPECT_EQ(count("SELECT count(*) FROM queue"), 0);
    for (const auto& name : temporary)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}
