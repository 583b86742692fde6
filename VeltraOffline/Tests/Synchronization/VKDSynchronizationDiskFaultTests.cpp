// Whole runs over a disk that refuses the store's writes (StoreFaults): a write, sync or rename
// that fails, of a stored file or of the database, fails the run with the store's own code, and
// the next run completes the store as a run over a sound disk does. A disk that fills up fails
// the run, whose clean-up still runs and whose failure is still logged.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>

#include "Platform/Foundation/Clock.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "TestSupport/TestLabels.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraOffline/Sources/Database/VKDSpaceReserve.h"
#include "VeltraOffline/Sources/Synchronization/VKDDataSynchronization.h"
#include "VeltraOffline/StoreDump/StoreDump.h"
#include "VeltraOffline/Tests/Database/StoreFaults.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationPlans.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationServiceTestSupport.h"

namespace {

using StoreFaults::Call;

// Installed before the store opens its first connection, removed after the store closed. The
// log's database is open before: a full disk is the store's alone.
struct FaultyDiskInstalled {
    FaultyDiskInstalled() {
        VKTDiagnostics::shared();
        StoreFaults::Disk::shared().install();
    }
    ~FaultyDiskInstalled() { StoreFaults::Disk::shared().uninstall(); }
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
