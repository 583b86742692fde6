#include <gtest/gtest.h>

#include "DiagnosticsTestSupport.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/TestSupport.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>

namespace fs = std::filesystem;
using Level = VKTDiagnosticLevel;

namespace {

void recordOne(DiagnosticDataStore& store, double seconds, std::string text,
               VKTDiagnosticLevel level = VKTDiagnosticLevel::info) {
    DiagnosticMessage message{DiagnosticDateFromSeconds(seconds), level, "tag", "1",
                              std::move(text)};
    store.queue()->sync([&] { store.record(message); });
}

// Records the message that starts a roll-over, then `whilePlanning` while its plan is held back;
// answers once the plan is made, with the roll-over's first step held behind `deleting`.
void startRollHeldBeforeItsFirstStep(DiagnosticDataStore& store, double timestamp,
                                     TestGate& deleting,
                                     const std::function<void()>& whilePlanning = {}) {
    TestGate planning;
    store.backgroundQueue()->async([&] { planning.wait(); });
    recordOne(store, timestamp, "starts the roll-over");
    ASSERT_TRUE(store.queue()->sync([&] { return store.rolling(); }));
    if (whilePlanning)
        whilePlanning();
    store.queue()->async([&] { deleting.wait(); });
    planning.open();
    store.backgroundQueue()->sync([] {});
}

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
        recordOne(store, seconds, std::move(text), level);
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

    static bool isRollMessage(const std::string& m) {
        return m.starts_with("DiagnosticDataStore: Rolling entries took: ") && m.ends_with("s.");
    }

    // The roll-overs that have ended.
    std::size_t rollsEnded() const {
        const auto messages = sink_->messages(OSLogEntry::Source::nsLog);
        return static_cast<std::size_t>(
            std::count_if(messages.begin(), messages.end(), isRollMessage));
    }

    bool rolledOver() const { return rollsEnded() > 0; }

    // Waits until `count` roll-overs have ended.
    bool waitForRollsEnded(std::size_t count) const {
        std::size_t seen = 0;
        return sink_->waitForEntry([&](const OSLogEntry& entry) {
            return entry.source == OSLogEntry::Source::nsLog && isRollMessage(entry.message) &&
                   ++seen == count;
        });
    }

    static bool rolling(DiagnosticDataStore& store) {
        return store.queue()->sync([&] { return store.rolling(); });
    }

    // `count` rows with the timestamps 1, 2, ... and texts "1", "2", ..., in one transaction of a
    // connection of their own.
    void seedRows(int count) {
        fs::create_directories(path().parent_path());
        { makeStore(); }
        auto db = std::make_shared<VKTSQLiteConnection>(
            path(), VKTSQLiteConnection::OpenFlags{VKTSQLiteConnection::OpenFlag::readwrite});
        db->exec("BEGIN;");
        auto insert = db->prepare("INSERT INTO messages VALUES (?, 3, 'tag', '1', ?);");
        for (int i = 1; i <= count; ++i) {
            insert->reset(true);
            insert->bind(static_cast<double>(i), 1);
            insert->bind(std::to_string(i), 2);
            insert->step();
        }
        db->exec("COMMIT;");
    }

    std::int64_t countRows(const std::string& where = "1") {
        auto db = std::make_shared<VKTSQLiteConnection>(
            path(), VKTSQLiteConnection::OpenFlags{VKTSQLiteConnection::OpenFlag::readonly});
        auto count = db->prepare("SELECT COUNT(*) FROM messages WHERE " + where + ";");
        count->step();
        return count->column<std::int64_t>(0);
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
        EXPECT_FALSE(rolling(*store));
        EXPECT_FALSE(rolledOver());
    }
    ASSERT_EQ(fs::file_size(path()), size) << "the small row should fit the page";
    auto store = makeStore(size - 1);
    // Held at its plan, so that it is seen under way.
    TestGate planning;
    store->backgroundQueue()->async([&] { planning.wait(); });
    record(*store, 3, "third");
    EXPECT_TRUE(rolling(*store));
    planning.open();
    EXPECT_TRUE(waitForRollsEnded(1));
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
    std::size_t rolls = 0;
    for (const auto& c : cases) {
        fs::remove_all(path().parent_path());
        {
            auto store = makeStore();
            for (std::size_t i = 0; i + 1 < c.timestamps.size(); ++i)
                record(*store, c.timestamps[i], std::to_string(i + 1));
        }
        auto store = makeStore(1);
        record(*store, c.timestamps.back(), std::to_string(c.timestamps.size()));
        ASSERT_TRUE(waitForRollsEnded(++rolls));
        EXPECT_EQ(texts(readAll(*store)), c.remaining);
    }
}

// A roll-over holds back no message: its plan is made beside them, and its deletions go in steps
// between them.
TEST_F(DiagnosticDataStoreTest, MessagesAreStoredWhileARollOverRuns) {
    constexpr int seeded = 20'000;
    constexpr int whilePlanning = 100;
    // The plan's count has every message before it; its quarter takes three steps.
    constexpr int quarter = (seeded + 1 + whilePlanning) / 4;
    const std::string oldest = "timestamp <= " + std::to_string(quarter);
    seedRows(seeded);
    auto store = makeStore(1);
    TestGate deleting;
    startRollHeldBeforeItsFirstStep(*store, seeded + 1, deleting, [&] {
        for (int i = 0; i < whilePlanning; ++i)
            record(*store, seeded + 2 + i, "while planning");
        EXPECT_EQ(countRows(oldest), quarter) << "nothing is deleted before the plan";
    });
    // The plan made, each message that comes between two steps is stored there.
    std::vector<std::int64_t> oldestLeft;
    std::promise<void> recorded;
    std::function<void()> recordBetweenSteps = [&] {
        oldestLeft.push_back(countRows(oldest));
        store->record({DiagnosticDateFromSeconds(seeded + 1000.0 + oldestLeft.size()), Level::info,
                       "tag", "1", "between steps"});
        if (oldestLeft.size() < 3)
            store->queue()->async([&] { recordBetweenSteps(); });
        else
            recorded.set_value();
    };
    store->queue()->async([&] { recordBetweenSteps(); });
    deleting.open();
    ASSERT_TRUE(waitForReady(recorded.get_future()));
    ASSERT_TRUE(waitForRollsEnded(1));
    constexpr auto step = DiagnosticDataStore::rowsPerRollingStep;
    EXPECT_EQ(oldestLeft, (std::vector<std::int64_t>{quarter - step, quarter - 2 * step, 0}));
    EXPECT_EQ(countRows(oldest), 0);
    EXPECT_EQ(countRows(), seeded + 1 + whilePlanning + 3 - quarter);
    EXPECT_FALSE(rolling(*store));
}

// The pages a roll-over frees take the next messages: the file keeps the size of its quota,
// neither growing past it nor rebuilt smaller.
TEST_F(DiagnosticDataStoreTest, TheFileStaysAtItsQuotaAsRollOversMakeRoom) {
    constexpr std::uint64_t quota = 256 * 1024;
    constexpr std::uint64_t page = 4096;
    auto store = makeStore(quota);
    const std::string text(200, 'q');
    std::size_t rolls = 0;
    std::uint64_t largest = 0;
    for (int i = 0; rolls < 8; ++i) {
        ASSERT_LT(i, 100'000);
        record(*store, i, std::to_string(i) + text);
        // Under way, or begun and ended already.
        if (!rolling(*store) && rollsEnded() == rolls)
            continue;
        ASSERT_TRUE(waitForRollsEnded(++rolls));
        store->queue()->sync([] {});
        largest = std::max(largest, static_cast<std::uint64_t>(fs::file_size(path())));
        if (rolls > 1) {
            EXPECT_GT(fs::file_size(path()), quota * 3 / 4) << "roll-over " << rolls;
        }
    }
    store.reset();
    // Closed, the file holds what its journal held.
    EXPECT_LE(fs::file_size(path()), quota + page);
    EXPECT_LE(largest, quota + page);
}

// A roll-over deletes in steps, each its own transaction: a process that dies between them has
// lost only rows of the oldest quarter.
TEST_F(DiagnosticDataStoreTest, AProcessKilledDuringARollOverLosesOnlyRowsOfTheOldestQuarter) {
    constexpr int seeded = 20'000;
    constexpr int quarter = (seeded + 1) / 4;
    seedRows(seeded);
    TestProcess child("DiagnosticDataStoreChild.DISABLED_DiesAfterTheFirstStepOfARollOver",
                      {{"QX_LOG_STORE", path().string()}});
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
    {
        auto db = std::make_shared<VKTSQLiteConnection>(
            path(), VKTSQLiteConnection::OpenFlags{VKTSQLiteConnection::OpenFlag::readonly});
        auto check = db->prepare("PRAGMA integrity_check;");
        ASSERT_TRUE(check->step());
        EXPECT_EQ(check->column<std::optional<std::string>>(0), "ok");
    }
    const std::string oldest = "timestamp <= " + std::to_string(quarter);
    EXPECT_EQ(countRows(oldest), quarter - DiagnosticDataStore::rowsPerRollingStep);
    EXPECT_EQ(countRows("NOT (" + oldest + ")"), seeded - quarter + 2);
    EXPECT_EQ(countRows("text = 'after the first step'"), 1);
    // The next store rolls on from what is there.
    auto store = makeStore(1);
    record(*store, seeded + 10, "next run");
    ASSERT_TRUE(waitForRollsEnded(1));
    EXPECT_EQ(countRows("text = 'next run'"), 1);
}

// The roll-over of a file deleted meanwhile ends with it: nothing of the new file is deleted.
TEST_F(DiagnosticDataStoreTest, ARollOverEndsWithItsFileWhenTheFileIsDeleted) {
    seedRows(4000);
    auto store = makeStore(16 * 1024);
    TestGate planning;
    store->backgroundQueue()->async([&] { planning.wait(); });
    record(*store, 4001, "starts the roll-over");
    ASSERT_TRUE(rolling(*store));
    ASSERT_TRUE(fs::remove(path()));
    // The deletion is handled once the plan has let the old file go.
    planning.open();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return fs::exists(path()); }));
    store->queue()->sync([] {});
    EXPECT_FALSE(rolling(*store));
    for (int i = 0; i < 3; ++i)
        record(*store, i, "new " + std::to_string(i));
    store->queue()->sync([] {});
    EXPECT_EQ(storedTexts(path()), (std::vector<std::string>{"new 0", "new 1", "new 2"}));
    EXPECT_FALSE(rolling(*store));
}

// The journal is moved into the file beside the messages, never by the commit of one of them.
TEST_F(DiagnosticDataStoreTest, TheJournalIsCheckpointedBesideTheMessages) {
    auto store = makeStore();
    record(*store, 0, "first");
    const auto wal = fs::path(path().string() + "-wal");
    const auto fileBefore = fs::file_size(path());
    TestGate checkpoints;
    store->backgroundQueue()->async([&] { checkpoints.wait(); });
    // Past the journal's 1,000 pages of 4 KiB.
    const std::string text(3000, 'q');
    for (int i = 1; i <= 2000; ++i)
        record(*store, i, text);
    EXPECT_GT(fs::file_size(wal), 1000u * 4096);
    EXPECT_EQ(fs::file_size(path()), fileBefore) << "a commit moved the journal into the file";
    checkpoints.open();
    store->backgroundQueue()->sync([] {});
    EXPECT_GT(fs::file_size(path()), fileBefore + 1000u * 4096);
    EXPECT_EQ(countRows(), 2001);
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

TEST(DiagnosticDataStoreChild, DISABLED_DiesAfterTheFirstStepOfARollOver) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    const char* path = std::getenv("QX_LOG_STORE");
    ASSERT_NE(path, nullptr);
    auto store = DiagnosticDataStore::make(path, 1);
    TestGate deleting;
    startRollHeldBeforeItsFirstStep(*store, 20'001, deleting);
    store->queue()->async([&] {
        store->record({DiagnosticDateFromSeconds(20'002), VKTDiagnosticLevel::info, "tag", "1",
                       "after the first step"});
        ::raise(SIGKILL);
    });
    deleting.open();
    TestGate never;
    never.wait(std::chrono::seconds(20));
    ADD_FAILURE() << "the process should have died";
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
