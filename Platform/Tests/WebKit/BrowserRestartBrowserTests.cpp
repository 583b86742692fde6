// A browser that dies (killed, as a crash would end it) is started again: the views it showed
// hear that their page is gone, or see the navigation they were waiting for fail; their reload
// and the next view of their kind load in a new browser; the dead browser leaves neither its
// profile nor its singleton folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "LoopbackServer/LocalServer.h"
#include "Platform/AuthenticationServices/ChromiumWebBrowser.h"
#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/WKError.h"

namespace {

namespace fs = std::filesystem;
using Kind = DevToolsConnection::Kind;

class BrowserRestartBrowserTest : public WebKitBrowserTest {
  protected:
    BrowserRestartBrowserTest() {
        server.on("GET", "/page", LocalServer::reply(200, "<p id='p'>plain</p>", "text/html"));
        handler->page("http://app.test/index.html", "<p id='p'>served</p>");
        handler->on("http://app.test/held", StubResponse{.hold = true});
        server.on("GET", "/data", LocalServer::reply(200, "qx data"));
        handler->on("http://app.test/data",
                    StubResponse{.body = "qx data", .contentType = "text/plain"});
    }

    // A view of `kind` with a navigation log of its own.
    std::shared_ptr<WKWebView> viewOf(Kind kind, const std::shared_ptr<NavigationLog>& log) {
        auto view =
            WKWebView::make(CGRect::make(0, 0, 320, 480),
                            kind == Kind::served ? configuration : WKWebViewConfiguration::make());
        view->setNavigationDelegate(log);
        return view;
    }
    std::string dataOf(Kind kind) const {
        return kind == Kind::served ? "http://app.test/data" : server.url("/data");
    }
    std::string pageOf(Kind kind) const {
        return kind == Kind::served ? "http://app.test/index.html" : server.url("/page");
    }

    // Kills the browser of `kind` as a crash would; notes its profile and singleton folder.
    void killBrowser(Kind kind) {
        auto browser = DevToolsConnection::ifRunning(kind);
        ASSERT_TRUE(browser);
        profile = browser->profileFolder();
        std::error_code ec;
        singleton = fs::read_symlink(profile / "SingletonSocket", ec).parent_path();
        ASSERT_FALSE(singleton.empty()) << ec.message();
        ASSERT_TRUE(killBrowserProcess(*browser));
        killed = browser;
    }

    void expectTheDeadBrowserLeftNothing() {
        EXPECT_TRUE(pumpMainQueueUntil([&] { return !fs::exists(profile); })) << profile;
        EXPECT_FALSE(fs::exists(singleton)) << singleton;
    }

    LocalServer server;
    std::shared_ptr<DevToolsConnection> killed;
    fs::path profile;
    fs::path singleton;
};

TEST_F(BrowserRestartBrowserTest, AViewWhoseBrowserDiedHearsSoAndItsReloadAndANewViewLoad) {
    for (const Kind kind : {Kind::plain, Kind::served}) {
        SCOPED_TRACE(kind == Kind::plain ? "plain" : "served");
        auto log = std::make_shared<NavigationLog>();
        auto view = viewOf(kind, log);
        ASSERT_TRUE(::loadAndWait(*view, URLRequest(URL::make(pageOf(kind))), *log));
        killBrowser(kind);
        log->clear();
        ASSERT_TRUE(pumpMainQueueUntil([&] { return log->count("terminate") == 1; }));
        // The page went with its browser.
        const auto gone = evaluateInPage(*view, "document.getElementById('p').textContent");
        ASSERT_FALSE(gone.isSuccess());

        log->clear();
        ASSERT_TRUE(view->reload());
        ASSERT_TRUE(pumpMainQueueUntil([&] { return log->ended(); }));
        EXPECT_EQ(log->events.back(), "finish");
        EXPECT_EQ(::evaluateText(*view, "document.getElementById('p').textContent"),
                  kind == Kind::plain ? "plain" : "served");

        auto freshLog = std::make_shared<NavigationLog>();
        auto fresh = viewOf(kind, freshLog);
        ASSERT_TRUE(::loadAndWait(*fresh, URLRequest(URL::make(pageOf(kind))), *freshLog));
        const auto restarted = DevToolsConnection::ifRunning(kind);
        ASSERT_TRUE(restarted);
        EXPECT_NE(restarted, killed);
        EXPECT_TRUE(restarted->isConnected());
        EXPECT_EQ(restarted->sendsThroughPageProxy(), kind == Kind::served);
        // A script's request goes out as before (a served one through the page proxy).
        runInPage(*fresh, "fetch('" + dataOf(kind) +
                              "').then(r => r.text()).then(t => window.got = t, "
                              "e => window.got = 'error: ' + e.message)");
        ASSERT_TRUE(::waitForScript(*fresh, "window.got !== undefined"));
        EXPECT_EQ(::evaluateText(*fresh, "window.got"), "qx data");
        expectTheDeadBrowserLeftNothing();
    }
    // The served pages' requests still reach their handler in the new browser.
    const auto started = handler->startedURLs();
    EXPECT_EQ(std::count(started.begin(), started.end(), "http://app.test/index.html"), 3);
}

// A navigation that waits for its document, and a load asked for just before its browser died,
// fail; the next load of each view finishes.
TEST_F(BrowserRestartBrowserTest, NavigationsUnderWayWhenTheBrowserDiesFail) {
    auto waitingLog = std::make_shared<NavigationLog>();
    auto waiting = viewOf(Kind::served, waitingLog);
    waiting->load(URLRequest(URL::make("http://app.test/held")));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 1; }));
    auto startingLog = std::make_shared<NavigationLog>();
    auto starting = viewOf(Kind::served, startingLog);
    starting->load(URLRequest(URL::make("http://app.test/index.html")));
    killBrowser(Kind::served);

    for (const auto& [log, view] :
         {std::pair{waitingLog, waiting}, std::pair{startingLog, starting}}) {
        SCOPED_TRACE(log == waitingLog ? "waiting for its document" : "starting");
        ASSERT_TRUE(pumpMainQueueUntil([&] { return log->ended(); }));
        EXPECT_EQ(log->events.back(), "failProvisional");
        ASSERT_FALSE(log->errors.empty());
        EXPECT_EQ(log->errors.back()->domain(), WKErrorDomain);
        log->clear();
        ASSERT_TRUE(
            ::loadAndWait(*view, URLRequest(URL::make("http://app.test/index.html")), *log));
        EXPECT_EQ(::evaluateText(*view, "document.getElementById('p').textContent"), "served");
    }
    expectTheDeadBrowserLeftNothing();
}

// A sign-in visit lives in the browser of plain pages: one open when that browser dies shows its
// page again, and one that opens after shows its page.
TEST_F(BrowserRestartBrowserTest, ASignInVisitShowsItsPageAfterThePlainBrowserDied) {
    ChromiumWebBrowser browser(false);
    const auto showsThePage = [&] {
        auto shown = browser.currentWebView();
        return shown && !shown->isLoading() && shown->url() &&
               shown->url()->absoluteString() == pageOf(Kind::plain) &&
               ::evaluateText(*shown, "document.getElementById('p')?.textContent") == "plain";
    };
    bool ended = false;
    auto open = browser.open(*URL::make(pageOf(Kind::plain)), "qxsignin", false,
                             [&](std::optional<URL>, ErrorPtr) { ended = true; });
    ASSERT_TRUE(pumpMainQueueUntil(showsThePage));
    killBrowser(Kind::plain);
    ASSERT_TRUE(pumpMainQueueUntil(showsThePage));
    EXPECT_NE(DevToolsConnection::ifRunning(Kind::plain), killed);
    EXPECT_FALSE(ended);
    open->close();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return ended; }));
    expectTheDeadBrowserLeftNothing();

    killBrowser(Kind::plain);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !killed->isConnected(); }));
    ended = false;
    auto later = browser.open(*URL::make(pageOf(Kind::plain)), "qxsignin", false,
                              [&](std::optional<URL>, ErrorPtr) { ended = true; });
    ASSERT_TRUE(pumpMainQueueUntil(showsThePage));
    EXPECT_FALSE(ended);
    later->close();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return ended; }));
    expectTheDeadBrowserLeftNothing();
}

}  // namespace
