#include <gtest/gtest.h>

#include "DiagnosticsTestSupport.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/TestSupport.h"

#include <atomic>
#include <fstream>
#include <future>

namespace fs = std::filesystem;
using Level = VKTDiagnosticLevel;

namespace {

class DiagnosticDataStoreTest : public VeltraTest {
  protected:
    DiagnosticDataStoreTest() : sink_(CapturingOSLogSink::install()) {}
    ~DiagnosticDataStoreTest() override { sink_->uninstall(); }

    fs::path path() { return home().root() / "Diagnostics" / "DataStore.db"; }

    std::shared_ptr<DiagnosticDataStore> makeStore(
        std::uint64_t quota = DiagnosticDataStore::defaultDiskQuota) {
        return DiagnosticDataStore::make(path(), quota);
    }

    static void record(DiagnosticDataStore& store, double seconds, std::string text,
                       Level level = Level::info) {
        DiagnosticMessage message{DiagnosticDateFromSeconds(seconds), level, "tag", "1",
                                  std::move(text)};
        store.queue()->sync([&] { store.record(message); });
    }

    static std::vector<DiagnosticMessage> readAll(DiagnosticDataStore& store,
                                                  Level level = Level::verbose) {
        return store.queue()->sync([&] { return store.read(everything(), level); });
    }

    static std::vector<std::string> texts(const std::vector<DiagnosticMessage>& messages) {
        std::vector<std::string> result;
        for (const auto& m : messages)
            result.push_back(m.text);
        return result;
    }

    bool rolledOver() {
        for (const auto& m : sink_->messages(OSLogEntry::Source::nsLog)) {
            if (m.starts_with("DiagnosticDataStore: Rolling entries took: ") && m.ends_with("s."))
                return true;
        }
        return false;
    }

    bool loggedDeletion() const {
        for (const auto& m : sink_->messages(OSLogEntry::Source::nsLog)) {
            if (m ==
                "DiagnosticDataStore: The database file was deleted! Recreating persistent "
                "store...")
                return true;
        }
        return false;
    }

  private:
    std::shared_ptr<CapturingOSLogSink> sink_;
};

}  // namespace

TEST_F(DiagnosticDataStoreTest, CreatesThePlainFileWithTheSchema) {
    auto store = makeStore();
    EXPECT_EQ(store->description(), "DiagnosticDataStore");
    EXPECT_EQ(store->diskQuota(), 52'428'800u);
    auto db = std::make_shared<VKTSQLiteConnection>(
        path(), VKTSQLiteConnection::OpenFlags{VKTSQLiteConnection::OpenFlag::readonly});
    auto schema = db->prepare("SELECT sql FROM sqlite_schema WHERE name = 'messages';");
    ASSERT_TRUE(schema->step());
    EXPECT_EQ(schema->column<std::optional<std::string>>(0),
              "CREATE TABLE messages (timestamp, level, tag TEXT, threadId TEXT, text TEXT)");
}

TEST_F(DiagnosticDataStoreTest, StoresColumnsByPositionAndReadsThemBack) {
    auto store = makeStore();
    DiagnosticMessage message{DiagnosticDateFromSeconds(1709643727.5), Level::warning, "Sync",
                              "77131", "Retry"};
    store->queue()->sync([&] { store->record(message); });
    auto read = readAll(*store);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], message);
}

TEST_F(DiagnosticDataStoreTest, OddRowsReadAsSilentAndEmptyText) {
    auto store = makeStore();
    auto db = std::make_shared<VKTSQLiteConnection>(
        path(), VKTSQLiteConnection::OpenFlags{VKTSQLiteConnection::OpenFlag::readwrite});
    // A level above 5 never passes the level filter; one below 0 does and reads as silent.
    db->exec(
        "INSERT INTO messages VALUES (10, 9, 't', '1', 'nine'); INSERT INTO messages VALUES (11, "
        "-1, NULL, NULL, NULL);");
    auto read = readAll(*store);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].level, Level::silent);
    EXPECT_EQ(read[0].tag, "");
    EXPECT_EQ(read[0].threadId, "");
    EXPECT_EQ(read[0].text, "");
}

TEST_F(DiagnosticDataStoreTest, ReadSelectsByHalfOpenRangeAndLevel) {
    auto store = makeStore();
    record(*store, 100.0, "start");
    record(*store, 100.5, "half", Level::verbose);
    record(*store, 160.0, "end", Level::error);
    record(*store, 120.0, "silent", Level::silent);
    auto inRange = store->queue()->sync([&] {
        return store->read({DiagnosticDateFromSeconds(100), DiagnosticDateFromSeconds(160)},
                           Level::warning);
    });
    EXPECT_EQ(texts(inRange), (std::vector<std::string>{"silent"}));
    EXPECT_EQ(texts(readAll(*store)), (std::vector<std::string>{"start", "half", "silent", "end"}));
}

TEST_F(DiagnosticDataStoreTest, AFileOfExactlyTheQuotaIsKeptAndOneByteMoreRollsOver) {
    // Only the main file counts; closing the store moves the WAL into it.
    record(*makeStore(), 1, "first");
    auto size = fs::file_size(path());
    {
        auto store = makeStore(size);
        record(*store, 2, "second");
        EXPECT_FALSE(rolledOver());
    }
    ASSERT_EQ(fs::file_size(path()), size) << "the small row should fit the page";
    auto store = makeStore(size - 1);
    record(*store, 3, "third");
    EXPECT_TRUE(rolledOver());
}

TEST_F(DiagnosticDataStoreTest, RollOverDeletesTheOldestQuarterWithEveryRowOfItsTimestamps) {
    struct Case {
        std::vector<double> timestamps;  // the last one triggers the roll-over
        std::vector<std::string> remaining;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7}, {"2", "3", "4", "5", "6", "7"}},  // 7 / 4 = 1 row
        {{1, 2, 3}, {"1", "2", "3"}},                             // fewer than 4: none
        {{1, 1, 1, 2, 3, 4, 5, 6},
         {"4", "5", "6", "7", "8"}},  // the quarter's timestamp takes its twins along
    };
    for (const auto& c : cases) {
        fs::remove_all(path().parent_path());
        {
            auto store = makeStore();
            for (std::size_t i = 0; i + 1 < c.timestamps.size(); ++i)
                record(*store, c.timestamps[i], std::to_string(i + 1));
        }
        auto store = makeStore(1);
        record(*store, c.timestamps.back(), std::to_string(c.timestamps.size()));
        EXPECT_EQ(texts(readAll(*store)), c.remaining);
    }
}

TEST_F(DiagnosticDataStoreTest, KeepsEarlierRunsMessages) {
    record(*makeStore(), 1, "earlier run");
    auto store = makeStore();
    record(*store, 2, "this run");
    EXPECT_EQ(texts(readAll(*store)), (std::vector<std::string>{"earlier run", "this run"}));
}

TEST_F(DiagnosticDataStoreTest, MessagesHandedOutTogetherAreStoredInOrder) {
    auto store = makeStore();
    std::vector<DiagnosticMessage> messages;
    for (int i = 0; i < 5; ++i) {
        messages.push_back(
            {DiagnosticDateFromSeconds(50), Level::info, "t", "1", std::to_string(i)});
    }
    store->queue()->sync([&] { store->recordAll(messages); });
    EXPECT_EQ(texts(readAll(*store)), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
}

TEST_F(DiagnosticDataStoreTest, ADeletedFileIsCreatedAgainAtOnceAndWatchedAgain) {
    auto store = makeStore();
    record(*store, 1, "before");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(fs::remove(path()));
        // No message follows: the file comes back by itself.
        ASSERT_TRUE(pumpMainQueueUntil([&] { return fs::exists(path()); }));
        store->queue()->sync([] {});  // the re-creation that made the file has ended
        EXPECT_TRUE(loggedDeletion());
        EXPECT_TRUE(storedTexts(path()).empty());
    }
    record(*store, 2, "after");
    EXPECT_EQ(storedTexts(path()), std::vector<std::string>{"after"});
}

TEST_F(DiagnosticDataStoreTest, AFreshFileReportsNoDeletion) {
    auto store = makeStore();
    record(*store, 1, "first");
    store->queue()->sync([] {});
    EXPECT_FALSE(loggedDeletion());
}

// The first start of an application whose home folder does not exist yet.
TEST_F(DiagnosticDataStoreTest, AFileInAFolderThatDoesNotExistYetReportsNoDeletion) {
    const auto path = home().root() / "new" / "Library" / "Caches" / "Diagnostics" / "Store.db";
    ASSERT_FALSE(fs::exists(path.parent_path()));
    auto store = DiagnosticDataStore::make(path, DiagnosticDataStore::defaultDiskQuota);
    record(*store, 1, "first");
    record(*store, 2, "second");
    store->queue()->sync([] {});
    EXPECT_EQ(texts(readAll(*store)), (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(loggedDeletion());
}

// The log store holds what the application did: its folders, its file and the file's WAL and
// shared memory are the owner's alone, whatever mode the process makes files with.
TEST_F(DiagnosticDataStoreTest, TheStoreItsFoldersAndItsWALAreTheOwnersAlone) {
    ScopedUmask usual(022);
    const auto top = home().root() / "qx-caches";
    const auto path = top / "com.veltra.VeltraMobileSDK" / "Diagnostics" / "DataStore.db";
    auto store = DiagnosticDataStore::make(path, DiagnosticDataStore::defaultDiskQuota);
    record(*store, 1, "first");
    EXPECT_TRUE(fs::exists(path.string() + "-wal"));
    EXPECT_EQ(notPrivate(top), std::vector<std::string>{});
}

// Another process of the same home (a second instance, a test run beside this one) may hold the
// file's lock for a moment: the store waits for it instead of stopping the process.
TEST_F(DiagnosticDataStoreTest, AFileLockedByAnotherConnectionIsWaitedFor) {
    fs::create_directories(path().parent_path());
    using Flag = VKTSQLiteConnection::OpenFlag;
    auto holder = std::make_shared<VKTSQLiteConnection>(
        path(), VKTSQLiteConnection::OpenFlags{Flag::readwrite, Flag::create});
    holder->exec("CREATE TABLE held(a); BEGIN EXCLUSIVE; INSERT INTO held VALUES (1);");
    std::atomic<pid_t> openerId{0};
    auto opened = std::async(std::launch::async, [&] {
        openerId = currentThreadId();
        return makeStore();
    });
    // The lock is released once the opening thread waits for it.
    EXPECT_TRUE(pumpMainQueueUntil(
        [&] { return openerId.load() != 0 && isThreadSleeping(openerId.load()); }));
    holder->exec("COMMIT;");
    ASSERT_TRUE(waitForReady(opened));
    auto store = opened.get();
    record(*store, 1, "after the lock");
    EXPECT_EQ(texts(readAll(*store)), std::vector<std::string>{"after the lock"});
}

TEST_F(DiagnosticDataStoreTest, ADeletionIsRecoveredAlsoWhenTheFileCannotBeWatched) {
    // Made without its watch, as when watching fails.
    auto store =
        std::make_shared<DiagnosticDataStore>(path(), DiagnosticDataStore::defaultDiskQuota);
    record(*store, 1, "before");
    ASSERT_TRUE(fs::remove(path()));
    record(*store, 2, "after");
    EXPECT_TRUE(loggedDeletion());
    ASSERT_TRUE(fs::exists(path()));
    EXPECT_EQ(storedTexts(path()), std::vector<std::string>{"after"});
}

using DiagnosticDataStoreDeathTest = DiagnosticDataStoreTest;

TEST_F(DiagnosticDataStoreDeathTest, AFileThatCannotBeCreatedAgainStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto store = makeStore();
            // The store's queue waits until a plain file stands where its folder was.
            TestGate blocked;
            store->queue()->async([&blocked] { blocked.wait(); });
            fs::remove_all(path().parent_path());
            std::ofstream(path().parent_path()) << "not a folder";
            blocked.open();
            store->queue()->sync([] {});
            // The deletion handler stops the process while this waits.
            TestGate neverOpened;
            neverOpened.wait(std::chrono::seconds(5));
        },
        "DiagnosticDataStore: Unable to create or open logs database\\. ");
}
