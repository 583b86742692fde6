// A store whose synchronising process is killed anywhere (by the parent while its first request is
// in flight or while the server holds the stream, or by itself at a named point of its writes) is
// continued by fresh processes to exactly the store of an uninterrupted run, with no temporary
// table or orphan file left.
//
// The same with the power cut instead of a kill: what no sync made durable is undone on the disk
// (StoreFaults), and the next processes continue to the same store all the same. In each round
// the server forgets the first full synchronisation once, after a kill in its stream.
//
// The seed and the number of rounds (6, each with the next seed; 1 in sanitized builds) come from
// VELTRA_SYNC_CRASH_SEED and VELTRA_SYNC_CRASH_ROUNDS (longer soaks); each round's seed is
// printed.

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "TestSupport/ProgramProcess.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/Sanitizers.h"
#include "TestSupport/TemporaryHome.h"
#include "TestSupport/TestProcess.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/Database/VKDCheckpoints.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/StoreDump/StoreDump.h"
#include "VeltraOffline/Tests/ClientStore/ClientStoreServiceTestSupport.h"
#include "VeltraOffline/Tests/Database/StoreFaults.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationPlans.h"

namespace {

constexpr const char* servicePath = "/kx/KXRestService";
constexpr const char* childTest = "SynchronizationCrashChild.DISABLED_SynchronizesUntilDone";
constexpr const char* serverVariable = "VELTRA_SYNC_CRASH_SERVER";
constexpr const char* killVariable = "VELTRA_SYNC_CRASH_KILL";
constexpr const char* untilVariable = "VELTRA_SYNC_CRASH_UNTIL";
constexpr const char* dumpVariable = "VELTRA_SYNC_CRASH_DUMP";
// Set: the child's kills are power cuts, and the file "cut-power-now" in its home cuts it too.
constexpr const char* powerVariable = "VELTRA_SYNC_CRASH_POWER";
constexpr const char* cutNowFile = "cut-power-now";
// A sanitized child takes seconds to start: one round there.
#if defined(VELTRA_ADDRESS_SANITIZER) || defined(VELTRA_THREAD_SANITIZER)
constexpr std::uint64_t defaultRounds = 1;
#else
constexpr std::uint64_t defaultRounds = 6;
#endif

std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// Where two dumps part: the line number and both lines.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream left(expected), right(actual);
    std::string a, b;
    for (std::size_t line = 1;; ++line) {
        const bool more = static_cast<bool>(std::getline(left, a));
        const bool moreRight = static_cast<bool>(std::getline(right, b));
        if (!more && !moreRight)
            return "nowhere";
        if (more != moreRight || a != b)
            return "line " + std::to_string(line) + ": \"" + (more ? a.substr(0, 160) : "<end>") +
                   "\" against \"" + (moreRight ? b.substr(0, 160) : "<end>") + "\"";
    }
}

// --- The child: one process of the synchronising program.

std::string killPoint;
long killCountdown = 0;
bool cutsPower = false;

[[noreturn]] void endProcess() {
    if (cutsPower)
        StoreFaults::Disk::shared().cutPower();
    ::raise(SIGKILL);
    std::abort();
}

void killAtCheckpoint(const char* point) {
    if (killPoint == point && --killCountdown == 0)
        endProcess();
}

bool holds(VKDDAOProvider& provider, const std::string& sql) {
    auto statement = provider.connection(false)->prepare(sql);
    return statement->step() && statement->column<std::int64_t>(0) != 0;
}

bool fullSyncApplied(VKDDAOProvider& provider) {
    return holds(provider, "SELECT smartStamp FROM synchronizationinfo WHERE id = 0");
}

bool deltaApplied(VKDDAOProvider& provider) {
    return holds(provider,
                 "SELECT count(*) FROM offline_storage WHERE handle = 'C-200' AND softflag = 0");
}

VKDClientStoreStatusPtr runOnce(const std::shared_ptr<VKDClientStoreService>& service) {
    std::promise<VKDClientStoreStatusPtr> ended;
    service->start([&](VKDClientStoreStatusPtr status) { ended.set_value(status); });
    auto future = ended.get_future();
    EXPECT_TRUE(pumpMainQueueUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(60)));
    return future.get();
}

// --- The parent.

struct Child {
    std::string kill;
    std::string until;
};

class SynchronizationCrashIntegrationTest : public ::testing::Test {
  protected:
    SynchronizationCrashIntegrationTest() { server.install(module); }
    ~SynchronizationCrashIntegrationTest() override { module->releaseHeldAnswers(); }

    std::map<std::string, std::string> environment(const std::filesystem::path& home,
                                                   const Child& child) const {
        return {{"VELTRA_HOME", home.string()},
                {"VELTRA_KEYCHAIN_KEY", TemporaryHome::testKeychainKey},
                {serverVariable, server.url(servicePath)},
                {killVariable, child.kill},
                {untilVariable, child.until},
                {dumpVariable, (home / "dump.txt").string()},
                {powerVariable, cutPower ? "1" : ""}};
    }

    // The exit status of a child that runs until its phase is done, or dies on its way.
    int runChild(const std::filesystem::path& home, const Child& child) {
        TestProcess process(childTest, environment(home, child));
        return process.wait(std::chrono::seconds(120));
    }

    // A child killed by the parent (or its power cut) once the server has sent `bytes` of its
    // next answer.
    void killWhileHeld(const std::filesystem::path& home, std::size_t bytes, const char* until) {
        module->enqueueDelivery({16 * 1024, bytes, std::nullopt, {}});
        TestProcess process(childTest, environment(home, {"", until}));
        ASSERT_TRUE(module->waitForHeldAnswer(std::chrono::seconds(60)));
        end(process, home);
        EXPECT_EQ(process.wait(std::chrono::seconds(60)), 128 + SIGKILL);
        std::filesystem::remove(home / cutNowFile);
        module->releaseHeldAnswers();
    }
    void end(TestProcess& process, const std::filesystem::path& home) {
        if (cutPower)
            std::ofstream(home / cutNowFile) << "now";
        else
            ::kill(process.pid(), SIGKILL);
    }

    // A child killed while the first request of its new synchronisation is in flight, one the
    // server never takes in: the next child's continuation is of a run the server does not know.
    void killWhileRequestInFlight(const std::filesystem::path& home, const char* until) {
        SynchronizationServerModule::Delivery lost;
        lost.holdOnArrival = true;
        module->enqueueDelivery(lost);
        TestProcess process(childTest, environment(home, {"", until}));
        ASSERT_TRUE(module->waitForHeldAnswer(std::chrono::seconds(60)));
        end(process, home);
        EXPECT_EQ(process.wait(std::chrono::seconds(60)), 128 + SIGKILL);
        std::filesystem::remove(home / cutNowFile);
        module->releaseHeldAnswers();
    }

    // The kill points of one phase in the order its work meets them; each child continues where
    // the one before died, so the counts are small.
    static std::vector<Child> schedule(std::mt19937_64& random, const std::string& phase) {
        auto upTo = [&](int most) { return std::to_string(1 + random() % most); };
        if (phase == "full")
            return {{"softTransaction:1", phase},      {"partialWritten:1", phase},
                    {"binaryWrite:" + upTo(2), phase}, {"betweenParts:" + upTo(3), phase},
                    {"softTableTransaction:1", phase}, {"betweenParts:" + upTo(3), phase},
                    {"softTableTransaction:1", phase}, {"softTransaction:1", phase},
                    {"beforeFinishCommit:1", phase},   {"afterFinishCommit:1", phase}};
        // The delta's finish deletes a file: a kill while files go leaves orphans behind.
        return {{"softTransaction:1", phase},       {"betweenParts:" + upTo(3), phase},
                {"binaryWrite:1", phase},           {"softTableTransaction:1", phase},
                {"betweenParts:" + upTo(3), phase}, {"softTableTransaction:1", phase},
                {"beforeFinishCommit:1", phase},    {"fileApply:1", phase}};
    }

    // The rounds: each kill (or power cut) at a point of a phase, continued by the next child,
    // then a child that runs to the end: its store as the uninterrupted run's.
    void killAndContinueRounds() {
        const auto seed = environmentNumber("VELTRA_SYNC_CRASH_SEED", 20'240'613);
        const auto rounds = environmentNumber("VELTRA_SYNC_CRASH_ROUNDS", defaultRounds);
        for (std::uint64_t round = 0; round < rounds; ++round) {
            const auto roundSeed = seed + round;
            std::cout << "Synchronisation " << (cutPower ? "power cut" : "crash")
                      << " round with seed " << roundSeed << std::endl;
            SCOPED_TRACE("seed " + std::to_string(roundSeed));
            module->setGeneratedPlans(SynchronizationPlans::full(roundSeed),
                                      SynchronizationPlans::delta(roundSeed));
            TemporaryDirectory reference("sync-reference"), crashing("sync-crashing");
            const bool cuts = std::exchange(cutPower, false);
            ASSERT_EQ(runChild(reference.path(), {"", "delta"}), 0);
            cutPower = cuts;
            const auto expected = readText(reference.path() / "dump.txt");
            ASSERT_NE(expected.find("C-200"), std::string::npos);

            std::size_t scheduled = 0;
            std::vector<std::string> survived;
            std::mt19937_64 random(roundSeed);
            for (const std::string phase : {"full", "delta"}) {
                killWhileRequestInFlight(crashing.path(), phase.c_str());
                {
                    // The next child's continuation is answered with a reset and the run afresh;
                    // it dies with the reset and the run's start committed, before any item is.
                    SCOPED_TRACE(phase + " after a reset");
                    ASSERT_EQ(runChild(crashing.path(), {"softTransaction:1", phase}),
                              128 + SIGKILL);
                }
                // Early in the stream, so that the points after it are all still ahead.
                killWhileHeld(crashing.path(), 20'000 + random() % 60'000, phase.c_str());
                // The server restarts meanwhile and forgets the run: the next child's
                // continuation is answered with a reset and the plan its stamp asks for, which
                // for a cut first full synchronisation must be a full one again.
                if (phase == "full")
                    module->forgetRuns();
                for (const auto& child : schedule(random, phase)) {
                    SCOPED_TRACE(phase + " " + child.kill);
                    const auto leftovers = crashing.path() / "dump.txt.leftovers";
                    std::filesystem::remove(leftovers);
                    const auto status = runChild(crashing.path(), child);
                    ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << status;
                    ++scheduled;
                    if (status == 0) {
                        survived.push_back(phase + " " + child.kill);
                        // Once the run that continued the killed ones ended, nothing of them
                        // is left.
                        EXPECT_EQ(readText(leftovers), "");
                    }
                }
            }
            // A point that the rest of its phase does not reach ends the phase normally, and with
            // it the points after it (how far each child got before its kill depends on timing).
            EXPECT_GE(scheduled - survived.size(), scheduled / 2)
                << "not reached: " << testing::PrintToString(survived);
            cutPower = false;
            ASSERT_EQ(runChild(crashing.path(), {"", "delta"}), 0);
            cutPower = cuts;
            const auto actual = readText(crashing.path() / "dump.txt");
            EXPECT_TRUE(actual == expected) << "the stores differ; seed " << roundSeed
                                            << "; first at " << firstDifference(expected, actual);
            EXPECT_EQ(readText(crashing.path() / "dump.txt.leftovers"), "");
        }
    }

    bool cutPower = false;
    std::shared_ptr<SynchronizationServerModule> module =
        std::make_shared<SynchronizationServerModule>(servicePath);
    LocalServer server;
};

}  // namespace

TEST_F(SynchronizationCrashIntegrationTest, AKilledRunIsContinuedToTheStoreOfAnUninterruptedRun) {
    killAndContinueRounds();
}

// What a power loss (or a file system that aborts) leaves: only what was synced. A run that
// committed a file's row over bytes that never reached the disk would leave it short here.
TEST_F(SynchronizationCrashIntegrationTest,
       ARunWhosePowerIsCutIsContinuedToTheStoreOfAnUninterruptedRun) {
    cutPower = true;
    killAndContinueRounds();
}

namespace {

// A small ext4 file system in an image, mounted through a loop device of its own: only where the
// machine lets the test mount (root, the tools, loop devices). The device stays attached across
// the remount: a loop device that `mount -o loop` made goes when its file system is unmounted,
// and while it is going the image is busy, so that mounting it again (under load) gave a file
// system that took no write.
class MountedImage {
  public:
    explicit MountedImage(const std::filesystem::path& folder) : folder_(folder) {}
    ~MountedImage() {
        // Lazily only when it is still in use: a lazy unmount keeps the device attached until
        // the last user goes, after the image is gone.
        if (mounted_ && run("/usr/bin/umount", {mountPoint().string()}) != 0)
            run("/usr/bin/umount", {"-l", mountPoint().string()});
        if (!device_.empty())
            run("/usr/sbin/losetup", {"-d", device_});
    }
    std::filesystem::path mountPoint() const { return folder_ / "mnt"; }
    // Why it cannot be used here; nothing once it is mounted.
    std::optional<std::string> mount() {
        if (::geteuid() != 0)
            return "mounting needs root";
        for (const char* tool :
             {"/usr/sbin/mkfs.ext4", "/usr/bin/mount", "/usr/bin/umount", "/usr/sbin/losetup"})
            if (!std::filesystem::exists(tool))
                return std::string(tool) + " is missing";
        const auto image = folder_ / "image";
        std::ofstream(image).close();
        std::filesystem::resize_file(image, 256 << 20);
        if (run("/usr/sbin/mkfs.ext4", {"-q", "-F", "-m", "0", image.string()}) != 0)
            return "mkfs.ext4 failed";
        ProgramProcess attach("/usr/sbin/losetup", {"--find", "--show", image.string()});
        if (attach.wait(std::chrono::seconds(60)).value_or(-1) != 0)
            return "no loop device can be attached here";
        // The exit may be seen before the output has been read: the device's name is its line.
        if (!attach.waitForOutput("\n", std::chrono::seconds(60)))
            return "losetup named no loop device";
        device_ = attach.output().substr(0, attach.output().find('\n'));
        std::filesystem::create_directories(mountPoint());
        std::string said;
        if (!mountDevice(&said))
            return "the loop device cannot be mounted here: " + said;
        mounted_ = true;
        return std::nullopt;
    }
    // What an I/O error or a power cut does to the file system: it stops writing at once.
    int abort() { return run("/usr/bin/mount", {"-o", "remount,abort", mountPoint().string()}); }
    // Unmounted and mounted again: the journal replays what reached the disk.
    bool remount() {
        if (run("/usr/bin/umount", {mountPoint().string()}) != 0)
            return false;
        mounted_ = mountDevice();
        return mounted_;
    }

  private:
    // Read-write, or not at all: a mount that falls back to read-only fails here. `said`: why
    // not.
    bool mountDevice(std::string* said = nullptr) {
        ProgramProcess mount("/usr/bin/mount", {"-o", "rw", device_, mountPoint().string()});
        if (mount.wait(std::chrono::seconds(60)).value_or(-1) != 0) {
            if (said)
                *said = mount.output();
            return false;
        }
        if (::access(mountPoint().c_str(), W_OK) == 0)
            return true;
        if (said)
            *said = "mounted read-only: " + std::string(std::strerror(errno));
        return false;
    }
    static int run(const std::string& tool, const std::vector<std::string>& arguments) {
        ProgramProcess process(tool, arguments);
        return process.wait(std::chrono::seconds(60)).value_or(-1);
    }
    std::filesystem::path folder_;
    std::string device_;
    bool mounted_ = false;
};

// The canonical dump of the store of `home`, by the dump tool beside this executable.
std::string dumpOf(const std::filesystem::path& home, const std::filesystem::path& into) {
    const auto tool =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "veltra-store-dump";
    ProgramProcess dump(
        tool, {"--output", into.string()},
        {{"VELTRA_HOME", home.string()}, {"VELTRA_KEYCHAIN_KEY", TemporaryHome::testKeychainKey}});
    EXPECT_EQ(dump.wait(std::chrono::seconds(60)), 0) << dump.output();
    return readText(into);
}

}  // namespace

// A run that said it applied the full synchronisation, on a real file system that then aborts
// (what an I/O error or a power cut does): once mounted again the store holds all of it, every
// file whole, and the next run goes on from there to the uninterrupted run's store.
TEST_F(SynchronizationCrashIntegrationTest, AFileSystemThatAbortsAfterARunKeepsWhatTheRunReported) {
    const auto seed = environmentNumber("VELTRA_SYNC_CRASH_SEED", 20'240'613);
    module->setGeneratedPlans(SynchronizationPlans::full(seed), SynchronizationPlans::delta(seed));
    TemporaryDirectory reference("sync-reference"), folder("sync-mounted");
    MountedImage image(folder.path());
    if (const auto unusable = image.mount())
        GTEST_SKIP() << "No file system to abort: " << *unusable;
    ASSERT_EQ(runChild(reference.path(), {"", "full"}), 0);
    const auto afterFull = dumpOf(reference.path(), reference.path() / "full.txt");
    ASSERT_EQ(runChild(reference.path(), {"", "delta"}), 0);
    const auto expected = readText(reference.path() / "dump.txt");

    const auto home = image.mountPoint() / "home";
    ASSERT_EQ(runChild(home, {"", "full"}), 0);
    ASSERT_EQ(image.abort(), 0);
    ASSERT_TRUE(image.remount());
    const auto kept = dumpOf(home, folder.path() / "kept.txt");
    EXPECT_TRUE(kept == afterFull) << "the store lost what its run reported applied; first at "
                                   << firstDifference(afterFull, kept);
    ASSERT_EQ(runChild(home, {"", "delta"}), 0);
    const auto actual = readText(home / "dump.txt");
    EXPECT_TRUE(actual == expected) << "first at " << firstDifference(expected, actual);
    EXPECT_EQ(readText(home / "dump.txt.leftovers"), "");
}

TEST(SynchronizationCrashChild, DISABLED_SynchronizesUntilDone) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    if (const char* power = std::getenv(powerVariable); power && *power) {
        cutsPower = true;
        auto& disk = StoreFaults::Disk::shared();
        disk.install();
        disk.trackDurability(VKDClientStoreFileManager::fileSystem()->rootDirectory());
        // The parent cuts the power while the server holds the stream.
        std::thread([home = ApplicationHome::root()] {
            while (!std::filesystem::exists(home / cutNowFile))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            endProcess();
        }).detach();
    }
    if (const char* kill = std::getenv(killVariable); kill && *kill) {
        const std::string text(kill);
        const auto colon = text.find(':');
        killPoint = text.substr(0, colon);
        killCountdown = std::stol(text.substr(colon + 1));
        VKDSetCheckpointHookForTesting(killAtCheckpoint);
    }
    const bool untilDelta = std::string(std::getenv(untilVariable)) == "delta";
    ChildStore child;
    auto& pool = child.pool;
    auto& service = child.service;
    auto provider = std::make_shared<VKDDAOProvider>(std::make_shared<VKDDatabaseProvider>(pool));
    VKDClientStoreNiceConfiguration nice;
    nice.setServiceURL(URL::make(std::getenv(serverVariable)));
    service->setConfiguration(nice.configuration());
    auto done = [&] { return untilDelta ? deltaApplied(*provider) : fullSyncApplied(*provider); };
    for (int runs = 0; !done(); ++runs) {
        ASSERT_LT(runs, 20);
        const auto status = runOnce(service);
        // The parent cuts streams; every other failure is a fault.
        if (status->event() == VKDClientStoreEvent::failed) {
            ASSERT_EQ(status->lastError()->errorCode(), VKDClientStoreErrorCode::networkFailure)
                << status->lastError()->localizedDescription();
        }
    }
    // The clean-up of files that the last kill left runs on the service's queue.
    service->queue()->sync([] {});
    VKDSetCheckpointHookForTesting(nullptr);
    const std::string dump = std::getenv(dumpVariable);
    std::ofstream(dump, std::ios::binary) << canonicalStoreDump(*provider);
    std::string leftovers;
    for (const auto& leftover : storeLeftovers(*provider))
        leftovers += leftover + "\n";
    std::ofstream(dump + ".leftovers", std::ios::binary) << leftovers;
    pool->close();
}
