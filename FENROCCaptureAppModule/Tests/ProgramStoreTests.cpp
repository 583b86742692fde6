// The real `veltra` and its client store against the demo server: a run that the person ends
// with Ctrl-C is no failure of the synchronisation, and a store damaged on the disk is set aside
// and synchronised afresh, which the terminal says.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"

namespace {

namespace fs = std::filesystem;

class ProgramStoreBrowserTest : public ::testing::Test, protected DemoRun {
  protected:
    fs::path storeFolder() const {
        return home() / "Documents" / "com.veltra.VeltraOffline" / "ClientStore";
    }
};

constexpr const char* firstRun = "Synchronization succeeded (full synchronization).";

// Ctrl-C in the middle of a synchronisation, while the client waits for the server's answer or
// while it stores a batch: the client ends cleanly, says no failure, the server hears of no
// failed synchronisation, and the next start continues the run.
TEST_F(ProgramStoreBrowserTest,
       CtrlCInTheMiddleOfASynchronisationIsNoFailureAndTheNextStartContinues) {
    for (const bool storing : {false, true}) {
        SCOPED_TRACE(storing ? "while it stores a batch" : "while it waits for the answer");
        const auto interruptedHome = folder() / (storing ? "storing" : "waiting");
        const std::map<std::string, std::string> environment{
            {"VELTRA_HOME", interruptedHome.string()}};
        auto server = startServer();
        ASSERT_EQ(postToSwitch(*server, "/kxweb/sync/scenario", "large"), 200);
        // The store's progress, which the client logs at the debug level.
        if (storing)
            editConfiguration({debugLog});
        auto program = startProgram({}, environment);
        if (storing) {
            ASSERT_TRUE(
                program->waitForOutput("Increasing number of processed items to: ", demoStartLimit))
                << program->output();
        } else {
            ASSERT_TRUE(
                server->waitForOutput("Demo sync: the answer waits in the middle", demoStartLimit))
                << program->output();
        }
        program->signal(SIGINT);
        EXPECT_EQ(program->wait(demoStopLimit), 0) << program->output();
        EXPECT_EQ(program->output().find("Data Synchronization failed"), std::string::npos)
            << program->output();

        auto next = startProgram({}, environment);
        if (!storing) {
            ASSERT_TRUE(server->waitForOutput("Demo sync: continuing after ", demoStartLimit))
                << next->output();
        }
        ASSERT_TRUE(next->waitForOutput(firstRun, demoStartLimit)) << next->output();
        // The logbooks a start sends go with its first requests: a failure of the run that ended
        // would be among them by now.
        stop(*next, "Application will terminate.");
        EXPECT_EQ(server->output().find("Logbook TRVXClientStore received"), std::string::npos)
            << server->output();
        stop(*server);
    }
}

// A first synchronisation stopped with Ctrl-C while it stores a batch, and a server that restarts
// meanwhile and forgets the run: the next start's continuation is answered with a reset and a
// full synchronisation, never with a delta onto a store that never got the first one, and the run
// that succeeds is a full one.
TEST_F(ProgramStoreBrowserTest, AFirstSynchronisationTheRestartedServerForgotEndsWhole) {
    auto server = startServer();
    ASSERT_EQ(postToSwitch(*server, "/kxweb/sync/scenario", "large"), 200);
    editConfiguration({debugLog});
    auto program = startProgram();
    ASSERT_TRUE(program->waitForOutput("Increasing number of processed items to: ", demoStartLimit))
        << program->output();
    program->signal(SIGINT);
    EXPECT_EQ(program->wait(demoStopLimit), 0) << program->output();
    ASSERT_EQ(postToSwitch(*server, "/kxweb/sync/scenario", "forget"), 200);

    auto next = startProgram();
    ASSERT_TRUE(next->waitForOutput("Continue synchronization.", demoStartLimit)) << next->output();
    ASSERT_TRUE(next->waitForOutput(firstRun, demoStartLimit)) << next->output();
    stop(*next, "Application will terminate.");
    EXPECT_EQ(next->output().find("Synchronization succeeded.\n"), std::string::npos)
        << next->output();
    EXPECT_EQ(next->output().find("Data Synchronization failed"), std::string::npos)
        << next->output();
    stop(*server);
}

// A store whose file was cut in half: the next start sets it aside, says so, and synchronises
// an empty store afresh.
TEST_F(ProgramStoreBrowserTest, ADamagedStoreIsSetAsideAndSynchronisedAfresh) {
    auto server = startServer();
    auto program = startProgram();
    ASSERT_TRUE(program->waitForOutput(firstRun, demoStartLimit)) << program->output();
    stop(*program, "Application will terminate.");
    const auto file = storeFolder() / "ClientStore.db";
    ASSERT_TRUE(fs::exists(file));
    fs::resize_file(file, fs::file_size(file) / 2);

    auto next = startProgram();
    ASSERT_TRUE(next->waitForOutput("The client store was damaged", demoStartLimit))
        << next->output();
    ASSERT_TRUE(next->waitForOutput(firstRun, demoStartLimit)) << next->output();
    stop(*next, "Application will terminate.");
    bool setAside = false;
    for (const auto& entry : fs::directory_iterator(storeFolder()))
        setAside = setAside || entry.path().filename().string().starts_with("ClientStore.damaged-");
    EXPECT_TRUE(setAside);
    stop(*server);
}

}  // namespace
