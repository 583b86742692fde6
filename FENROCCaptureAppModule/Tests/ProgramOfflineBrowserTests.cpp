// The program offline: the engine answered from the client store, the offline indicator, and a
// synchronisation killed or ended half way.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>
#include <signal.h>
#include <boost/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"

namespace program_browser {
namespace {

// The native layout offline: the engine's channel and its tabs' pages come from the client store
// that the first synchronisation fills; the server sees no request for them.
TEST_F(ProgramBrowserTest, OfflineTheEngineAnswersTheChannelAndPagesFromTheStore) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration(
        {nativeLayout,
         {R"("offline": { "clientStore")", R"("offline": { "enabled": true, "clientStore")"},
         debugLog}));

    auto program = startProgram();
    ASSERT_TRUE(program->waitForOutput("Configuring main navigation configuration with 8 items.",
                                       startLimit))
        << program->output();
    for (const char* page : {"ComposedModel.Ready(Root(id=1,", "ComposedModel.Ready(Root(id=2,"})
        EXPECT_TRUE(program->waitForOutput(page, startLimit)) << page << "\n" << program->output();
    stop(*program, "Application will terminate.");
    const auto log = program->output();
    EXPECT_EQ(log.find("Error during handling task"), std::string::npos) << log;

    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_GE(count(requests, "/kxweb/KXRestService/offlinehttp/DataSync/qzSynchronizationService"),
              1);
    const std::string api = "/kxweb/KXAuth/app/DemoApp/api/application/v2/";
    for (const char* path : {"channels/mobile", "pages/Home", "pages/Worklist"})
        EXPECT_EQ(count(requests, api + path), 0) << path;
}

// The portal with a native tab bar: switching the network off shows the offline indicator above
// the bar; switching it on again (the portal then has the client store catch up) hides it.
TEST_F(ProgramBrowserTest, TheOfflineIndicatorFollowsTheNetworkSwitchOnTheScreen) {
    auto server = startServer({"--tab-bar"});
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(
        program->waitForOutput("Reading main navigation configuration with 2 items.", startLimit))
        << program->output();
    ASSERT_EQ(screen->wait({{"text", "Cases"}}).status, 200) << program->output();
    const boost::json::object indicator{{"id", "vka_offline_indicator"}};
    EXPECT_EQ(gone(*screen, indicator), 200);

    ASSERT_EQ(screen->control({{"name", "network"}, {"on", false}}).status, 200);
    // Shown once the grace period has passed with the network still off.
    EXPECT_EQ(screen->wait(indicator, 10).status, 200) << program->output();
    EXPECT_EQ(screen->wait({{"text", "Offline"}}, 1).status, 200);

    ASSERT_EQ(screen->control({{"name", "network"}, {"on", true}}).status, 200);
    EXPECT_EQ(gone(*screen, indicator), 200) << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

// The portal with a native tab bar: the Cases tab's floating button lies below its page, which
// ends above it, so that the page's own bottom button ("Export the open cases") is whole.
TEST_F(ProgramBrowserTest, TheCasesTabsPageEndsAboveItsFloatingButton) {
    auto server = startServer({"--tab-bar"});
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Cases"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Cases").status, 200);
    const auto button = screen->wait({{"id", "vka_fab_view"}});
    ASSERT_EQ(button.status, 200) << program->output();
    const auto page = webViewInTree(*screen);
    ASSERT_TRUE(page);
    EXPECT_LE(page->origin.y + page->size.height, topOf(button))
        << screen->command({{"action", "tree"}}).body;
    EXPECT_GT(page->size.height, 400) << "the page keeps the screen's most";
    stop(*program, "Application will terminate.");
    stop(*server);
}

// The demo server's large synchronisation.
class ProgramSynchronisationBrowserTest : public ProgramBrowserTest {
  protected:
    // Starts `program` on the large data set and waits until it has stored a part of it (before
    // that, there is nothing to continue from); the line its whole store logs once complete.
    std::string startLargeSynchronisation(ProgramProcess& server,
                                          std::unique_ptr<ProgramProcess>& program,
                                          std::map<std::string, std::string> environment = {}) {
        EXPECT_EQ(postToSwitch(server, "/kxweb/sync/scenario", "large"), 200);
        const std::string announced = "Demo sync: the large data set holds ";
        EXPECT_TRUE(server.waitForOutput(announced, startLimit));
        const auto count = lineStarting(server.output(), announced).substr(announced.size());
        // The store's progress, which the client logs at the debug level.
        editConfiguration({debugLog});
        program = startProgram({}, std::move(environment));
        EXPECT_TRUE(server.waitForOutput("Demo sync: the answer waits in the middle", startLimit))
            << program->output();
        EXPECT_TRUE(program->waitForOutput("Increasing number of processed items to: ", startLimit))
            << program->output();
        // Every item of the plan, its records and the channel's and pages' items.
        return "Portal store: " + count.substr(0, count.find(' ')) + " items";
    }
};

// A client killed in the middle of its first synchronisation of a few thousand records and started
// again continues it: its store ends as that of a client whose synchronisation ran through.
TEST_F(ProgramSynchronisationBrowserTest,
       AClientKilledInTheMiddleOfASynchronisationEndsWithTheSameStore) {
    auto server = startServer();
    std::unique_ptr<ProgramProcess> killed;
    const auto whole = startLargeSynchronisation(*server, killed);
    ASSERT_FALSE(HasFailure()) << killed->output();
    killed->signal(SIGKILL);
    EXPECT_EQ(killed->wait(demoStopLimit), 128 + SIGKILL);
    EXPECT_EQ(killed->occurrences("Portal store: "), 0u) << killed->output();

    auto restarted = startProgram();
    ASSERT_TRUE(restarted->waitForOutput(whole, startLimit)) << restarted->output();
    const auto continued = lineStarting(restarted->output(), whole);
    stop(*restarted, "Application will terminate.");

    auto uninterrupted = startProgram({}, {{"VELTRA_HOME", (folder() / "other").string()}});
    ASSERT_TRUE(uninterrupted->waitForOutput(whole, startLimit)) << uninterrupted->output();
    EXPECT_EQ(lineStarting(uninterrupted->output(), whole), continued);
    stop(*uninterrupted, "Application will terminate.");
    // The restarted client went on where the first one stopped rather than starting again.
    EXPECT_EQ(server->occurrences("Demo sync: continuing after "), 1u) << server->output();
    stop(*server);
}

// A client asked to end while its synchronisation, its loads and its browser still run ends with
// status 0 and no sanitizer report, having closed its browser (whose profile folder is gone), and
// what it stored is there: started again, it continues.
TEST_F(ProgramSynchronisationBrowserTest, AClientEndedInTheMiddleOfASynchronisationExitsCleanly) {
    auto server = startServer();
    const auto temporary = folder() / "ended-tmp";
    std::filesystem::create_directories(temporary);
    std::unique_ptr<ProgramProcess> ended;
    const auto whole = startLargeSynchronisation(*server, ended, {{"TMPDIR", temporary.string()}});
    ASSERT_FALSE(HasFailure()) << ended->output();
    stop(*ended, "Application will terminate.");
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        EXPECT_EQ(ended->occurrences(report), 0u) << ended->output();
    EXPECT_EQ(ended->occurrences("Portal store: "), 0u) << ended->output();
    for (const auto& entry : std::filesystem::directory_iterator(temporary))
        EXPECT_FALSE(entry.path().filename().string().starts_with("veltra-chromium-"))
            << entry.path();

    auto restarted = startProgram();
    EXPECT_TRUE(restarted->waitForOutput(whole, startLimit)) << restarted->output();
    stop(*restarted, "Application will terminate.");
    EXPECT_EQ(server->occurrences("Demo sync: continuing after "), 1u) << server->output();
    stop(*server);
}

}  // namespace
}  // namespace program_browser
