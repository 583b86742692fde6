// Whole runs over a disk that refuses the store's writes (StoreFaults): a write, sync or rename
// that fails, of a stored file or of the database, fails the run with the store's own code, and
// the next run completes the store as a run over a sound disk does. A disk that fills up fails
// the run, whose clean-up still runs and whose failure is still logged.

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <string_view>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/TestProcess.h"
#include "VeltraMobileSDK/Sources/Core/DiagnosticDataStore.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"
#include "VeltraOffline/Sources/Database/VKDSpaceReserve.h"
#include "VeltraOffline/Sources/Synchronization/VKDDataSynchronization.h"
#include "VeltraOffline/StoreDump/StoreDump.h"
#include "VeltraOffline/Tests/Database/StoreFaults.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationPlans.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationServiceTestSupport.h"

namespace {

using StoreFaults::Call;

// Installed before the store opens its first connection, removed after the store closed. The
// log's database is open before: a full disk is the store's alone. The log lies in a folder of
// this process's own, as the test's home comes later: in the home every process falls back on,
// a test that deletes the log's file would pull it from under every other process's log too.
struct FaultyDiskInstalled {
    FaultyDiskInstalled() {
        ApplicationHome::setRoot(logHome.path());
        resetSharedDiagnosticsForTesting();
        VKTDiagnostics::shared();
        ApplicationHome::setRoot({});
        StoreFaults::Disk::shared().install();
    }
    ~FaultyDiskInstalled() { StoreFaults::Disk::shared().uninstall(); }

    // Removed once the process has ended, as the log holds its file open.
    TemporaryDirectory logHome{"log"};
};

class SynchronizationDiskFaultTest : private FaultyDiskInstalled,
                                     public SynchronizationServiceTest {
  protected:
    StoreFaults::Disk& disk = StoreFaults::Disk::shared();
};
VELTRA_FIXTURE_STARTS_SERVERS(SynchronizationDiskFaultTest);

// The error lines of the last hour in the log's database, which the device's log upload reads.
std::string storedErrorLog() {
    std::promise<std::vector<std::string>> read;
    const auto now = Clock::current()->date();
    VKTDiagnostics::shared()->read(
        {now - std::chrono::hours(1), now + std::chrono::hours(1)}, VKTDiagnosticLevel::error,
        VKTDiagnosticFormat::iso8601,
        [&read](std::vector<std::string> lines) { read.set_value(std::move(lines)); });
    auto lines = read.get_future();
    if (!waitForReady(lines))
        return "<the log was not read>";
    std::string stored;
    for (const auto& line : lines.get())
        stored += line + "\n";
    return stored;
}

// A run failed on a full disk: its failure is logged, in the log's database too, and dropping
// what it staged did not fail for want of room. The sink is uninstalled.
void expectFailureLoggedAndStagingDropped(CapturingOSLogSink& sink) {
    std::string log;
    for (const auto& message : sink.messages(OSLogEntry::Source::osLog))
        log += message + "\n";
    sink.uninstall();
    EXPECT_NE(log.find("Data Synchronization failed."), std::string::npos) << log;
    EXPECT_EQ(log.find("Rejecting the soft transactions failed"), std::string::npos) << log;
    const auto stored = storedErrorLog();
    EXPECT_NE(stored.find("Data Synchronization failed."), std::string::npos) << stored;
}

// The stored files lie in Library/ClientStore; the database under Documents.
constexpr const char* storedFiles = "/Library/ClientStore/";
constexpr const char* database = "/ClientStore.db";

}  // namespace

TEST_F(SynchronizationDiskFaultTest,
       AWriteTheDiskRefusesFailsTheRunAndTheNextRunCompletesTheStore) {
    // Every forwarding gets the full plan: each run replaces the whole store.
    const auto plan = SynchronizationPlans::full(11);
    module->setGeneratedPlans(plan, plan);
    auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    const auto expected = canonicalStoreDump(*daoProvider);
    ASSERT_NE(expected.find("qxFile"), std::string::npos);

    struct Case {
        const char* name;
        StoreFaults::Fault fault;
        std::string said;
    } cases[] = {
        {"a stored file's write fails", {Call::write, EIO, storedFiles, 2}, std::strerror(EIO)},
        {"the disk is full for a stored file",
         {Call::write, ENOSPC, storedFiles, 2},
         std::strerror(ENOSPC)},
        {"a stored file's sync fails", {Call::sync, EIO, storedFiles, 2}, std::strerror(EIO)},
        {"a file system gone read-only refuses the rename of a new file",
         {Call::rename, EROFS, storedFiles},
         std::strerror(EROFS)},
        {"the sync of the files' folder fails",
         {Call::folderSync, EIO, "/Library/ClientStore"},
         std::strerror(EIO)},
        {"the database's write fails", {Call::write, EIO, database, 40}, "disk I/O error"},
        {"the database finds the disk full",
         {Call::write, ENOSPC, database, 40},
         "database or disk is full"},
        {"the database's sync fails", {Call::sync, EIO, database, 10}, "disk I/O error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        disk.inject(c.fault);
        status = run();
        EXPECT_EQ(failure(status), VKDClientStoreErrorCode::clientDatabaseFailure)
            << messageOf(status->lastError());
        EXPECT_NE(messageOf(status->lastError()).find(c.said), std::string::npos)
            << messageOf(status->lastError());
        EXPECT_FALSE(disk.failures().empty()) << "the disk was never asked";
        disk.clearFaults();
        ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));

        status = run();
        ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded)
            << messageOf(status->lastError());
        ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
        EXPECT_EQ(canonicalStoreDump(*daoProvider), expected);
        EXPECT_EQ(storeLeftovers(*daoProvider), std::vector<std::string>{});
    }
}

// The disk fills up in the middle of a full synchronisation: the run fails, its clean-up drops
// what it staged although no byte was free, and its failure is in the log; once there is room
// again the next run completes the store.
TEST_F(SynchronizationDiskFaultTest, ARunThatFillsTheDiskFailsAndItsCleanUpAndLogStillHappen) {
    const auto plan = SynchronizationPlans::full(11);
    module->setGeneratedPlans(plan, plan);
    // An earlier run, while there was room.
    auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    const auto before = canonicalStoreDump(*daoProvider);
    auto sink = CapturingOSLogSink::install();
    // The next full synchronisation fills the disk halfway: the database, the store's files and
    // the log find no more room.
    disk.setFreeBytes(300'000);
    status = run();
    EXPECT_EQ(failure(status), VKDClientStoreErrorCode::clientDatabaseFailure)
        << messageOf(status->lastError());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    EXPECT_FALSE(disk.failures().empty()) << "the disk never filled up";
    EXPECT_EQ(storeLeftovers(*daoProvider), std::vector<std::string>{});
    expectFailureLoggedAndStagingDropped(*sink);
    EXPECT_EQ(canonicalStoreDump(*daoProvider), before) << "the failed run left changes";

    disk.setFreeBytes(std::nullopt);
    status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_NE(canonicalStoreDump(*daoProvider).find("CLASS-MAP"), std::string::npos);
}

namespace {

// The messages the log's store holds, as "<level>:(<tag>) <text>".
std::multiset<std::string> storedMessages(DiagnosticDataStore& store) {
    const auto now = Clock::current()->date();
    std::multiset<std::string> stored;
    store.queue()->sync([&] {
        for (const auto& message :
             store.read({now - std::chrono::hours(1), now + std::chrono::hours(1)},
                        VKTDiagnosticLevel::verbose))
            stored.insert(message.description());
    });
    return stored;
}

// How many messages the store's own lines say it dropped.
std::uint64_t droppedMessagesSaid(const std::multiset<std::string>& stored) {
    std::uint64_t dropped = 0;
    for (const auto& line : stored) {
        constexpr std::string_view prefix = "W:(DiagnosticDataStore) ";
        if (line.starts_with(prefix) && line.ends_with(" were dropped."))
            dropped += std::stoull(line.substr(prefix.size()));
    }
    return dropped;
}

}  // namespace

// The disk is full, the log's file lying on it too, before a run and while it fails: every line
// logged meanwhile is kept (held until the failing run gives back the room kept for a full disk),
// and the terminal tells of the log's failure once. Lines past what the log can hold take that
// room themselves; once it is gone they go, and a line in the log says how many.
TEST_F(SynchronizationDiskFaultTest, AFullDiskUnderTheLogKeepsItsLinesOrSaysHowManyWent) {
    const auto plan = SynchronizationPlans::full(11);
    module->setGeneratedPlans(plan, plan);
    auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    // The log's file made again, as after a deletion: on the disk the store fills.
    const auto store = VKTDiagnostics::shared()->dataStore();
    ASSERT_TRUE(std::filesystem::remove(store->filePath()));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return std::filesystem::exists(store->filePath()); }));
    store->queue()->sync([] {});
    const auto logName = store->filePath().filename().string();

    constexpr auto pastTheBound = DiagnosticDataStore::maximumHeldMessages + 10;
    struct Case {
        const char* name;
        std::size_t linesBefore;
        bool runs;
        std::uint64_t dropped;
        // A run with room afterwards makes the room kept for a full disk again.
        bool runsWithRoomAfter;
    } cases[] = {
        {"a run fails on the full disk", 20, true, 0, false},
        {"the room kept is gone", pastTheBound, false, 10, true},
        {"the room kept is taken for the lines", pastTheBound, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto droppedBefore = droppedMessagesSaid(storedMessages(*store));
        auto sink = CapturingOSLogSink::install();
        disk.setFreeBytes(0);
        for (std::size_t line = 0; line < c.linesBefore; ++line)
            VKTLogError("qxDiskTest", [&] {
                return "Line " + std::to_string(line) + " on a full disk, as " + c.name + ".";
            });
        const auto failures = disk.failures();
        EXPECT_TRUE(std::any_of(failures.begin(), failures.end(), [&](const std::string& failure) {
            return failure.find(logName) != std::string::npos;
        })) << "the log never met the full disk";
        if (c.runs) {
            status = run();
            EXPECT_EQ(failure(status), VKDClientStoreErrorCode::clientDatabaseFailure)
                << messageOf(status->lastError());
            ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
        }
        disk.setFreeBytes(std::nullopt);
        // An error line is saved when its call returns, and whatever was held with it.
        VKTLogError("qxDiskTest", "The disk has room again.");
        sink->uninstall();
        // After whatever the sink heard of.
        VKTLogError("qxDiskTest", "The sink is gone.");

        auto stored = storedMessages(*store);
        EXPECT_EQ(droppedMessagesSaid(stored) - droppedBefore, c.dropped);
        std::uint64_t missing = 0;
        for (const auto& line : sink->messages(OSLogEntry::Source::osLog)) {
            if (const auto found = stored.find(line); found != stored.end())
                stored.erase(found);
            else if (line.size() > 2 && line[1] == ':' && line[2] == '(')
                ++missing;  // a line of the log functions
        }
        EXPECT_EQ(missing, c.dropped) << "log lines lost without a word";
        const auto console = sink->messages(OSLogEntry::Source::nsLog);
        std::string text;
        for (const auto& line : console)
            text += line + "\n";
        EXPECT_EQ(std::set<std::string>(console.begin(), console.end()).size(), console.size())
            << text;
        if (c.runsWithRoomAfter) {
            status = run();
            ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded)
                << messageOf(status->lastError());
            ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
            ASSERT_TRUE(VKDSpaceReserve(VKDDatabaseProvider::storeDirectory()).isWhole());
        }
    }
}

namespace {

// The room a run needs to start: the 4 MiB kept for a full disk and 1 MiB for the run.
constexpr std::uint64_t roomToStart = 5 * 1024 * 1024;

class NearlyFullDiskTest : public SynchronizationDiskFaultTest,
                           public ::testing::WithParamInterface<std::uint64_t> {};
VELTRA_FIXTURE_STARTS_SERVERS(NearlyFullDiskTest);

}  // namespace

// A fresh home on a disk with a few megabytes free, and a first full synchronisation larger than
// that: with less than 5 MiB free the run is refused before it starts, with more it fills the
// disk and fails with the store's code; either way nothing it staged stays, dropping it never
// fails for want of room, its failure is in the log and no log line is lost; once there is room
// the next run fills the store.
TEST_P(NearlyFullDiskTest, AFirstRunOnAFreshHomeFailsCleanlyAndTheNextOneWithRoomFillsTheStore) {
    const auto plan = SynchronizationPlans::full(11);
    module->setGeneratedPlans(plan, plan);
    auto sink = CapturingOSLogSink::install();
    disk.setFreeBytes(GetParam());
    auto status = run();
    EXPECT_EQ(failure(status), VKDClientStoreErrorCode::clientDatabaseFailure)
        << messageOf(status->lastError());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    // The stored log's own failures go to the console.
    std::string console;
    for (const auto& message : sink->messages(OSLogEntry::Source::nsLog))
        console += message + "\n";
    EXPECT_EQ(console.find("Saving diagnostic message failed"), std::string::npos) << console;
    // A line logged while the disk is full is lost on a real one: the room kept for the moment
    // goes before the failure's first line.
    if (GetParam() >= roomToStart) {
        const auto lines = sink->messages(OSLogEntry::Source::osLog);
        const auto released = std::find(lines.begin(), lines.end(),
                                        "W:(VKDSpaceReserve) The disk is full: the room kept for "
                                        "it is given back.");
        ASSERT_NE(released, lines.end()) << "the room kept was not given back";
        const auto firstComplaint =
            std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
                return line.starts_with("E:") || line.starts_with("W:");
            });
        EXPECT_EQ(firstComplaint, released) << *firstComplaint;
    }
    expectFailureLoggedAndStagingDropped(*sink);
    if (GetParam() >= roomToStart) {
        EXPECT_FALSE(disk.failures().empty()) << "the disk never filled up";
    } else {
        EXPECT_NE(messageOf(status->lastError()).find("Not enough free space on the disk"),
                  std::string::npos)
            << messageOf(status->lastError());
    }
    EXPECT_EQ(storeLeftovers(*daoProvider), std::vector<std::string>{});
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 0);

    disk.setFreeBytes(std::nullopt);
    status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_NE(canonicalStoreDump(*daoProvider).find("CLASS-MAP"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(FreeBytes, NearlyFullDiskTest,
                         ::testing::Values(300'000, 2'000'000, 4'500'000, roomToStart - 1,
                                           5'500'000, 6'500'000, 7'900'000),
                         [](const auto& info) { return std::to_string(info.param) + "Free"; });

namespace {

constexpr const char* reserveChild = "ReserveWriteChild.DISABLED_MakesTheReserveUntilKilled";
// "call:n": the child is killed once the nth such call of the reserve's write returned.
constexpr const char* killAfterVariable = "VELTRA_RESERVE_KILL_AFTER";

// The system's calls, but the process ends after the chosen one.
class KilledAfter final : public FileSystemCalls {
  public:
    KilledAfter(std::string call, int nth) : call_(std::move(call)), left_(nth) {}

    int open(const char* path, int flags, mode_t mode) override {
        return after("open", FileSystemCalls::open(path, flags, mode));
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        return after("write", FileSystemCalls::write(fd, data, size));
    }
    int fdatasync(int fd) override { return after("fdatasync", FileSystemCalls::fdatasync(fd)); }
    int close(int fd) override { return after("close", FileSystemCalls::close(fd)); }
    int rename(const char* from, const char* to) override {
        return after("rename", FileSystemCalls::rename(from, to));
    }
    int fsync(int fd) override { return after("fsync", FileSystemCalls::fsync(fd)); }

  private:
    template <class R>
    R after(const char* call, R result) {
        if (call_ == call && --left_ == 0)
            ::raise(SIGKILL);
        return result;
    }
    std::string call_;
    int left_;
};

// What of the reserve's write lies in the store's folder: its temporary files, and the reserve.
std::uint64_t reserveBytesIn(const std::filesystem::path& folder, bool& temporaryLeft) {
    std::uint64_t bytes = 0;
    temporaryLeft = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto name = entry.path().filename().string();
        const bool temporary = name.starts_with("." + std::string(VKDSpaceReserve::fileName) + ".");
        temporaryLeft = temporaryLeft || temporary;
        if (temporary || name == VKDSpaceReserve::fileName)
            bytes += entry.file_size(error);
    }
    return bytes;
}

// A small first synchronisation: a few dozen items.
SynchronizationGenerator::Plan smallPlan() {
    SynchronizationGenerator::Plan plan;
    plan.seed = 5;
    plan.segments = {
        SynchronizationGenerator::Items{"qxCase", "C-", 0, 40, 700},
        SynchronizationGenerator::Item{"CLASS-MAP", "CLASS-MAP", SynchronizationPlans::classMap()},
    };
    return plan;
}

}  // namespace

// The process is killed after each step of the reserve's write on a home with 7 MB free: whatever
// the write left (a temporary file of any length, or the reserve named) is gone or is the whole
// reserve at the next start, whose synchronisation then finds the room it had before the cut and
// completes; a reserve half written never refuses the run for room it holds itself.
TEST_F(SynchronizationDiskFaultTest, AReserveCutAtAnyStepOfItsWriteLeavesNothingThatRefusesARun) {
    constexpr std::uint64_t freeBeforeTheCut = 7'000'000;
    module->setGeneratedPlans(smallPlan(), smallPlan());
    const auto folder = VKDDatabaseProvider::storeDirectory();
    std::filesystem::create_directories(folder);
    const char* steps[] = {"open:1",      "write:1", "write:2",  "write:3", "write:4",
                           "fdatasync:1", "close:1", "rename:1", "fsync:1"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        std::filesystem::remove(folder / VKDSpaceReserve::fileName);
        TestProcess child(reserveChild, {{killAfterVariable, step}});
        ASSERT_EQ(child.wait(std::chrono::seconds(60)), 128 + SIGKILL);
        bool temporaryLeft = false;
        const auto held = reserveBytesIn(folder, temporaryLeft);
        if (std::string_view(step).starts_with("rename") ||
            std::string_view(step).starts_with("fsync"))
            EXPECT_FALSE(temporaryLeft);
        else
            EXPECT_TRUE(temporaryLeft) << "the kill left nothing to clear";

        disk.setFreeBytes(freeBeforeTheCut - held);
        const auto status = run();
        disk.setFreeBytes(std::nullopt);
        ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded)
            << messageOf(status->lastError());
        ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
        reserveBytesIn(folder, temporaryLeft);
        EXPECT_FALSE(temporaryLeft);
        EXPECT_TRUE(VKDSpaceReserve(folder).isWhole());
        EXPECT_NE(canonicalStoreDump(*daoProvider).find("CLASS-MAP"), std::string::npos);
    }
}

TEST(ReserveWriteChild, DISABLED_MakesTheReserveUntilKilled) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    const std::string step = std::getenv(killAfterVariable);
    const auto colon = step.find(':');
    FileSystemCalls::setCurrentForTesting(
        std::make_shared<KilledAfter>(step.substr(0, colon), std::stoi(step.substr(colon + 1))));
    VKDSpaceReserve(VKDDatabaseProvider::storeDirectory()).keep();
    FileSystemCalls::setCurrentForTesting(nullptr);
}
