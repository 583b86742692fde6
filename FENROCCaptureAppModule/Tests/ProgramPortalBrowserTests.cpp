// The server's web portal in the program: its error view, its return after its browser died, the
// ways back from the screens it leads to, and the native list it opens.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"
#include "Platform/UIKit/UIImage.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/WebViewDriver.h"

namespace program_browser {
namespace {

// The error view that takes the place of a page that failed covers it: none of the portal's
// header shows through it, and nothing of the page is under its icon or button.
TEST_F(ProgramBrowserTest, TheErrorViewCoversThePageItReplaces) {
    auto server = startServer();
    auto run = startOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    const auto& page = run.page;
    // The portal's header along the page's top.
    const auto headerPoints = [&] {
        std::vector<CGPoint> points;
        for (double x = page->origin.x + 8; x < page->origin.x + page->size.width - 8; x += 24)
            points.push_back({x, page->origin.y + 8});
        return points;
    }();
    const auto headerShows = [&] {
        const auto png = screen->command({{"action", "shot"}}).body;
        const auto picture =
            UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
        EXPECT_TRUE(picture);
        return picture && std::any_of(headerPoints.begin(), headerPoints.end(), [&](CGPoint point) {
                   return headerColourAt(*picture, point);
               });
    };
    ASSERT_TRUE(headerShows());

    ASSERT_EQ(postToSwitch(*server, "/kxweb/portal/scenario", "fail"), 200);
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 16)).status, 200);
    // The screen names the server.
    const auto noConnection = "No available connection to " +
                              originOf(*server).substr(std::string("http://").size()) + ".";
    ASSERT_EQ(screen->wait({{"text", noConnection}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body << program->output();
    ASSERT_EQ(screen->wait({{"text", "Try again"}}, 10).status, 200);
    EXPECT_FALSE(headerShows()) << "the page shows through the error view";
    // Its button answers: the portal is back.
    ASSERT_EQ(postToSwitch(*server, "/kxweb/portal/scenario", "plain"), 200);
    ASSERT_EQ(screen->tapText("Try again").status, 200);
    EXPECT_EQ(gone(*screen, {{"text", noConnection}}), 200);
    stop(*program, "Application will terminate.");
    stop(*server);
}

// The browser that shows the portal dies (killed, as a crash would end it): the portal comes back
// by itself, in a browser the program starts in its place, and the dead one's profile goes.
TEST_F(ProgramBrowserTest, ThePortalComesBackWhenItsBrowserDies) {
    auto server = startServer();
    auto run = startOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    // The browser of served pages: its requests go to the program's page proxy.
    const auto served = browserProcessesOf(program->pid(), "--proxy-server=http://127.0.0.1:");
    ASSERT_EQ(served.size(), 1u);
    const std::string commandLine = readFile("/proc/" + std::to_string(served[0]) + "/cmdline");
    const std::string flag = "--user-data-dir=";
    ASSERT_NE(commandLine.find(flag), std::string::npos);
    const std::filesystem::path profile = commandLine.substr(
        commandLine.find(flag) + flag.size(),
        commandLine.find('\0', commandLine.find(flag)) - commandLine.find(flag) - flag.size());
    ASSERT_TRUE(std::filesystem::exists(profile)) << profile;

    // The first load logs its store once or twice (at its load, and again when the first
    // synchronisation ends), so what comes back is counted from the browser's end on.
    ASSERT_EQ(::kill(served[0], SIGKILL), 0);
    ASSERT_TRUE(program->waitForOutput("Web content process was terminated", startLimit))
        << program->output();
    const auto loads = program->occurrences("Portal loaded: ");
    const auto stores = program->occurrences("Portal store: ");
    // The portal's own script logs its store on each load: the page and its scripts are back.
    EXPECT_TRUE(program->waitForOutput("Portal loaded: ", startLimit, loads + 1))
        << program->output();
    EXPECT_TRUE(program->waitForOutput("Portal store: ", startLimit, stores + 1))
        << program->output();
    const auto browsers = [&] {
        return browserProcessesOf(program->pid(), "--proxy-server=http://127.0.0.1:");
    };
    EXPECT_TRUE(waitUntil([&] { return browsers().size() == 1 && browsers()[0] != served[0]; },
                          startLimit,
                          [&] { return std::to_string(browsers().size()) + " served browsers"; }));
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(profile); }, startLimit,
                          [&] { return profile.string() + " is still there"; }));
    stop(*program, "Application will terminate.");
    stop(*server);
}

// The browser that holds the portal dies once, or twice within a second (its successor killed as
// soon as it shows), on either road: the portal comes back signed in, its style sheet loaded, and
// on the served road through the page proxy still. Never the screen of an expired session.
TEST_F(ProgramBrowserTest, ThePortalComesBackSignedInAfterItsBrowserDiesOnceOrTwice) {
    struct Case {
        const char* name;
        bool served;  // else VELTRA_WEB_VIEW_PROXY=0: the portal lives in the plain browser
        int deaths;
    };
    for (const Case row : {Case{"served, once", true, 1}, Case{"served, twice", true, 2},
                           Case{"plain, once", false, 1}, Case{"plain, twice", false, 2}}) {
        SCOPED_TRACE(row.name);
        auto server = startServer();
        std::map<std::string, std::string> environment;
        if (!row.served)
            environment["VELTRA_WEB_VIEW_PROXY"] = "0";
        auto program = startProgram({}, environment);
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        const auto page = portalOnScreen(*program, *screen);
        ASSERT_TRUE(page);
        const std::string flag =
            row.served ? "--proxy-server=http://127.0.0.1:" : "--remote-debugging-pipe";
        const auto browsers = [&] { return browserProcessesOf(program->pid(), flag); };
        ASSERT_EQ(browsers().size(), 1u);
        // The portal's own script logs its store on each load.
        const auto loads = program->occurrences("Portal loaded: ");
        const auto stores = program->occurrences("Portal store: ");
        std::set<pid_t> killed;
        for (int death = 1; death <= row.deaths; ++death) {
            pid_t victim = -1;
            ASSERT_TRUE(waitUntil(
                [&] {
                    for (const pid_t pid : browsers()) {
                        if (!killed.contains(pid))
                            victim = pid;
                    }
                    return victim > 0;
                },
                death == 1 ? 1s : startLimit, [] { return std::string("no browser to kill"); }));
            ASSERT_EQ(::kill(victim, SIGKILL), 0);
            killed.insert(victim);
        }
        // The portal's page again, its scripts run, its header coloured by its style sheet.
        EXPECT_TRUE(program->waitForOutput("Portal loaded: ", startLimit, loads + 1))
            << program->output();
        EXPECT_TRUE(program->waitForOutput("Portal store: ", startLimit, stores + 1))
            << program->output();
        const auto headerShows = [&] {
            const auto png = screen->command({{"action", "shot"}}).body;
            const auto picture =
                UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
            return picture && headerColourAt(*picture, {page->origin.x + page->size.width / 2,
                                                        page->origin.y + 8});
        };
        EXPECT_TRUE(waitUntil(headerShows, startLimit, [] { return std::string("no header"); }));
        EXPECT_EQ(screen->command({{"action", "tree"}}).body.find("Session expired"),
                  std::string::npos);
        EXPECT_EQ(program->output().find("The browser session has expired"), std::string::npos);
        EXPECT_EQ(browsers().size(), 1u);
        for (const pid_t pid : browsers())
            EXPECT_FALSE(killed.contains(pid));
        if (row.served) {
            EXPECT_EQ(program->output().find("without the page proxy"), std::string::npos)
                << program->output();
        }
        stop(*program, "Application will terminate.");
        stop(*server);
    }
}

// The point a command's "x" and "y" name.
CGPoint pointOf(const boost::json::object& command) {
    return {command.at("x").to_number<double>(), command.at("y").to_number<double>()};
}

// A person in a browser on the screen's page leaves each screen the portal leads to by what that
// screen shows: the Customers list by its "Close", the device page by its "Portal" link (#3d4a7a)
// back to the portal; Escape with nothing being edited goes back too.
TEST_F(ProgramBrowserTest, EveryScreenThePortalLeadsToHasAWayBackThatAPersonClicks) {
    auto server = startServer();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto url = readFile(home() / "screen-url");
    ScreenPage browser(url.substr(0, url.find('\n')));
    ASSERT_TRUE(browser.loaded());
    const auto page = portalOnScreen(*program, *screen);
    ASSERT_TRUE(page);

    // The Customers list, presented over the portal.
    browser.clickWindow(pointOf(tapOnPageButton(*page, 88)));
    ASSERT_EQ(screen->wait({{"text", "qx item 0"}}, 30).status, 200) << browser.status();
    const auto close = screen->wait({{"id", "vka_list_close"}}, 10);
    ASSERT_EQ(close.status, 200) << screen->command({{"action", "tree"}}).body;
    browser.clickWindow(tapPointOf(close));
    EXPECT_EQ(gone(*screen, {{"text", "qx item 0"}}), 200) << browser.status();

    // The device page, and its link back: each page's load is logged.
    const auto loads = [&] { return program->occurrences("Portal loaded: "); };
    const auto lastLoad = [&] {
        const auto log = program->output();
        const auto at = log.rfind("Portal loaded: ");
        return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    };
    const auto before = loads();
    browser.clickWindow(pointOf(tapOnPageButton(*page, 16)));
    ASSERT_TRUE(program->waitForOutput("Portal loaded: ", 30s, before + 1)) << browser.status();
    EXPECT_NE(lastLoad().find("/kxweb/KXAuth/device"), std::string::npos) << lastLoad();
    const auto portal = browser.waitForSettled(0x3d, 0x4a, 0x7a);
    ASSERT_TRUE(portal) << "no link back in the picture";
    browser.click(*portal);
    ASSERT_TRUE(program->waitForOutput("Portal loaded: ", 30s, before + 2)) << browser.status();
    EXPECT_EQ(lastLoad().find("/device"), std::string::npos) << lastLoad();
    EXPECT_TRUE(browser.waitUntilGone(0x3d, 0x4a, 0x7a));

    // Once more to the device page; Escape on the picture takes the page back in its history.
    browser.clickWindow(pointOf(tapOnPageButton(*page, 16)));
    ASSERT_TRUE(program->waitForOutput("Portal loaded: ", 30s, before + 3)) << browser.status();
    ASSERT_TRUE(browser.waitForSettled(0x3d, 0x4a, 0x7a));
    browser.pressNamed("Escape");
    EXPECT_TRUE(browser.waitUntilGone(0x3d, 0x4a, 0x7a)) << browser.status();
    EXPECT_TRUE(browser.waitFor(0x1b, 0x26, 0x54)) << "no portal header";

    stop(*program, "Application will terminate.");
    stop(*server);
}

// The portal's "Customers" button opens the native list of a data page, downloaded once; a tapped
// row and a swiped row's button reach the page, which says them on its console; the list scrolls
// past its first page and its search bar narrows it.
TEST_F(ProgramBrowserTest, ThePortalOpensTheNativeCustomersListAndHearsATappedRow) {
    auto server = startServer();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto page = portalOnScreen(*program, *screen);
    ASSERT_TRUE(page);
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 88)).status, 200);
    ASSERT_EQ(screen->wait({{"text", "qx item 0"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body;
    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    const std::vector<std::uint8_t> png(shot.body.begin(), shot.body.end());
    TestPictures::write("customers-list.png", png);
    EXPECT_TRUE(UIImage::imageWithData(png));
    // A finger pressing a row shows it pressed, in the platform's grey, until it lifts.
    const auto pressedRow = screen->wait({{"text", "qx item 1"}});
    ASSERT_EQ(pressedRow.status, 200);
    const CGPoint press = middleOf(pressedRow);
    const auto greyAtTheRowsEnd = [&] {
        const auto picture = screen->command({{"action", "shot"}});
        const auto image = UIImage::imageWithData(
            std::vector<std::uint8_t>(picture.body.begin(), picture.body.end()));
        if (!image)
            return false;
        // The demo device's scale: 390 points are 780 pixels.
        const auto& pixel = image->bitmap()->at(std::size_t(385 * 2), std::size_t(press.y * 2));
        return pixel.red == 0xd1 && pixel.green == 0xd1 && pixel.blue == 0xd6;
    };
    EXPECT_FALSE(greyAtTheRowsEnd());
    const auto touch = [&](const char* phase) {
        return screen
            ->command({{"action", "touch"}, {"phase", phase}, {"x", press.x}, {"y", press.y}})
            .status;
    };
    ASSERT_EQ(touch("began"), 200);
    EXPECT_TRUE(greyAtTheRowsEnd()) << "the pressed row shows no highlight";
    ASSERT_EQ(touch("ended"), 200);
    EXPECT_FALSE(greyAtTheRowsEnd()) << "the row stays highlighted after the finger lifted";
    ASSERT_TRUE(program->waitForOutput("Customer chosen: qx item 1", 30s)) << program->output();
    ASSERT_EQ(screen->tapText("qx item 2").status, 200);
    const std::string chosen = "qx item 2 {\"qxOpen\":\"customer\"}";
    ASSERT_TRUE(program->waitForOutput("Customer chosen: " + chosen, 30s)) << program->output();

    // A row swiped to the left slides aside for "Mail", whose tap reaches the page with its own
    // userInfo.
    const auto unswiped = screen->wait({{"text", "qx item 3"}});
    ASSERT_EQ(unswiped.status, 200);
    ASSERT_EQ(screen->command({{"action", "swipe"}, {"text", "qx item 3"}, {"dx", -150}, {"dy", 0}})
                  .status,
              200);
    const auto swiped = screen->wait({{"text", "qx item 3"}});
    ASSERT_EQ(swiped.status, 200);
    EXPECT_LE(middleOf(swiped).x, middleOf(unswiped).x - 60)
        << "the row did not slide:\n"
        << screen->command({{"action", "tree"}}).body;
    ASSERT_EQ(screen->tapText("Mail").status, 200) << screen->command({{"action", "tree"}}).body;
    ASSERT_TRUE(program->waitForOutput("Customer chosen: qx item 3 {\"qxDo\":\"mail\"}", 30s))
        << program->output();
    // Scrolled far down, rows past the first page show.
    ASSERT_EQ(
        screen->command({{"action", "scroll"}, {"text", "qx item 4"}, {"dx", 0}, {"dy", 3000}})
            .status,
        200);
    const auto farthestRow = [&] {
        const std::string tree = screen->command({{"action", "tree"}}).body;
        int farthest = -1;
        const std::regex row("qx item ([0-9]+)");
        for (auto it = std::sregex_iterator(tree.begin(), tree.end(), row);
             it != std::sregex_iterator(); ++it)
            farthest = std::max(farthest, std::stoi((*it)[1].str()));
        return farthest;
    };
    EXPECT_GT(farthestRow(), 20) << screen->command({{"action", "tree"}}).body;
    // A finger dragging the rows up moves them further.
    const int beforeDrag = farthestRow();
    const auto shownRow = "qx item " + std::to_string(beforeDrag - 2);
    ASSERT_EQ(
        screen->command({{"action", "swipe"}, {"text", shownRow}, {"dx", 0}, {"dy", -300}}).status,
        200)
        << screen->command({{"action", "tree"}}).body;
    EXPECT_GT(farthestRow(), beforeDrag) << screen->command({{"action", "tree"}}).body;
    // The search bar under the title takes typed text, which narrows the rows.
    ASSERT_EQ(screen->tapText("Search Customers").status, 200)
        << screen->command({{"action", "tree"}}).body;
    ASSERT_EQ(screen->type("qx item 29").status, 200);
    ASSERT_EQ(screen->wait({{"text", "qx item 299"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body;
    // Pushed over the portal, outside a tab bar, the list has no collapsing bars: a tap on the
    // status bar leaves its rows where they are.
    const auto statusBar = screen->command({{"action", "tap"}, {"x", 195}, {"y", 20}});
    ASSERT_EQ(statusBar.status, 200);
    EXPECT_FALSE(statusBar.json().as_object().contains("scrolledToTop")) << statusBar.body;
    EXPECT_EQ(screen->wait({{"text", "qx item 299"}}).status, 200)
        << screen->command({{"action", "tree"}}).body;

    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/mobile/v1/list/source/datapage/qxCustomers"),
              1);
}

// The portal's "Customers" button, tapped on `page`, until the list shows `row`.
void openTheCustomersList(const ScreenDriver& screen, const CGRect& page, const char* row) {
    ASSERT_EQ(screen.command(tapOnPageButton(page, 88)).status, 200);
    ASSERT_EQ(screen.wait({{"text", row}}, 30).status, 200)
        << screen.command({{"action", "tree"}}).body;
}

// A Customers row swiped aside shows its "Mail" button as the demo's skin draws it: on its own
// blue, its icon and name in white.
TEST_F(ProgramBrowserTest, ASwipedCustomersRowShowsItsButtonInTheSkinsColours) {
    auto server = startServer();
    auto run = startOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    ASSERT_NO_FATAL_FAILURE(openTheCustomersList(*screen, *run.page, "qx item 3"));
    ASSERT_EQ(screen->command({{"action", "swipe"}, {"text", "qx item 3"}, {"dx", -150}, {"dy", 0}})
                  .status,
              200);
    const auto mail = screen->wait({{"text", "Mail"}});
    ASSERT_EQ(mail.status, 200) << screen->command({{"action", "tree"}}).body;
    const boost::json::value parsed = mail.json();
    const auto& at = parsed.at("frame").as_array();
    const CGRect frame = CGRect::make(at[0].to_number<double>(), at[1].to_number<double>(),
                                      at[2].to_number<double>(), at[3].to_number<double>());
    const auto shot = screen->command({{"action", "shot"}});
    const auto image =
        UIImage::imageWithData(std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_TRUE(image);
    TestPictures::write("customers-row-swiped.png",
                        std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    const auto& bitmap = *image->bitmap();
    std::size_t blue = 0, white = 0, all = 0;
    for (auto y = std::size_t(frame.origin.y * 2);
         y < std::size_t((frame.origin.y + frame.size.height) * 2); ++y) {
        for (auto x = std::size_t(frame.origin.x * 2);
             x < std::size_t((frame.origin.x + frame.size.width) * 2); ++x) {
            const auto& p = bitmap.at(x, y);
            ++all;
            blue += p.red == 0x15 && p.green == 0x65 && p.blue == 0xc0;
            white += p.red > 0xf0 && p.green > 0xf0 && p.blue > 0xf0;
        }
    }
    EXPECT_GT(blue, all / 2) << "the button is not on the skin's blue";
    EXPECT_GT(white, 100u) << "no icon and name drawn in white";
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A customer chosen in the native list shows on the portal, in a line of its own under the list
// once it closed: the page's answer is on the screen, not only on its console.
TEST_F(ProgramBrowserTest, ACustomerChosenInTheListShowsOnThePortal) {
    constexpr std::uint32_t chosenCustomer = 0x6a1b9a;
    auto server = startServer();
    auto run = startOnThePortal();
    ASSERT_TRUE(run.page);
    const auto& screen = *run.screen;
    ASSERT_NO_FATAL_FAILURE(openTheCustomersList(screen, *run.page, "qx item 2"));
    ASSERT_EQ(screen.tapText("qx item 2").status, 200);
    ASSERT_TRUE(run.program->waitForOutput("Customer chosen: qx item 2", 30s));
    ASSERT_EQ(screen.tapText("Close").status, 200) << screen.command({{"action", "tree"}}).body;
    ASSERT_EQ(gone(screen, {{"text", "qx item 2"}}), 200);
    const auto line = waitForPatch(screen, chosenCustomer, 30s);
    ASSERT_TRUE(line) << "the chosen customer is not on the portal";
    // Its name is written on it, in white.
    const auto shot = screen.command({{"action", "shot"}});
    const auto image =
        UIImage::imageWithData(std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_TRUE(image);
    std::size_t white = 0;
    for (auto y = std::size_t((line->y - 10) * 2); y < std::size_t((line->y + 10) * 2); ++y)
        for (auto x = std::size_t(16 * 2); x < std::size_t(374 * 2); ++x) {
            const auto& p = image->bitmap()->at(x, y);
            white += p.red > 0xf0 && p.green > 0xf0 && p.blue > 0xf0;
        }
    EXPECT_GT(white, 100u) << "the line has no text";
    stop(*run.program, "Application will terminate.");
    stop(*server);
}

// The portal's page, and the device page it opens, begin below the status bar, which lies over
// the strip above them rather than over the page's title and buttons.
TEST_F(ProgramBrowserTest, ThePortalsPagesBeginBelowTheStatusBar) {
    auto server = startServer();
    auto run = startOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    const auto& page = run.page;
    const auto statusBarBottom = [&] {
        const auto tree = screen->command({{"action", "tree"}}).body;
        const auto at = tree.find(R"("id":"veltra_status_bar")");
        if (at == std::string::npos)
            return 0.0;
        const auto frame = tree.rfind("\"frame\":[", at);
        double x = 0, y = 0, w = 0, h = 0;
        std::sscanf(tree.c_str() + frame, "\"frame\":[%lf,%lf,%lf,%lf", &x, &y, &w, &h);
        return y + h;
    };
    // The demo device's status bar: the top of its safe area, 47 points.
    const double bar = 47;
    EXPECT_EQ(statusBarBottom(), bar) << screen->command({{"action", "tree"}}).body;
    EXPECT_GE(page->origin.y, bar) << "the portal's page begins under the status bar";
    const auto loads = program->occurrences("Portal loaded: ");
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 16)).status, 200);
    ASSERT_TRUE(program->waitForOutput("Portal loaded: ", 30s, loads + 1)) << program->output();
    const auto device = webViewInTree(*screen);
    ASSERT_TRUE(device);
    EXPECT_GE(device->origin.y, bar) << "the device page begins under the status bar";
    stop(*program, "Application will terminate.");
    stop(*server);
}

}  // namespace
}  // namespace program_browser
