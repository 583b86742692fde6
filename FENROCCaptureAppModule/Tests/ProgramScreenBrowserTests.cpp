// The program's screen as a person uses it: its page in a browser, taps and device controls, the
// stream of pictures to its viewers, the PIN typed on its keyboard.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <boost/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Program/ScreenServer.h"
#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/UIKit/UIImage.h"

namespace program_browser {
namespace {

// In a real browser on the screen's page: "Get started" on the picture, the user and password
// typed into the login page in the sheet, then the portal with its link in the picture; a click
// on the link opens the cases page.
TEST_F(ProgramBrowserTest, APersonSignsInOnTheScreenPageInABrowserAndSeesThePortal) {
    auto server = startServer();
    useOAuth();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto url = readFile(home() / "screen-url");
    ScreenPage page(url.substr(0, url.find('\n')));
    ASSERT_TRUE(page.loaded());

    const auto getStarted = screen->wait({{"text", "Get started"}}, 30);
    ASSERT_EQ(getStarted.status, 200) << program->output();
    page.clickWindow(middleOf(getStarted));
    const auto sheetPage = screen->wait({{"id", "veltra_web_authentication_page"}}, 30);
    ASSERT_EQ(sheetPage.status, 200) << page.status() << program->output();
    ASSERT_EQ(screen->wait({{"text", "Sign in"}}, 30).status, 200) << program->output();
    page.clickWindow(middleOf(sheetPage));
    page.pressNamed("Tab");
    page.press("qx-demo");
    page.pressNamed("Tab");
    page.press("qx-demo-password");
    page.pressNamed("Enter");
    ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", startLimit))
        << program->output();
    EXPECT_EQ(
        screen
            ->command(
                {{"action", "wait"}, {"id", "veltra_web_authentication_sheet"}, {"gone", true}})
            .status,
        200);

    // The portal's header (#1b2654) and its button (#e07b00) in the picture.
    ASSERT_TRUE(page.waitFor(0x1b, 0x26, 0x54)) << "no portal in the picture";
    const auto link = page.waitForSettled(0xe0, 0x7b, 0x00);
    ASSERT_TRUE(link) << "no link in the picture";
    page.click(*link);
    // The cases page has the header and no button.
    EXPECT_TRUE(page.waitUntilGone(0xe0, 0x7b, 0x00)) << page.status() << program->output();
    EXPECT_TRUE(page.waitFor(0x1b, 0x26, 0x54));

    stop(*program, "Application will terminate.");
    stop(*server);
    EXPECT_EQ(count(readRecord(record()), "/kxweb/KXAuth/cases"), 1);
}

// A person on the screen's page, through its command channel: defines the application PIN by
// tapping it twice, leaves the app in the background past the inactivity time-out (the device
// sleeps), finds the PIN screen on return and unlocks it after one wrong PIN. Requests without
// the token, malformed or refused commands change nothing.
TEST_F(ProgramBrowserTest, TheScreenTakesTapsAndDeviceControlsAndRefusesBadRequests) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(
        editConfiguration({{R"("pinMode": "none")",
                            R"("pinMode": "app", "pinLength": 4, "inactivityTimeout": 60)"}}));

    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Create a 4 digit PIN"}}).status, 200) << program->output();

    // Refused: each with its status and reason, and nothing typed.
    EXPECT_EQ(screen->get("/", std::nullopt).status, 403);
    EXPECT_EQ(screen->get("/frame.png", "0123456789abcdef0123456789abcdef").status, 403);
    EXPECT_EQ(screen->post("/command", R"({"action":"tap","text":"1"})", std::nullopt).status, 403);
    EXPECT_EQ(screen->post("/command", R"({"action":"tap","text":"1"})", "wrong").status, 403);
    EXPECT_EQ(screen->post("/command", "{\"action\":", screen->token()).status, 400);
    EXPECT_EQ(screen->post("/command", std::string(100 * 1024, ' '), screen->token()).status, 413);
    const struct {
        boost::json::object command;
        int status;
        const char* reason;
    } refused[] = {
        {{{"action", "fly"}}, 400, "Unknown action \"fly\""},
        {{{"action", "tap"}, {"x", -5}, {"y", 10}}, 400, "lies outside the window"},
        {{{"action", "tap"}, {"id", "qx-no-such-view"}}, 404, "No view has the identifier"},
        {{{"action", "tap"}, {"id", "vka_pin_unlock"}}, 409, "is hidden"},
        {{{"action", "tap"}, {"id", "vka_pin_key_right"}}, 409, "is disabled"},
        // A letter has no key on the PIN pad: none of the digits before it is typed either.
        {{{"action", "type"}, {"text", "12x4"}}, 409, "Nothing takes typed text"},
        {{{"action", "control"}, {"name", "foreground"}}, 409, "not in the background"},
    };
    for (const auto& bad : refused) {
        const auto answer = screen->command(bad.command);
        EXPECT_EQ(answer.status, bad.status) << answer.body;
        EXPECT_NE(answer.error().find(bad.reason), std::string::npos) << answer.body;
    }
    EXPECT_EQ(screen->wait({{"id", "vka_pin_circles"}, {"text", ""}}, 1).status, 200);
    EXPECT_EQ(screen->wait({{"text", "Create a 4 digit PIN"}}, 1).status, 200);

    const auto enter = [&](const std::string& pin) {
        for (const char digit : pin)
            ASSERT_EQ(screen->tapText(std::string(1, digit)).status, 200) << digit;
    };
    enter("1234");
    ASSERT_EQ(screen->wait({{"text", "Confirm your PIN"}}).status, 200) << program->output();
    enter("1234");
    ASSERT_TRUE(program->waitForOutput("Root state locked -> app", startLimit));

    // Away longer than the inactivity time-out: the PIN screen on return.
    EXPECT_EQ(screen->control({{"name", "background"}}).status, 200);
    EXPECT_EQ(screen->control({{"name", "sleep"}, {"seconds", 120}}).status, 200);
    EXPECT_EQ(screen->control({{"name", "foreground"}}).status, 200);
    ASSERT_EQ(screen->wait({{"text", "Enter PIN"}}).status, 200) << program->output();
    enter("9999");
    ASSERT_EQ(screen->wait({{"id", "vka_pin_circles"}, {"text", ""}}).status, 200);
    ASSERT_TRUE(program->waitForOutput("Root state app -> locked", startLimit));
    enter("1234");
    EXPECT_EQ(screen->command({{"action", "wait"}, {"id", "vka_pin_root"}, {"gone", true}}).status,
              200)
        << program->output();

    // What the page shows: the window at the screen's scale.
    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    const auto image =
        UIImage::imageWithData(std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitmap()->width, 780u);
    EXPECT_EQ(screen->get("/frame.png", screen->token()).status, 200);
    const auto tree = screen->command({{"action", "tree"}}).json();
    ASSERT_TRUE(tree.is_object()) << tree;
    EXPECT_FALSE(tree.at("views").as_array().empty());

    stop(*program, "Application will terminate.");
    stop(*server);
}

// An open stream of the screen's pictures, as a page that shows the screen holds one: the
// status its answer began with (0: none in 10 s).
class PictureStream {
  public:
    PictureStream(int port, const std::string& token) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return;
        const std::string request = "GET /events?token=" + token +
                                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\n\r\n";
        if (::send(fd_.get(), request.data(), request.size(), MSG_NOSIGNAL) < 0)
            return;
        std::string head;
        char buffer[512];
        // The head whole, and a refusal's body too (its reason): they may come in separate
        // writes. An accepted stream's body is the pictures, which go on.
        const auto complete = [&] {
            const auto end = head.find("\r\n\r\n");
            if (end == std::string::npos)
                return false;
            if (head.starts_with("HTTP/1.1 200"))
                return true;
            const auto field = head.find("Content-Length: ");
            const auto length =
                field < end ? std::strtoul(head.c_str() + field + 16, nullptr, 10) : 0;
            return head.size() >= end + 4 + length;
        };
        for (const auto deadline = std::chrono::steady_clock::now() + 10s;
             !complete() && std::chrono::steady_clock::now() < deadline;) {
            pollfd ready{fd_.get(), POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            const auto got = ::recv(fd_.get(), buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            head.append(buffer, std::size_t(got));
        }
        if (head.starts_with("HTTP/1.1 "))
            status_ = std::atoi(head.c_str() + 9);
        head_ = head;
    }
    int status() const { return status_; }
    const std::string& head() const { return head_; }

  private:
    FileDescriptor fd_;
    int status_ = 0;
    std::string head_;
};

// Many pages showing the screen at once: each takes a place up to the limit, the next is refused
// with the reason, and commands are answered all the while; a page that goes frees its place.
TEST_F(ProgramBrowserTest, TheScreenServesItsViewersUpToItsLimitAndRefusesTheNextWithTheReason) {
    auto server = startServer();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", startLimit))
        << program->output();
    constexpr int limit = static_cast<int>(ScreenServer::viewerLimit);
    std::vector<std::unique_ptr<PictureStream>> viewers;
    for (int i = 0; i < limit; ++i) {
        viewers.push_back(std::make_unique<PictureStream>(screen->port(), screen->token()));
        ASSERT_EQ(viewers.back()->status(), 200) << i << "\n" << viewers.back()->head();
    }
    PictureStream refused(screen->port(), screen->token());
    EXPECT_EQ(refused.status(), 503) << refused.head();
    EXPECT_NE(refused.head().find("pages at most"), std::string::npos) << refused.head();
    EXPECT_EQ(screen->command({{"action", "tree"}}).status, 200);
    EXPECT_EQ(screen->get("/frame.png", screen->token()).status, 200);

    viewers.pop_back();
    // The stream learns that its page went when it next writes to it.
    EXPECT_TRUE(
        waitUntil([&] { return PictureStream(screen->port(), screen->token()).status() == 200; },
                  20s, [] { return std::string("no viewer's place came free"); }));
    viewers.clear();

    stop(*program, "Application will terminate.");
    stop(*server);
}

// The PIN pad from a computer's keyboard on the screen's page: typed digits press the pad's
// keys, Backspace its delete key; the PIN is defined and confirmed without a click on the pad.
TEST_F(ProgramBrowserTest, ThePINIsTypedOnTheKeyboardOfTheScreensPage) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(
        editConfiguration({{R"("pinMode": "none")", R"("pinMode": "app", "pinLength": 4)"}}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto url = readFile(home() / "screen-url");
    ScreenPage browser(url.substr(0, url.find('\n')));
    ASSERT_TRUE(browser.loaded());
    const auto prompt = screen->wait({{"text", "Create a 4 digit PIN"}});
    ASSERT_EQ(prompt.status, 200) << program->output();
    // A click on the prompt gives the picture the keyboard.
    browser.clickWindow(middleOf(prompt));
    browser.press("12");
    ASSERT_EQ(screen->wait({{"id", "vka_pin_circles"}, {"text", "\u25CF\u25CF"}}).status, 200)
        << browser.status();
    browser.pressNamed("Backspace");
    ASSERT_EQ(screen->wait({{"id", "vka_pin_circles"}, {"text", "\u25CF"}}).status, 200)
        << browser.status();
    browser.press("234");
    ASSERT_EQ(screen->wait({{"text", "Confirm your PIN"}}).status, 200) << browser.status();
    browser.press("1234");
    EXPECT_TRUE(program->waitForOutput("Root state locked -> app", startLimit)) << browser.status();
    stop(*program, "Application will terminate.");
    stop(*server);
}

// Twenty pages of one browser show the screen at once, as for a person who opened it again and
// again in new tabs (a browser opens six connections to a host at most): each page loads and
// shows the window, keys typed on the last one press the PIN pad and it shows the pictures that
// follow; a page in the background fetches none until it comes to the front, and then shows the
// latest.
TEST_F(ProgramBrowserTest, TwentyPagesOfOneBrowserShowTheScreenAndTheLastOneTakesKeys) {
    auto server = startServer();
    auto run = startOnThePINPrompt();
    ASSERT_EQ(run.prompt.status, 200);
    auto& program = run.program;
    const auto& screen = run.screen;
    const auto& prompt = run.prompt;
    constexpr int viewers = 20;
    std::vector<std::unique_ptr<ScreenPage>> pages;
    for (int i = 0; i < viewers; ++i) {
        pages.push_back(std::make_unique<ScreenPage>(screenURL(), 20s));
        ASSERT_TRUE(pages.back()->loaded()) << "page " << i + 1 << " of " << viewers;
    }
    const auto shownBy = [&](int i) {
        return std::stol(pages[std::size_t(i)]->evaluate("String(shown)"));
    };
    std::vector<long> before;
    for (int i = 0; i < viewers; ++i)
        before.push_back(shownBy(i));

    auto& last = *pages.back();
    last.clickWindow(middleOf(prompt));
    last.press("12");
    ASSERT_EQ(screen->wait({{"id", "vka_pin_circles"}, {"text", "\u25CF\u25CF"}}).status, 200)
        << last.status();
    EXPECT_TRUE(waitUntil([&] { return shownBy(viewers - 1) > before.back(); }, 20s,
                          [] { return std::string("the page typed on shows no newer picture"); }));
    // Each page in turn brought to the front by a click beside the picture.
    for (int i = 0; i < viewers - 1; ++i) {
        pages[std::size_t(i)]->click({880, 980});
        EXPECT_TRUE(
            waitUntil([&] { return shownBy(i) > before[std::size_t(i)]; }, 20s,
                      [&] {
                          return "page " + std::to_string(i + 1) + " shows no newer picture (" +
                                 pages[std::size_t(i)]->evaluate("document.visibilityState") + ")";
                      }));
    }
    pages.clear();
    stop(*program, "Application will terminate.");
    stop(*server);
}

// Keys typed on the screen's page before any click reach the window: the page has the focus as
// it opens.
TEST_F(ProgramBrowserTest, KeysTypedOnTheScreensPageBeforeAnyClickReachThePINPad) {
    auto server = startServer();
    auto run = startOnThePINPrompt();
    ASSERT_EQ(run.prompt.status, 200);
    auto& program = run.program;
    const auto& screen = run.screen;
    ScreenPage browser(screenURL());
    ASSERT_TRUE(browser.loaded());
    browser.press("12");
    EXPECT_EQ(screen->wait({{"id", "vka_pin_circles"}, {"text", "\u25CF\u25CF"}}, 10).status, 200)
        << browser.status() << browser.evaluate("document.activeElement.id");
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A long message beside the picture (Escape on a page of More, which has no way back) leaves
// the picture at its size, in a browser window wide enough for the side panel and in one that is
// not, and the message shows whole in the window; a click where the picture drew the More tab
// before the message opens More again.
TEST_F(ProgramBrowserTest, ALongMessageLeavesThePictureAtItsSizeAndClicksLandWhereItShows) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto more = screen->wait({{"text", "More"}});
    ASSERT_EQ(more.status, 200) << program->output();
    for (const CGFloat width : {900, 600}) {
        SCOPED_TRACE(width);
        ScreenPage page(screenURL(), 60s, width);
        ASSERT_TRUE(page.loaded());
        const auto box = page.pictureBox();
        const auto moreOnPage = page.onPage(tapPointOf(more));
        page.click(moreOnPage);
        const auto reports = screen->wait({{"text", "Reports"}});
        ASSERT_EQ(reports.status, 200) << page.status() << program->output();
        page.clickWindow(middleOf(reports));
        ASSERT_EQ(gone(*screen, {{"text", "Team"}}), 200) << "the menu closes";
        page.pressNamed("Escape");
        ASSERT_TRUE(waitUntil(
            [&] { return page.status().find("No way back from this screen") != std::string::npos; },
            10s, [&] { return "the page says: " + page.status(); }));
        EXPECT_EQ(page.pictureBox(), box);
        EXPECT_EQ(page.evaluate("String(document.documentElement.scrollWidth <= innerWidth)"),
                  "true");
        page.click(moreOnPage);
        EXPECT_EQ(screen->wait({{"text", "Team"}}, 10).status, 200) << page.status();
        ASSERT_EQ(screen->tapText("Home").status, 200);
        ASSERT_EQ(gone(*screen, {{"text", "Team"}}), 200);
    }
    stop(*program, "Application will terminate.");
    stop(*server);
}

}  // namespace
}  // namespace program_browser
