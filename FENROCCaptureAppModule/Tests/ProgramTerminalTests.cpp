// The real `veltra` against the demo server: what its terminal shows a person in a first run.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FENROCCaptureAppModule/Program/TerminalLines.h"
#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "FENROCCaptureAppModule/Tests/PersonsPace.h"
#include "Platform/OSLog/OSLog.h"

namespace {

using namespace std::chrono_literals;

class ProgramTerminalBrowserTest : public ::testing::Test, protected DemoRun {};

// A first run synchronises the client store: the terminal says that it succeeded, once, and
// none of its steps (the parts read, the items counted); the screen's address comes first.
TEST_F(ProgramTerminalBrowserTest,
       AFirstRunsTerminalShowsTheSynchronisationsOutcomeAndNotItsSteps) {
    auto server = startServer();
    auto program = startProgram();
    ASSERT_TRUE(program->waitForOutput("Portal status: Signed in.", demoStartLimit))
        << program->output();
    ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", demoStartLimit));
    // The synchronisation may end after the portal shows: its outcome is what this run says.
    ASSERT_TRUE(program->waitForOutput("(VKDDataSynchronization)", demoStartLimit))
        << program->output();
    stop(*program, "Application will terminate.");
    const auto log = program->output();

    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::size_t synchronisation = 0, screenLine = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        if (line.find("The screen: open http://127.0.0.1:") != std::string::npos)
            screenLine = std::min(screenLine, i);
        for (const char* tag : {"(VKDResponseProcessor)", "(VKDCommunicationHandler)",
                                "(VKDSynchronizationStorageManager)", "(VKDBundling)"})
            EXPECT_EQ(line.find(tag), std::string::npos) << line;
        synchronisation += line.find("(VKDDataSynchronization)") != std::string::npos;
    }
    EXPECT_EQ(synchronisation, 1u) << log;
    EXPECT_NE(log.find("Synchronization succeeded (full synchronization)."), std::string::npos)
        << log;
    EXPECT_LT(screenLine, 12u) << "the screen's address comes first:\n" << log;
    stop(*server);
}

// A line longer than the terminal's limit (a server's whole answer quoted in an error) shows its
// start and says how much more the log holds; shorter lines, and the lines around it, as they
// are; a cut never splits a character.
TEST(TerminalLines, ALongLineShowsItsStartAndTheRestStaysInTheLog) {
    const std::string head = "E:(Engine) Error during handling task for view with id: qx-1.";
    const std::string body = "Message: http failure: 422, " + std::string(400, 'x');
    const auto shown = terminalLines(head + "\n" + body + "\nlast");
    EXPECT_EQ(shown, head + "\n" + body.substr(0, terminalLineLimit) + " ... (" +
                         std::to_string(body.size() - terminalLineLimit) +
                         " more bytes in the log)\nlast");
    EXPECT_EQ(terminalLines(std::string(terminalLineLimit, 'y')),
              std::string(terminalLineLimit, 'y'));
    // Two-byte characters across the limit: the cut falls before the one it would split.
    const std::string wide = std::string(terminalLineLimit - 1, 'z') + "\u00e9\u00e9";
    EXPECT_EQ(terminalLines(wide).substr(0, terminalLineLimit),
              std::string(terminalLineLimit - 1, 'z') + " ");
    EXPECT_EQ(terminalLines(""), "");
}

// A terminal line is the entry's time of day and its message, which names its level and tag:
// no date, process or subsystem before it; an entry of another form names its level; further
// lines stay under the first.
TEST(TerminalLines, AnEntryShowsItsTimeOfDayAndItsMessage) {
    OSLogEntry entry{OSLogEntry::Source::osLog,
                     "com.veltra.demo",
                     "logs",
                     OSLogType::info,
                     "I:(Startup) Portal loaded: http://127.0.0.1:8917/kxweb/KXAuth",
                     std::chrono::system_clock::now()};
    const std::string time = OSLogTimeOfDay(entry.date);
    ASSERT_EQ(time.size(), 12u) << time;
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[8], '.');
    EXPECT_EQ(terminalLine(entry), time + " " + entry.message + "\n");
    entry.type = OSLogType::error;
    entry.message = "The reader is gone\n  since 10:00\n\n";
    EXPECT_EQ(terminalLine(entry), time + " error: The reader is gone\n      since 10:00\n");
}

// Answers the alert in front that asks `question` with its button `answer`.
void answerTheAlert(const ScreenDriver& screen, const char* question, const char* answer) {
    ASSERT_EQ(screen.wait({{"text", question}}).status, 200)
        << screen.command({{"action", "tree"}}).body;
    // Tapped once it has come to rest.
    const auto start = std::chrono::steady_clock::now();
    while (screen.tapText(answer).status != 200)
        ASSERT_LT(std::chrono::steady_clock::now() - start, 20s) << "no " << answer;
    ASSERT_EQ(screen.wait({{"text", question}, {"gone", true}}).status, 200);
}

// A normal run alarms nobody: a first start on the portal, its pages opened and left again, and
// the next start, show no error or warning on the terminal.
TEST_F(ProgramTerminalBrowserTest, ANormalRunShowsNoErrorOrWarning) {
    auto server = startServer();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto onThePortal = programOnThePortal();
        ASSERT_TRUE(onThePortal.page);
        auto& program = onThePortal.program;
        const auto& screen = onThePortal.screen;
        // The device page and back, twice.
        for (int visit = 0; visit < 2; ++visit) {
            const auto loads = program->occurrences("Portal loaded: ");
            ASSERT_EQ(screen->command(tapOnPageButton(*onThePortal.page, 16)).status, 200);
            ASSERT_TRUE(program->waitForOutput("Portal loaded: ", 30s, loads + 1))
                << program->output();
            // The device page's "Portal" link, top right.
            const auto link = waitForPatch(*screen, 0x3d4a7a);
            ASSERT_TRUE(link) << "no link back to the portal";
            ASSERT_EQ(screen->tap({{"x", link->x}, {"y", link->y}}).status, 200);
            ASSERT_TRUE(program->waitForOutput("Portal loaded: ", 30s, loads + 2))
                << program->output();
        }
        // The portal's "Log off", answered Cancel: the portal stays, its page unharmed.
        ASSERT_EQ(screen->command(tapOnPageButton(*onThePortal.page, 304)).status, 200);
        ASSERT_NO_FATAL_FAILURE(
            answerTheAlert(*screen, "Are you sure you want to log off?", "Cancel"));
        ASSERT_TRUE(program->waitForOutput("Portal log-off: ", 30s)) << program->output();
        stop(*program, "Application will terminate.");
        const auto declared = run == 0 ? firstStartWarning : std::vector<std::string>{};
        EXPECT_EQ(alarms(program->output(), declared), std::vector<std::string>{})
            << program->output();
    }
    stop(*server);
}

// The native layout's roads alarm nobody either: a case with a tab the engine draws on the web,
// its review's form refused by the server's checks and discarded, a created case's form
// discarded, the log-off question answered Cancel, then Log off; offline, the stored order and
// the More menu's pages.
TEST_F(ProgramTerminalBrowserTest, TheNativeLayoutsRoadsShowNoErrorOrWarning) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    struct Road {
        const char* name;
        bool offline;
    };
    for (const auto& road : {Road{"online", false}, Road{"offline", true}}) {
        SCOPED_TRACE(road.name);
        const std::pair<std::string, std::string> offlineMode{
            R"("offline": { "clientStore")", R"("offline": { "enabled": true, "clientStore")"};
        if (road.offline) {
            ASSERT_NO_FATAL_FAILURE(editConfiguration({offlineMode}));
        }
        auto program = startProgram({"--clear-app-data"});
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        const auto tree = [&] { return screen->command({{"action", "tree"}}).body; };
        ASSERT_EQ(screen->wait({{"text", "Claim nine"}}).status, 200) << program->output();
        if (!road.offline) {
            ASSERT_EQ(screen->tapText("Claim nine").status, 200);
            ASSERT_EQ(screen->wait({{"text", "Summary"}}).status, 200) << program->output();
            ASSERT_EQ(screen->tapText("History").status, 200);
            ASSERT_EQ(screen->tapText("Go").status, 200);
            ASSERT_EQ(screen->wait({{"text", "Submit"}}).status, 200) << tree();
            ASSERT_EQ(screen->tapText("Submit").status, 200);
            ASSERT_EQ(screen->wait({{"text", "Fix the form"}}).status, 200) << tree();
            ASSERT_EQ(screen->tap({{"id", "vka_drawer_close_button"}}).status, 200);
            ASSERT_NO_FATAL_FAILURE(answerTheAlert(*screen, "Unsaved changes", "Discard"));
            // The drawer slides away over the tab bar: a tap before it has gone lands on it.
            ASSERT_EQ(screen->wait({{"id", "vka_drawer_close_button"}, {"gone", true}}).status, 200)
                << tree();
            // A created case's form discarded: the server deletes its draft.
            ASSERT_EQ(screen->tapText("Create").status, 200);
            ASSERT_EQ(screen->wait({{"text", "Order"}}).status, 200) << tree();
            ASSERT_EQ(screen->tapText("Order").status, 200);
            // The drawer comes as the case is created; a form closed before it has loaded
            // asks nothing.
            ASSERT_EQ(screen->wait({{"text", "New Order (O-1001) - Review"}}).status, 200)
                << tree();
            ASSERT_EQ(screen->tap({{"id", "vka_drawer_close_button"}}).status, 200);
            ASSERT_NO_FATAL_FAILURE(answerTheAlert(*screen, "Unsaved changes", "Discard"));
            EXPECT_TRUE(program->waitForOutput("Case [O-1001] draft deleted successfully.", 30s))
                << program->output();
            ASSERT_EQ(screen->wait({{"id", "vka_drawer_close_button"}, {"gone", true}}).status, 200)
                << tree();
        } else {
            ASSERT_EQ(screen->tapText("Work").status, 200);
            ASSERT_EQ(screen->wait({{"text", "Order O-1"}}).status, 200) << tree();
            ASSERT_EQ(screen->tapText("Order O-1").status, 200);
            ASSERT_EQ(screen->wait({{"text", "Summary"}}).status, 200) << tree();
            for (const auto& [page, row] :
                 {std::pair{"Reports", "Claims opened"}, std::pair{"Team", "Grace Hopper"},
                  std::pair{"Settings", "Notifications"}}) {
                ASSERT_EQ(screen->tapText("More").status, 200);
                ASSERT_EQ(screen->wait({{"text", page}}).status, 200) << tree();
                ASSERT_EQ(screen->tapText(page).status, 200);
                ASSERT_EQ(screen->wait({{"text", row}}).status, 200) << page << "\n" << tree();
                ASSERT_EQ(screen->tapText("Home").status, 200);
            }
        }
        ASSERT_EQ(screen->tapText("Log off").status, 200);
        ASSERT_NO_FATAL_FAILURE(
            answerTheAlert(*screen, "Are you sure you want to log off?", "Cancel"));
        // And answered "Log off": the store closes as the session ends. A person's second tap,
        // after reading and answering the question, is no double tap.
        std::this_thread::sleep_for(personsPause);
        ASSERT_EQ(screen->tapText("Log off").status, 200);
        ASSERT_NO_FATAL_FAILURE(
            answerTheAlert(*screen, "Are you sure you want to log off?", "Log off"));
        EXPECT_TRUE(program->waitForOutput("Root state app -> ", 30s)) << program->output();
        stop(*program, "Application will terminate.");
        EXPECT_EQ(alarms(program->output(), firstStartWarning), std::vector<std::string>{})
            << program->output();
    }
    stop(*server);
}

}  // namespace

namespace {

// The first start with the native tab bar after a run signed in with OAuth, as `scripts/run
// --oauth` then `scripts/run --tab-bar` take them (the same port, the server's state kept): the
// stored session is set aside, the store opens afresh, and nobody is alarmed either.
TEST_F(ProgramTerminalBrowserTest, TheFirstTabBarStartAfterAnOAuthRunShowsNoErrorOrWarning) {
    const auto state = (folder() / "server-state.json").string();
    std::string port;
    {
        auto server = startServer({"--state", state});
        const auto origin = originOf(*server);
        port = origin.substr(origin.rfind(':') + 1);
        ASSERT_NO_FATAL_FAILURE(useOAuth());
        auto program = startProgram({}, {{"VELTRA_SIGN_IN", "qx-demo:qx-demo-password"}});
        ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", demoStartLimit))
            << program->output();
        stop(*program, "Application will terminate.");
        stop(*server);
    }
    auto server = startServer({"--tab-bar", "--port", port, "--state", state});
    auto program = startProgram();
    ASSERT_TRUE(program->waitForOutput("Home tab: Signed in.", demoStartLimit))
        << program->output();
    ASSERT_TRUE(program->waitForOutput("(VKDDataSynchronization)", demoStartLimit))
        << program->output();
    stop(*program, "Application will terminate.");
    // The other user's data is removed, a first start's warning; the portal's own page, which
    // the server gives and no store keeps, is no missing resource.
    EXPECT_EQ(alarms(program->output(), firstStartWarning), std::vector<std::string>{})
        << program->output();
    stop(*server);
}

}  // namespace
