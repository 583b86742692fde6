// The real `veltra` against the demo server: the screen's pictures follow the window at once
// after a web sheet closed, however long a page may take to give its own picture.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "Platform/UIKit/UIImage.h"

namespace {

using namespace std::chrono_literals;

class ProgramPictureBrowserTest : public ::testing::Test, protected DemoRun {};

// The device page again, the help page gone from it.
bool leftTheHelpPage(const std::string& png) {
    return !patchOf(png, DemoRun::helpHeader) && patchOf(png, DemoRun::helpButton);
}

// The lines of the program's output that say the screen drew without the picture of a page at
// `path`, because that page gave none in time.
std::size_t picturesLateFor(const ProgramProcess& program, const std::string& path) {
    std::istringstream lines(program.output());
    std::size_t late = 0;
    for (std::string line; std::getline(lines, line);)
        late += line.find("A page gave no picture in time") != std::string::npos &&
                line.find(path) != std::string::npos;
    return late;
}

// The in-app browser over the device page, closed by its "Done": the next pictures show the
// device page at once. A picture waiting for the closed browser's page would wait for as long as
// a page may take (two minutes here, past this test's wait).
TEST_F(ProgramPictureBrowserTest, ThePictureAfterTheBrowserClosedShowsThePageUnderIt) {
    auto server = startServer();
    auto run = programOnThePortal({{"VELTRA_PAGE_PICTURE_LIMIT", "120"}});
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    ASSERT_EQ(screen->command(tapOnPageButton(*run.page, 16)).status, 200);
    ASSERT_TRUE(program->waitForOutput("/kxweb/KXAuth/device", 30s)) << program->output();

    // Twice: the browser's first and a later page.
    for (int round = 0; round < 2; ++round) {
        ASSERT_NO_FATAL_FAILURE(openTheHelpPage(*screen, *program));
        ASSERT_EQ(screen->tapText("Done").status, 200);
        ASSERT_TRUE(waitForPicture(*screen, leftTheHelpPage))
            << "the help page stays in the picture";
    }
    EXPECT_EQ(program->occurrences("A page gave no picture in time"), 0u) << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

// Holds the browser's pictures of the pages at `path` back (as a page too busy to paint holds
// them) until one was asked for and held, then closes the sheet that shows it by `close`: the
// screen's pictures come to show `closed` at once, not once the picture's time for pages ran out
// (three seconds in these tests).
void closeWhileItsPictureIsHeld(ProgramProcess& program, const ScreenDriver& screen,
                                const std::string& path,
                                const std::function<ScreenDriver::Answer()>& close,
                                const std::function<bool(const std::string& png)>& closed) {
    // The control acts on the screen, which asks the page for its picture again while a page
    // looks at the screen.
    ASSERT_NO_FATAL_FAILURE(DemoRun::lookAtTheScreen(screen));
    ASSERT_EQ(screen.control({{"name", "pagePictures"}, {"on", false}, {"path", path}}).status,
              200);
    // The line's start: the terminal shortens a line as long as a sign-in page's address.
    ASSERT_TRUE(program.waitForOutput("The browser's snapshot of ", 30s)) << program.output();
    ASSERT_EQ(picturesLateFor(program, path), 0u)
        << "the picture's time ran out before the sheet closed: " << program.output();
    ASSERT_EQ(close().status, 200) << program.output();
    EXPECT_TRUE(DemoRun::waitForPicture(screen, closed)) << "the closed sheet stays in the picture";
    EXPECT_EQ(picturesLateFor(program, path), 0u) << program.output();
    ASSERT_EQ(screen.control({{"name", "pagePictures"}, {"on", true}}).status, 200);
}

// The browser is asked for the help page's picture, and the in-app browser closes by its "Done"
// before the answer comes (the browser never answers for a page it closed): the screen's next
// picture shows the device page at once.
TEST_F(ProgramPictureBrowserTest, APictureAskedOfTheInAppBrowserAsItClosesWaitsForItNoLonger) {
    auto server = startServer();
    auto run = programOnThePortal({{"VELTRA_PAGE_PICTURE_LIMIT", "3"}});
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    ASSERT_EQ(screen->command(tapOnPageButton(*run.page, 16)).status, 200);
    ASSERT_TRUE(program->waitForOutput("/kxweb/KXAuth/device", 30s)) << program->output();
    ASSERT_NO_FATAL_FAILURE(openTheHelpPage(*screen, *program));
    ASSERT_NO_FATAL_FAILURE(closeWhileItsPictureIsHeld(
        *program, *screen, "/kxweb/KXAuth/help", [&] { return screen->tapText("Done"); },
        leftTheHelpPage));
    stop(*program, "Application will terminate.");
    stop(*server);
}

// The same for the sign-in sheet, which goes when Return sends its form.
TEST_F(ProgramPictureBrowserTest, APictureAskedOfTheSignInSheetAsReturnSignsInWaitsForItNoLonger) {
    auto server = startServer();
    useOAuth();
    auto program = startProgram({}, {{"VELTRA_PAGE_PICTURE_LIMIT", "3"}});
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Get started"}}, 30).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Get started").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Sign in"}}, 30).status, 200) << program->output();
    constexpr std::uint32_t signInButton = 0x0b5cab;
    ASSERT_TRUE(waitForPatch(*screen, signInButton)) << "no login page in the sheet";
    ASSERT_EQ(screen->tap({{"id", "veltra_web_authentication_page"}}).status, 200);
    EXPECT_EQ(screen->key("tab").status, 200);
    EXPECT_EQ(screen->type("qx-demo").status, 200);
    EXPECT_EQ(screen->key("tab").status, 200);
    EXPECT_EQ(screen->type("qx-demo-password").status, 200);
    ASSERT_NO_FATAL_FAILURE(closeWhileItsPictureIsHeld(
        *program, *screen, "/kxweb/KXRestService/oauth2/v1/authorize",
        [&] { return screen->key("return"); },
        [&](const std::string& png) { return !patchOf(png, signInButton); }));
    ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", demoStartLimit))
        << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A page in the window that gives no picture (too busy to paint) never holds the window's own
// changes back: the device page's pictures held, a tap on its native search field brings the
// keyboard into the next pictures at once, not once the time for the page's picture ran out
// (two minutes here, past this test's wait).
TEST_F(ProgramPictureBrowserTest, APageThatGivesNoPictureHoldsTheWindowsChangesNotBack) {
    auto server = startServer();
    auto run = programOnThePortal({{"VELTRA_PAGE_PICTURE_LIMIT", "120"}});
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    ASSERT_EQ(screen->command(tapOnPageButton(*run.page, 16)).status, 200);
    ASSERT_TRUE(program->waitForOutput("/kxweb/KXAuth/device", 30s)) << program->output();
    ASSERT_EQ(screen->command(tapOnPageButton(*run.page, 232)).status, 200);
    ASSERT_EQ(screen->wait({{"text", "Search..."}}, 30).status, 200) << program->output();
    ASSERT_NO_FATAL_FAILURE(lookAtTheScreen(*screen));
    ASSERT_EQ(
        screen->control({{"name", "pagePictures"}, {"on", false}, {"path", "/kxweb/KXAuth/device"}})
            .status,
        200);
    ASSERT_TRUE(program->waitForOutput(" is held back.", 30s)) << program->output();
    ASSERT_EQ(screen->tapText("Search...").status, 200);
    // The keyboard's grey tray along the bottom.
    EXPECT_TRUE(waitForPicture(*screen, [](const std::string& png) {
        const auto image =
            UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
        if (!image || !image->bitmap())
            return false;
        const auto& pixel = image->bitmap()->at(390, 1600);
        return pixel.red == 0xd1 && pixel.green == 0xd4 && pixel.blue == 0xd9;
    })) << "the keyboard waits for the page's picture";
    EXPECT_EQ(picturesLateFor(*program, "/kxweb/KXAuth/device"), 0u) << program->output();
    ASSERT_EQ(screen->control({{"name", "pagePictures"}, {"on", true}}).status, 200);
    stop(*program, "Application will terminate.");
    stop(*server);
}

// Under a tab bar, the Home tab's page (a window its hidden portal opened, before the Cases
// tab's) gives its pictures from its load on: each picture after it shows the page, none of them
// drawn without it because it gave none in time. A page may take 30 s here: on two loaded cores a
// picture took over the program's 5 s, while one that never comes still fails the test.
TEST_F(ProgramPictureBrowserTest, TheHomeTabsPageGivesItsPicturesFromItsLoadOn) {
    constexpr std::uint32_t homeHeader = 0x1b2654;
    auto server = startServer({"--tab-bar"});
    auto program = startProgram({}, {{"VELTRA_PAGE_PICTURE_LIMIT", "30"}});
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(program->waitForOutput("(VKTWebViewComponent<qxHome>) Finished navigation.",
                                       demoStartLimit))
        << program->output();
    for (int picture = 0; picture < 4; ++picture) {
        const auto shot = screen->command({{"action", "shot"}});
        ASSERT_EQ(shot.status, 200);
        EXPECT_TRUE(patchOf(shot.body, homeHeader)) << "picture " << picture << " has no Home page";
    }
    EXPECT_EQ(picturesLateFor(*program, "/home.html"), 0u) << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

}  // namespace
