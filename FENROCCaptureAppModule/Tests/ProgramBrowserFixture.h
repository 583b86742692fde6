#pragma once
// What the program's browser tests share: the real `veltra` program against the real demo
// server, as two processes (ProgramBrowserTest), the screen's page in a browser (ScreenPage), and
// readers of the program's files, the demo server's record and the screen's answers. A file of
// tests a subject: ProgramSignInBrowserTests.cpp, ProgramNativeLayoutBrowserTests.cpp, ...

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/WKWebView.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/ProgramProcess.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/ScreenDriver.h"
#include "TestSupport/WebViewDriver.h"
#include "TestSupport/WindowTouches.h"

namespace program_browser {

using namespace std::chrono_literals;

inline constexpr auto startLimit = demoStartLimit;
inline constexpr auto stopLimit = demoStopLimit;

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string authorization;
    std::string cookie;
    // Of a token request, its grant type.
    std::string grant;
};

// The frame in window coordinates of the last web view in the tree dump ("  WKWebView (x, y,
// w, h) ..."), adding up the frames of the lines above it; nothing when there is none.
std::optional<CGRect> webViewFrame(const std::string& tree);

// The middle of the frame in a command's answer ("frame": [x, y, w, h]).
CGPoint middleOf(const ScreenDriver::Answer& answer);

// The point a tap on the view of a wait's answer touches ("point": [x, y]): a tab bar item's or a
// bar button's, whose frame is their bar's.
CGPoint tapPointOf(const ScreenDriver::Answer& answer);

// The top of the frame in a command's answer.
double topOf(const ScreenDriver::Answer& answer);

// The index of the selected item of the tab bar on the screen; -1 without one.
std::int64_t selectedTab(const ScreenDriver& screen);

// Whether the picture's pixel at the window point has the portal's header colour (#1b2654).
bool headerColourAt(const UIImage& picture, CGPoint point);

// The status of waiting until no view matching `target` shows.
int gone(const ScreenDriver& screen, boost::json::object target);

// Asks `holds` until it is true, every 50 ms at most, the test's main queue running in between
// (a page the test shows goes on meanwhile), for at most `limit`. A wait that runs out fails the
// test at the caller's line, saying what `missing` tells then, and answers false.
[[nodiscard]] bool waitUntil(const std::function<bool()>& holds, std::chrono::milliseconds limit,
                             const std::function<std::string()>& missing,
                             std::source_location where = std::source_location::current());

// Asks for the screen's tree until `shows` holds for it (the JSON text of the "tree" command's
// answer), at most `limit`; that tree. A wait that runs out fails the test at the caller's line
// with the last tree, and answers nothing.
[[nodiscard]] std::optional<std::string> waitForTree(
    const ScreenDriver& screen, const std::function<bool(const std::string& tree)>& shows,
    std::chrono::milliseconds limit = std::chrono::seconds(60),
    std::source_location where = std::source_location::current());

// Waits until the software keyboard shows on the screen, at most 60 s; whether it did (a wait that
// runs out fails the test at the caller's line).
[[nodiscard]] bool waitForKeyboard(const ScreenDriver& screen,
                                   std::source_location where = std::source_location::current());

// Every file of the program's home and its bytes, by path.
std::map<std::string, std::string> storesOf(const std::filesystem::path& home);

// The demo server's record of requests (--record FILE), one a line.
std::vector<RecordedRequest> readRecord(const std::filesystem::path& path);

class ProgramBrowserTest : public ::testing::Test, protected DemoRun {
  protected:
    // Runs the program until it showed the portal and wrote its screenshot, checks that its log
    // holds `lines`, and stops it; its log.
    std::string runToPortal(const std::vector<const char*>& lines,
                            std::vector<std::string> extra = {},
                            std::map<std::string, std::string> environment = {}) {
        auto program = startProgram(std::move(extra), std::move(environment));
        if (!program->waitForOutput("Wrote the screenshot", startLimit))
            return program->output();
        const auto log = program->output();
        for (const char* line : lines)
            EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
        expectScreenshot();
        stop(*program, "Application will terminate.");
        return log;
    }

    // The demo server stopped and started again on its port, with `extra` arguments; the bundle
    // it writes again signs in with OAuth when `oauth`.
    std::unique_ptr<ProgramProcess> restartServer(std::unique_ptr<ProgramProcess> server,
                                                  std::vector<std::string> extra, bool oauth) {
        const auto origin = originOf(*server);
        stop(*server);
        extra.insert(extra.end(), {"--port", origin.substr(origin.rfind(':') + 1)});
        auto restarted = startServer(std::move(extra));
        EXPECT_EQ(originOf(*restarted), origin);
        if (oauth)
            useOAuth();
        return restarted;
    }

    // The program against the running demo server, with its screen and the portal's web view
    // on it; `page` is empty, with a failure, when the portal did not come.
    struct OnThePortal {
        std::unique_ptr<ProgramProcess> program;
        std::optional<ScreenDriver> screen;
        std::optional<CGRect> page;
    };
    OnThePortal startOnThePortal() {
        OnThePortal run{startProgram(), std::nullopt, std::nullopt};
        run.screen = screenOf(*run.program);
        if (run.screen)
            run.page = portalOnScreen(*run.program, *run.screen);
        return run;
    }

    // The program with an application PIN of four digits, on the prompt that defines it; the
    // screen's answer to waiting for the prompt (not 200, with a failure, when it did not come).
    struct OnThePINPrompt {
        std::unique_ptr<ProgramProcess> program;
        std::optional<ScreenDriver> screen;
        ScreenDriver::Answer prompt;
    };
    OnThePINPrompt startOnThePINPrompt() {
        editConfiguration({{R"("pinMode": "none")", R"("pinMode": "app", "pinLength": 4)"}});
        OnThePINPrompt run{startProgram(), std::nullopt, {}};
        run.screen = screenOf(*run.program);
        if (run.screen)
            run.prompt = run.screen->wait({{"text", "Create a 4 digit PIN"}});
        EXPECT_EQ(run.prompt.status, 200) << run.program->output();
        return run;
    }

    // On the login screen of a bundle that signs in with OAuth: "Get started", and the server's
    // login page in the sheet once its bar names it.
    static void openTheLoginPage(const ScreenDriver& screen, const ProgramProcess& program) {
        ASSERT_EQ(screen.wait({{"text", "Get started"}}, 30).status, 200) << program.output();
        ASSERT_EQ(screen.tapText("Get started").status, 200);
        ASSERT_EQ(screen.wait({{"text", "Sign in"}}, 30).status, 200) << program.output();
    }

    // The screen's address, token included, as the program wrote it into its home.
    std::string screenURL() const {
        const auto url = readFile(home() / "screen-url");
        return url.substr(0, url.find('\n'));
    }

    static int count(const std::vector<RecordedRequest>& requests, const std::string& path) {
        return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                              [&](const auto& r) { return r.path == path; }));
    }

    // The demo program and server: the device page's document button pressed, `choose` picking
    // from the documents menu by taps, and `received` the demo server's log once it tells of the
    // upload; then every file of the home is private.
    void sendFromTheDevicePage(
        const std::function<void(const ScreenDriver&, const ProgramProcess&)>& choose,
        std::string& received) {
        auto server = startServer();
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", startLimit))
            << program->output();
        ASSERT_NO_FATAL_FAILURE(pressTheDocumentButton(*screen, *program));
        ASSERT_NO_FATAL_FAILURE(choose(*screen, *program));
        // The whole line: its start can be read before its end.
        ASSERT_TRUE(server->waitForOutput(" bytes) for ", startLimit)) << server->output();
        received = server->output();
        stop(*program, "Application will terminate.");
        stop(*server);
        // The media it made and kept are its user's alone, as is everything else it keeps.
        EXPECT_EQ(notPrivate(home()), std::vector<std::string>{});
    }

    // The screenshot is the whole window at the screen's scale, with the portal's page drawn in
    // the web view's frame: that area is not one colour.
    void expectScreenshot() const {
        const auto png = readFile(home() / "veltra-screenshot.png");
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        const auto tree = readFile(home() / "veltra-view-tree.txt");
        EXPECT_EQ(tree.find("NO-AREA"), std::string::npos) << tree;
        const auto frame = webViewFrame(tree);
        ASSERT_TRUE(frame) << tree;
        EXPECT_GT(frame->size.width, 0);
        EXPECT_GT(frame->size.height, 0);
        const auto image =
            UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
        ASSERT_TRUE(image);
        const auto& bitmap = *image->bitmap();
        EXPECT_EQ(bitmap.width, 780u);
        EXPECT_EQ(bitmap.height, 1688u);
        std::set<std::uint32_t> colours;
        for (std::size_t y = std::size_t(frame->origin.y * 2);
             y < std::min<std::size_t>(bitmap.height,
                                       std::size_t(2 * (frame->origin.y + frame->size.height)));
             y += 3) {
            for (std::size_t x = std::size_t(frame->origin.x * 2);
                 x < std::min<std::size_t>(bitmap.width,
                                           std::size_t(2 * (frame->origin.x + frame->size.width)));
                 x += 3) {
                const auto& p = bitmap.at(x, y);
                colours.insert(std::uint32_t(p.red) << 16 | std::uint32_t(p.green) << 8 | p.blue);
            }
        }
        EXPECT_GT(colours.size(), 4u) << "the web view's area is blank";
        std::filesystem::remove(home() / "veltra-screenshot.png");
    }
};

// The screen's own page in a browser (a web view of the test's headless Chromium), used as a
// person does: clicks on the picture, keys typed on it. The test only watches through the command
// channel (where views are, whether the sheet went); everything it does goes through the page.
class ScreenPage {
  public:
    // Loaded once the page shows the window's picture, at most `patience` after its load, in a
    // browser window `width` wide.
    explicit ScreenPage(const std::string& url, std::chrono::seconds patience = 60s,
                        CGFloat width = 900)
        : window_(UIWindow::make(CGRect::make(0, 0, width, 1000))), webView_(WKWebView::make()) {
        webView_->setFrame(window_->bounds());
        window_->addSubview(webView_);
        window_->layoutIfNeeded();
        webView_->setNavigationDelegate(log_);
        loaded_ = loadAndWait(*webView_, URLRequest(*URL::make(url)), *log_) &&
                  waitForScript(*webView_, "!!document.querySelector('#screen canvas')", patience);
    }
    bool loaded() const { return loaded_; }

    // What `script` evaluates to on the page, as its String() writes it ("<error>" when it
    // failed).
    std::string evaluate(const std::string& script) { return pageText(*webView_, script); }

    // Where the window's point (in points) is on the page.
    CGPoint onPage(CGPoint window) {
        const auto box =
            evaluateText(*webView_, "(() => { const b = document.querySelector('#screen canvas')"
                                    ".getBoundingClientRect(); return b.left + ',' + b.top + "
                                    "',' + b.width; })()")
                .value_or("0,0,0");
        double left = 0, top = 0, width = 0;
        std::sscanf(box.c_str(), "%lf,%lf,%lf", &left, &top, &width);
        const double scale = width / 390;  // the picture shows the 390-point window
        return {left + window.x * scale, top + window.y * scale};
    }
    // The picture's box on the page: "left,top,width,height".
    std::string pictureBox() {
        return evaluate(
            "(() => { const b = document.querySelector('#screen canvas').getBoundingClientRect();"
            " return [b.left, b.top, b.width, b.height].join(','); })()");
    }
    // A click on the page at `at` (page coordinates).
    void click(CGPoint at) { tapWindow(*window_, at); }
    void clickWindow(CGPoint window) { click(onPage(window)); }
    // Keys pressed on the focused picture, one by one.
    void press(const std::string& keys) {
        for (const char key : keys)
            webView_->pressKey(std::string(1, key));
    }
    void pressNamed(const std::string& key) { webView_->pressKey(key); }
    // How a person moves from a field to the next.
    enum class Way { tab, tap };
    static const char* nameOf(Way way) { return way == Way::tab ? "Tab" : "a tap"; }
    // Two fields filled in one burst, no key waiting for another: `first`, then Tab or a click
    // at `next` (a window point), `second` and Return.
    void fillInOneBurst(const std::string& first, Way way, CGPoint next,
                        const std::string& second) {
        press(first);
        if (way == Way::tap)
            clickWindow(next);
        else
            pressNamed("Tab");
        press(second);
        pressNamed("Enter");
    }
    // Once every command the page sent so far has its answer; false when they did not in time.
    bool answered() { return settlePromise(*webView_, "pending.then(() => true)") == "ok:true"; }
    // What the page says about the last command.
    std::string status() {
        return evaluateText(*webView_, "document.getElementById('status').textContent")
            .value_or("<nothing>");
    }

    // The page as the browser shows it now.
    std::shared_ptr<UIImage> picture() {
        std::optional<Result<std::vector<std::uint8_t>>> png;
        webView_->takeSnapshot([&](auto result) { png = std::move(result); });
        if (!pumpMainQueueUntil([&] { return png.has_value(); }, 20s) || !*png)
            return nullptr;
        return UIImage::imageWithData(png->value());
    }

    // The middle of the topmost patch of `colour` in the picture, in page coordinates.
    std::optional<CGPoint> find(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        const auto image = picture();
        if (!image)
            return std::nullopt;
        const auto& bitmap = *image->bitmap();
        const double scale = double(bitmap.width) / window_->bounds().size.width;
        double sumX = 0, sumY = 0;
        std::size_t count = 0;
        const auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
        // The topmost patch: the rows that have the colour, from the first to the next without.
        for (std::size_t y = 0; y < bitmap.height; ++y) {
            std::size_t inRow = 0;
            for (std::size_t x = 0; x < bitmap.width; ++x) {
                const auto& p = bitmap.at(x, y);
                if (near(p.red, red) && near(p.green, green) && near(p.blue, blue)) {
                    sumX += double(x);
                    sumY += double(y);
                    ++inRow;
                }
            }
            count += inRow;
            if (inRow == 0 && count > 0)
                break;
        }
        // A patch a finger can hit, not a few blended pixels.
        if (count < std::size_t(200 * scale * scale))
            return std::nullopt;
        return CGPoint{sumX / double(count) / scale, sumY / double(count) / scale};
    }
    std::optional<CGPoint> waitFor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        std::optional<CGPoint> found;
        pumpMainQueueUntil([&] { return (found = find(red, green, blue)).has_value(); }, 60s);
        return found;
    }
    // The patch once it has stayed in place for a second: the page around it may still be
    // filling in its lines, which moves what follows them.
    std::optional<CGPoint> waitForSettled(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        std::optional<CGPoint> found, last;
        auto since = std::chrono::steady_clock::now();
        pumpMainQueueUntil(
            [&] {
                found = find(red, green, blue);
                const auto now = std::chrono::steady_clock::now();
                if (!found || !last || std::abs(found->x - last->x) > 1 ||
                    std::abs(found->y - last->y) > 1) {
                    last = found;
                    since = now;
                    return false;
                }
                return now - since >= 1s;
            },
            60s);
        return found;
    }
    bool waitUntilGone(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return pumpMainQueueUntil([&] { return !find(red, green, blue); }, 60s);
    }

  private:
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<WKWebView> webView_;
    std::shared_ptr<NavigationLog> log_ = std::make_shared<NavigationLog>();
    bool loaded_ = false;
};

}  // namespace program_browser
