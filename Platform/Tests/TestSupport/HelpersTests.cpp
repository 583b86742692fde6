#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <iostream>
#include <iterator>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Dispatch.h"
#include "TestSupport/ProgramProcess.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/TestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(TemporaryHomeTest, PointsTheProcessAtAFreshHomeAndRestoresEverything) {
    // The home the environment names once the test home is gone, kept off the real one.
    TemporaryDirectory data("data");
    const auto previousData = environment("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    ::setenv("VELTRA_KEYCHAIN_KEY", "previous", 1);
    ::unsetenv("VELTRA_HOME");
    fs::path root;
    {
        TemporaryHome home;
        root = home.root();
        EXPECT_TRUE(fs::is_directory(root));
        EXPECT_TRUE(fs::is_empty(root));
        EXPECT_EQ(ApplicationHome::root(), root);
        EXPECT_EQ(environment("VELTRA_HOME"), root.string());
        EXPECT_EQ(environment("VELTRA_KEYCHAIN_KEY"), TemporaryHome::testKeychainKey);
        std::ofstream(ApplicationHome::documentsDirectory() / "file") << "content";

        TemporaryHome other;
        EXPECT_NE(other.root(), root);
    }
    EXPECT_FALSE(fs::exists(root));
    EXPECT_NE(ApplicationHome::root(), root);
    EXPECT_EQ(environment("VELTRA_KEYCHAIN_KEY"), "previous");
    EXPECT_EQ(environment("VELTRA_HOME"), std::nullopt);
    ::unsetenv("VELTRA_KEYCHAIN_KEY");
    if (previousData)
        ::setenv("XDG_DATA_HOME", previousData->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// A folder that a file held open to the process's end keeps from going goes once the process has
// ended, also when it was killed.
TEST(TemporaryDirectoryTest, AFolderHeldOpenGoesOnceItsProcessHasEnded) {
    TemporaryDirectory reports("reports");
    // Ended, killed, and one whose object is never destroyed and asks for the removal itself.
    for (const std::string how : {"ended", "killed", "kept"}) {
        SCOPED_TRACE(how);
        const auto report = reports.path() / how;
        // Its folders in a base of their own, which no other process sweeps.
        TestProcess child("TemporaryDirectoryChild.DISABLED_LeavesAFolderHeldOpen",
                          {{"QX_FOLDER_REPORT", report.string()},
                           {"QX_HOW", how},
                           {"VELTRA_TEST_BINARY_DIR", reports.path().string()}});
        EXPECT_EQ(child.wait(), how == "killed" ? 128 + SIGKILL : 0);
        std::string folder;
        std::ifstream(report) >> folder;
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(pumpMainQueueUntil([&] { return !fs::exists(folder); }));
    }
}

TEST(TemporaryDirectoryChild, DISABLED_LeavesAFolderHeldOpen) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    const auto how = environment("QX_HOW").value_or("");
    if (how == "kept") {
        static const auto* kept = new TemporaryDirectory("kept");
        kept->removeAtProcessEnd();
        std::ofstream(kept->path() / "file") << "content";
        std::ofstream(std::getenv("QX_FOLDER_REPORT")) << kept->path().string();
        return;
    }
    std::optional<std::ofstream> held;
    fs::path path;
    {
        TemporaryDirectory folder("held");
        path = folder.path();
        held.emplace(path / "open");
        ASSERT_TRUE(held->is_open());
        std::ofstream(std::getenv("QX_FOLDER_REPORT")) << path.string();
    }
    // Kept while the process runs: something still writes there.
    EXPECT_TRUE(fs::exists(path / "open"));
    if (how == "killed")
        ::raise(SIGKILL);
}

TEST(VeltraTestFixtureTest, InstallsAVirtualClockOnlyForTheTest) {
    struct Probe : VeltraTest {
        void TestBody() override {}
        using VeltraTest::clock;
        using VeltraTest::home;
    };
    {
        Probe probe;
        EXPECT_TRUE(Clock::current()->isVirtual());
        auto before = Clock::current()->now();
        probe.clock().advance(300s);
        EXPECT_EQ(Clock::current()->now() - before, 300s);
        EXPECT_EQ(ApplicationHome::root(), probe.home().root());
    }
    EXPECT_FALSE(Clock::current()->isVirtual());
}

TEST(PumpMainQueueTest, RunsMainQueueWorkUntilTheConditionHolds) {
    int steps = 0;
    // Work queued from another queue, each step queueing the next on the main queue.
    std::function<void()> step = [&] {
        if (++steps < 3)
            DispatchQueue::main()->async([&] { step(); });
    };
    DispatchQueue::global()->async([&] { DispatchQueue::main()->async([&] { step(); }); });
    EXPECT_TRUE(pumpMainQueueUntil([&] { return steps == 3; }));
}

TEST(PumpMainQueueTest, TimeOutFailsTheTestAtTheCallersLine) {
    ::testing::TestPartResultArray failures;
    bool result = true;
    int line = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        line = __LINE__ + 1;
        result = pumpMainQueueUntil([] { return false; }, 1ms);
    }
    EXPECT_FALSE(result);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.GetTestPartResult(0).type(), ::testing::TestPartResult::kNonFatalFailure);
    EXPECT_EQ(failures.GetTestPartResult(0).line_number(), line);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("did not hold"),
              std::string::npos);
}

// The move of the virtual clock that runs every queue, and a wait that fails where it was called.
using FastForwardTest = VeltraTest;

TEST_F(FastForwardTest, TimersFireAtTheirOwnTimesAndWhatTheyStartRunsBeforeTheClockMovesOn) {
    std::vector<std::string> seen;
    // A timer whose work, on another queue, arms the next one within the window.
    auto queue = DispatchQueue::make("qx.fast-forward");
    DispatchQueue::main()->asyncAfter(10s, [&] {
        queue->async([&] {
            DispatchQueue::main()->async([&] { seen.push_back("worker done"); });
            DispatchQueue::main()->asyncAfter(5s, [&] { seen.push_back("15 s"); });
        });
    });
    ASSERT_TRUE(fastForwardBy(20s));
    EXPECT_EQ(seen, (std::vector<std::string>{"worker done", "15 s"}));
    // Nothing past the window.
    const auto late = DispatchQueue::main()->asyncAfter(10s, [&] { seen.push_back("late"); });
    ASSERT_TRUE(fastForwardBy(9s));
    EXPECT_EQ(seen.size(), 2u);
    late->cancel();
}

TEST_F(FastForwardTest, WorkThatNeverSettlesFailsTheTestAtTheCallersLine) {
    std::atomic<bool> release = false;
    DispatchQueue::global()->async([&] {
        while (!release)
            std::this_thread::sleep_for(1ms);
    });
    ::testing::TestPartResultArray failures;
    int line = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        line = __LINE__ + 1;
        EXPECT_FALSE(runUntilIdle({}, 20ms));
    }
    release = true;
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.GetTestPartResult(0).line_number(), line);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("still busy"),
              std::string::npos);
    EXPECT_TRUE(runUntilIdle());
}

// The fixture of a suite that starts servers, marked as such.
class QxServerFixture : public ::testing::Test {};
VELTRA_FIXTURE_STARTS_SERVERS(QxServerFixture);

TEST(TestLabelsTest, ASuiteIsLabelledByWhatItNeeds) {
    const std::pair<const char*, const char*> cases[] = {
        {"QxServerFixture", "integration"},
        {"Prefix/QxServerFixture", "integration"},
        {"QxServerFixture/0", "integration"},
        {"QxServerFixtureTwo", "unit"},
        {"QxPlainTest", "unit"},
        {"QxIntegrationTest", "integration"},
        {"QxBrowserTest", "browser"},
        {"QxPeerTest", "peer"},
        {"QxServerBrowserTest", "browser"},
    };
    for (const auto& [suite, label] : cases)
        EXPECT_EQ(test_labels::labelOfSuite(suite), label) << suite;
}

// Whether ctest runs this test: it names the binary's folder and runs one test a process (a
// whole executable run, by hand or by scripts/test, runs many, of every label).
bool runByCTest() {
    return std::getenv("VELTRA_TEST_BINARY_DIR") &&
           ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
}

// The label's check only fires if ctest tells a unit test its label.
TEST(TestLabelsTest, CTestTellsAUnitTestItsLabel) {
    if (!runByCTest())
        GTEST_SKIP() << "not run by ctest";
    EXPECT_EQ(test_labels::runningLabel(), "unit");
}

TEST(TestLabelsIntegrationTest, CTestTellsAnIntegrationTestItsLabel) {
    if (!runByCTest())
        GTEST_SKIP() << "not run by ctest";
    EXPECT_EQ(test_labels::runningLabel(), "integration");
}

TEST(TestLabelsIntegrationTest, AUnitTestThatStartsAServerFails) {
    const std::string saved = test_labels::runningLabel();
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        test_labels::setRunningLabel("unit");
        { LocalServer refused; }
        test_labels::setRunningLabel("integration");
        { LocalServer allowed; }
    }
    test_labels::setRunningLabel(saved);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_NE(
        std::string(failures.GetTestPartResult(0).message())
            .find("TestLabelsIntegrationTest runs as a unit test, yet starts a loopback server"),
        std::string::npos)
        << failures.GetTestPartResult(0).message();
}

// A program's last output, written just before it ends, is read before its end is reported: the
// pipe still holds it when the program is reaped.
TEST(ProgramProcessTest, TheEndIsReportedWithTheWholeOutput) {
    const std::string script = "head -c 60000 /dev/zero | tr '\\0' x; echo; echo end";
    for (int run = 0; run < 20; ++run) {
        ProgramProcess program("/bin/sh", {"-c", script});
        ASSERT_EQ(program.wait(kTestWaitLimit), 0);
        const std::string output = program.output();
        ASSERT_EQ(output.size(), 60000u + 5u) << "run " << run;
        EXPECT_TRUE(output.ends_with("\nend\n")) << "run " << run;
    }
}

// The program's whole process group ends with its object, also where a process the program
// started holds the output: the object goes at once and leaves none of them running, whether the
// program still ran or had ended first (as scripts/run does when it ends before its client).
TEST(ProgramProcessTest, TheProgramsGroupEndsWithIt) {
    struct Case {
        const char* name;
        const char* script;
        bool programEnds;
    };
    const Case cases[] = {
        {"the program runs", "sleep 300 & echo $! > \"$0\"; echo ready; wait", false},
        {"the program has ended", "sleep 300 & echo $! > \"$0\"; echo ready", true},
    };
    const TemporaryDirectory folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto childFile = folder.path() / (std::string(c.name) + ".pid");
        auto program = std::make_unique<ProgramProcess>(
            "/bin/sh", std::vector<std::string>{"-c", c.script, childFile.string()});
        ASSERT_TRUE(program->waitForOutput("ready", kTestWaitLimit));
        pid_t child = 0;
        std::ifstream(childFile) >> child;
        ASSERT_GT(child, 0);
        if (c.programEnds)
            ASSERT_TRUE(processEndsWithin(program->pid(), kTestWaitLimit));
        // On a thread of its own, so that an object that waits for the child fails here.
        auto destroyed = std::async(std::launch::async, [&program] { program.reset(); });
        const bool inTime = destroyed.wait_for(5s) == std::future_status::ready;
        EXPECT_TRUE(inTime) << "the object waited for the program's child";
        if (!inTime)
            ::kill(child, SIGKILL);
        destroyed.get();
        EXPECT_TRUE(processEndsWithin(child, kTestWaitLimit)) << "the program's child outlived it";
    }
}

// Exits with the status that its parent names.
TEST(TestProcessChild, DISABLED_ExitWithStatus) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    std::exit(std::atoi(std::getenv("VELTRA_TEST_EXIT_STATUS")));
}

TEST(TestProcessTest, ReportsTheChildsStatusAndPassesTheEnvironment) {
    for (int status : {0, 3}) {
        TestProcess child("TestProcessChild.DISABLED_ExitWithStatus",
                          {{"VELTRA_TEST_EXIT_STATUS", std::to_string(status)}});
        EXPECT_EQ(child.wait(), status);
        EXPECT_EQ(child.wait(), status);
    }
    EXPECT_FALSE(TestProcess::isChild());
}

// Skips itself with a reason, as a test does where it cannot run.
TEST(SkippingChild, DISABLED_SkipsWithAReason) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    GTEST_SKIP() << "qx cannot run here";
}

// A test that skips itself passed nothing: with $VELTRA_SKIPPED_TESTS_FILE set, its name and
// reason are added to that file, a line each, which scripts/test and CI count.
TEST(TestProcessTest, ATestThatSkipsItselfIsRecordedAsSkipped) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("qx-skipped-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(file);
    for (int run = 0; run < 2; ++run) {
        TestProcess child("SkippingChild.DISABLED_SkipsWithAReason",
                          {{"VELTRA_SKIPPED_TESTS_FILE", file.string()}});
        EXPECT_EQ(child.wait(), 0);
    }
    std::ifstream in(file);
    const std::string recorded((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(file);
    EXPECT_EQ(recorded,
              "SkippingChild.DISABLED_SkipsWithAReason: qx cannot run here\n"
              "SkippingChild.DISABLED_SkipsWithAReason: qx cannot run here\n");
}

// Does what its parent below asks through $VELTRA_CTEST_CHILD; nothing when run by itself.
TEST(CTestReportChild, DoesWhatItsParentAsks) {
    const std::string asked =
        std::getenv("VELTRA_CTEST_CHILD") ? std::getenv("VELTRA_CTEST_CHILD") : "";
    if (asked == "skip")
        GTEST_SKIP() << "asked to";
    if (asked.starts_with("echo"))
        std::cout << "[  SKIPPED ] SkippingChild.DISABLED_SkipsWithAReason (0 ms)" << std::endl;
    if (asked == "echo and fail")
        ADD_FAILURE() << "asked to";
}

// ctest reports as skipped only a test that skipped itself: a skip line in its output (a child's)
// neither hides its failure nor stands for its own skip.
TEST(CTestReportTest, OnlyATestThatSkippedItselfIsReportedSkipped) {
    const char* folder = std::getenv("VELTRA_TEST_BINARY_DIR");
    if (!folder)
        GTEST_SKIP() << "the build folder is not known";
    struct Case {
        const char* asked;
        const char* reported;
        bool ctestPasses;
    };
    for (const Case& c :
         {Case{"skip", "***Skipped", true}, Case{"echo and fail", "***Failed", false},
          Case{"echo and pass", "   Passed", true}}) {
        SCOPED_TRACE(c.asked);
        ProgramProcess ctest(
            "/bin/sh",
            {"-c",
             std::string("cd '") + folder +
                 "' && exec ctest --timeout 120 -R '^CTestReportChild\\.DoesWhatItsParentAsks$'"},
            {{"VELTRA_CTEST_CHILD", c.asked}, {"VELTRA_SKIPPED_TESTS_FILE", ""}});
        const auto status = ctest.wait(kTestWaitLimit);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status == 0, c.ctestPasses) << ctest.output();
        EXPECT_NE(ctest.output().find(std::string("CTestReportChild.DoesWhatItsParentAsks ")),
                  std::string::npos)
            << ctest.output();
        EXPECT_NE(ctest.output().find(c.reported), std::string::npos) << ctest.output();
    }
}

// Started with the status ctest reads as a skip, a run exits with it only when every test it ran
// skipped itself and one did: a run with a test that passed or failed beside a skipped one, or
// with none at all, keeps gtest's own status.
TEST(CTestReportTest, OnlyARunWhoseEveryTestSkippedItselfExitsWithTheSkipStatus) {
    const std::string skipping = "SkippingChild.DISABLED_SkipsWithAReason";
    const std::string asked = "CTestReportChild.DoesWhatItsParentAsks";
    struct Case {
        const char* name;
        std::string filter;
        const char* childAsked;
        int status;
    };
    const Case cases[] = {
        {"one test that skipped itself", skipping, "", 77},
        {"one test that passed", asked, "", 0},
        {"two tests that skipped themselves", skipping + ":" + asked, "skip", 77},
        {"a skipped test beside a passed one", skipping + ":" + asked, "echo and pass", 0},
        {"a skipped test beside a failed one", skipping + ":" + asked, "echo and fail", 1},
        {"no test", "QxNoSuchSuite.NoSuchTest", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProcess run(
            std::filesystem::read_symlink("/proc/self/exe"),
            {"--gtest_filter=" + c.filter, "--gtest_also_run_disabled_tests",
             "--veltra-skipped-status=77"},
            {{"VELTRA_CTEST_CHILD", c.childAsked}, {"VELTRA_SKIPPED_TESTS_FILE", ""}});
        const auto status = run.wait(kTestWaitLimit);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, c.status) << run.output();
    }
}

}  // namespace
