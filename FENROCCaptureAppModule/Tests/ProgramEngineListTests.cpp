// The native layout's Home tab as a person sees it: the engine's list of cases, a tapped row
// opening its case, with the real `veltra` program against the real demo server.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "Platform/UIKit/UIImage.h"
#include "TestSupport/ScreenDriver.h"

namespace {

class ProgramEngineListTest : public ::testing::Test, protected DemoRun {
  protected:
    // The paths of the requests the demo server recorded.
    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> paths;
        std::istringstream lines(readFile(record()));
        for (std::string line; std::getline(lines, line);)
            paths.emplace_back(boost::json::parse(line).as_object().at("path").as_string());
        return paths;
    }
};

TEST_F(ProgramEngineListTest, HomeListsTheCasesAndATappedRowOpensItsCase) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    // A row per case of the data view, in its order.
    for (const char* text : {"Claim nine", "Roof repair", "Water damage"})
        ASSERT_EQ(screen->wait({{"text", text}}).status, 200)
            << text << "\n"
            << screen->command({{"action", "tree"}}).body;
    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    const auto picture =
        UIImage::imageWithData(std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->size().width, 0);
    if (const char* keep = std::getenv("VELTRA_KEEP_SHOT"))
        std::ofstream(keep, std::ios::binary) << shot.body;

    ASSERT_EQ(screen->tapText("Claim nine").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Summary"}}).status, 200) << program->output();
    for (const char* text : {"Details", "History", "Notes"})
        EXPECT_EQ(screen->wait({{"text", text}}).status, 200) << text;
    stop(*program, "Application will terminate.");
    stop(*server);

    const auto paths = requestedPaths();
    const std::string api = "/kxweb/KXAuth/app/DemoApp/api/application/v2/";
    const auto count = [&](const std::string& path) {
        return std::count(paths.begin(), paths.end(), api + path);
    };
    EXPECT_GE(count("data_views/D_qyHomeCases"), 1);
    EXPECT_EQ(count("cases/ORG-APP-WORK Q-9/views/qyDetails"), 1);
}

// Every screen the native layout offers opens as itself: each case of Home to its own name, the
// claim's History tab to the case's history page (its own browser session) within the tab, the
// More menu's Team to its list. None shows an error or the app's restart screen.
TEST_F(ProgramEngineListTest, EveryCaseOfHomeItsHistoryTabAndTheTeamPageOpen) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto noError = [&](const char* where) {
        for (const char* text : {"Internal error", "Insufficient permissions", "Try again"})
            EXPECT_EQ(screen->wait({{"text", text}, {"gone", true}}, 1).status, 200)
                << where << ": " << text << "\n"
                << screen->command({{"action", "tree"}}).body;
    };
    for (const char* name : {"Roof repair", "Water damage", "Claim nine"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(screen->wait({{"text", name}}).status, 200) << program->output();
        ASSERT_EQ(screen->tapText(name).status, 200);
        ASSERT_EQ(screen->wait({{"text", "Summary"}}).status, 200) << program->output();
        ASSERT_EQ(screen->wait({{"text", "History"}}).status, 200);
        noError(name);
        if (std::string(name) != "Claim nine") {
            ASSERT_EQ(screen->command({{"action", "back"}}).status, 200);
            ASSERT_EQ(screen->wait({{"text", "Summary"}, {"gone", true}}).status, 200);
        }
    }
    ASSERT_EQ(screen->tapText("History").status, 200);
    // The history's heading (#1b2654) in the tab.
    EXPECT_TRUE(waitForPatch(*screen, 0x1b2654, std::chrono::seconds(30)))
        << screen->command({{"action", "tree"}}).body;
    noError("History");
    ASSERT_EQ(screen->command({{"action", "back"}}).status, 200);
    ASSERT_EQ(screen->tapText("More").status, 200);
    ASSERT_EQ(screen->tapText("Team").status, 200);
    EXPECT_EQ(screen->wait({{"text", "Grace Hopper"}}).status, 200)
        << screen->command({{"action", "tree"}}).body;
    noError("Team");
    stop(*program, "Application will terminate.");
    stop(*server);
    const auto log = program->output();
    EXPECT_EQ(log.find("appNeedsRestart"), std::string::npos) << log;
    // The page's session first, then the page.
    const auto paths = requestedPaths();
    const auto session = std::find(paths.begin(), paths.end(), "/kxweb/KXAuth/app/DemoApp/mobile");
    const auto history = std::find_if(paths.begin(), paths.end(), [](const std::string& path) {
        return path.starts_with("/kxweb/KXAuth/app/DemoApp/case/");
    });
    EXPECT_LT(session, history);
    EXPECT_NE(history, paths.end()) << [&] {
        std::string pages;
        for (const auto& path : paths)
            pages += path.find("/api/") == std::string::npos ? path + "\n" : "";
        return pages;
    }();
}

// A server that refuses the application's browser session (403 session_expired for the History
// tab's session) fails that tab's load within the tab: its error and "Try again" show there, the
// case's other tabs and the app's tabs go on, the cause is in the log, and once the server grants
// the session again "Try again" shows the history.
TEST_F(ProgramEngineListTest, ARefusedSessionOfTheHistoryTabShowsItsErrorInTheTabAlone) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    ASSERT_EQ(postToSwitch(*server, "/kxweb/portal/scenario", "refuse-app-session"), 200);
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Claim nine"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Claim nine").status, 200);
    ASSERT_EQ(screen->wait({{"text", "History"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("History").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Try again"}}).status, 200)
        << screen->command({{"action", "tree"}}).body << program->output();
    // Not the app's restart screen over everything.
    for (const char* text : {"Insufficient permissions", "Mobile access disabled"})
        EXPECT_EQ(screen->wait({{"text", text}, {"gone", true}}, 1).status, 200)
            << text << "\n"
            << screen->command({{"action", "tree"}}).body;
    // The case's other tabs and the app's tabs still answer.
    ASSERT_EQ(screen->tapText("Details").status, 200);
    EXPECT_EQ(screen->wait({{"text", "Summary"}}).status, 200)
        << screen->command({{"action", "tree"}}).body;
    ASSERT_EQ(screen->tapText("History").status, 200);
    ASSERT_EQ(postToSwitch(*server, "/kxweb/portal/scenario", "grant-app-session"), 200);
    ASSERT_EQ(screen->tapText("Try again").status, 200);
    // The history's heading (#1b2654) in the tab.
    EXPECT_TRUE(waitForPatch(*screen, 0x1b2654, std::chrono::seconds(30)))
        << screen->command({{"action", "tree"}}).body;
    stop(*program, "Application will terminate.");
    stop(*server);
    const auto log = program->output();
    EXPECT_EQ(log.find("appNeedsRestart"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed establishing browser session"), std::string::npos) << log;
}

// The case's navigation bar as a person uses it: the tree lists its buttons with their frames, a
// finger tapped on the leading arrow takes the case away and Home's list shows again. Before that,
// a tap on the status bar scrolls the case to its top, under the bars that collapse in the tab bar.
TEST_F(ProgramEngineListTest, TheCasesBackArrowTakesAFingersTapAndHomesListShowsAgain) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Claim nine"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Claim nine").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Summary"}}).status, 200) << program->output();
    // The status bar over the case: the case scrolls to its top under its collapsing bars.
    const auto statusBar = screen->tap({{"x", 100}, {"y", 10}});
    ASSERT_EQ(statusBar.status, 200) << statusBar.body;
    EXPECT_NE(statusBar.body.find("\"scrolledToTop\":true"), std::string::npos) << statusBar.body;

    const auto tree = screen->command({{"action", "tree"}});
    const boost::json::value views = tree.json();
    // The arrow is the bar's leading button: the platform's back button, or the engine's back
    // action in its place.
    const boost::json::object* back = nullptr;
    for (const auto& view : views.at("views").as_array()) {
        const auto& entry = view.as_object();
        if (entry.at("kind") != "UIBarButtonItem")
            continue;
        const auto x = [](const boost::json::object& item) {
            return item.at("frame").as_array()[0].to_number<double>();
        };
        if (!back || entry.contains("back") || (!back->contains("back") && x(entry) < x(*back)))
            back = &entry;
    }
    ASSERT_TRUE(back) << tree.body;
    EXPECT_EQ(back->at("enabled"), true);
    const auto& frame = back->at("frame").as_array();
    const double x = frame[0].to_number<double>() + frame[2].to_number<double>() / 2;
    const double y = frame[1].to_number<double>() + frame[3].to_number<double>() / 2;
    const auto tapped = screen->tap({{"x", x}, {"y", y}});
    ASSERT_EQ(tapped.status, 200) << tapped.body;
    EXPECT_EQ(screen->wait({{"text", "Summary"}, {"gone", true}}).status, 200) << program->output();
    EXPECT_EQ(screen->wait({{"text", "Roof repair"}}).status, 200) << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

// The claim's to-do names the fix's own case S-3 by a link: a finger on it opens S-3 as S-3
// answers, with its own name and its fix's "Go", which opens the fix's form in the drawer.
TEST_F(ProgramEngineListTest, TheFixsLinkOnTheClaimOpensItsChildCaseWhoseGoOpensTheFixsForm) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Claim nine"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Claim nine").status, 200);
    ASSERT_EQ(screen->wait({{"link", "S-3"}}).status, 200) << program->output();
    const auto tapped = screen->tap({{"link", "S-3"}});
    ASSERT_EQ(tapped.status, 200) << tapped.body;
    // Its name and its one assignment, where the claim has two.
    for (const char* text : {"Hinge fix", "Assignments (1)", "Fix", "Go"})
        ASSERT_EQ(screen->wait({{"text", text}}).status, 200) << text << "\n" << program->output();
    // The fix's own "Go": the claim's review would open a form of another kind.
    ASSERT_EQ(screen->tapText("Go").status, 200);
    for (const char* text : {"What was fixed *", "Hinge replaced"})
        EXPECT_EQ(screen->wait({{"text", text}}).status, 200) << text << "\n" << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);

    const auto paths = requestedPaths();
    const std::string api = "/kxweb/KXAuth/app/DemoApp/api/application/v2/";
    const auto count = [&](const std::string& path) {
        return std::count(paths.begin(), paths.end(), api + path);
    };
    EXPECT_EQ(count("cases/QX-APP-WORK-SUB S-3/views/qyDetails"), 1);
    EXPECT_GE(count("assignments/ASSIGN-WORKBASKET QX-APP-WORK-SUB S-3!FIX"), 1);
}

}  // namespace
