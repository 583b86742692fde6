// A browser that dies (killed, as a crash would end it) is started again: the views it showed
// hear that their page is gone, or see the navigation they were waiting for fail; their reload
// and the next view of their kind load in a new browser; the dead browser leaves neither its
// profile nor its singleton folder.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "LoopbackServer/LocalServer.h"
#include "Platform/AuthenticationServices/ChromiumWebBrowser.h"
#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/WKError.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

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

    // Kills the browser of `kind`, and waits until the view whose log is `log` heard that its
    // page ended and the program retired the browser.
    void killTheBrowserOfTheView(Kind kind, NavigationLog& log) {
        ASSERT_NO_FATAL_FAILURE(killBrowser(kind));
        log.clear();
        ASSERT_TRUE(pumpMainQueueUntil([&] { return log.count("terminate") == 1; }));
        ASSERT_TRUE(pumpMainQueueUntil([&] { return !DevToolsConnection::ifRunning(kind); }));
    }

    // A view of `kind` that loaded its page; none when the load failed.
    std::shared_ptr<WKWebView> viewShowingItsPage(Kind kind,
                                                  const std::shared_ptr<NavigationLog>& log) {
        auto view = viewOf(kind, log);
        return ::loadAndWait(*view, URLRequest(URL::make(pageOf(kind))), *log) ? view : nullptr;
    }
    bool aNewViewLoads(Kind kind) {
        return viewShowingItsPage(kind, std::make_shared<NavigationLog>()) != nullptr;
    }

    // Waits, without turning the main queue, until the browser killed last ended: the program
    // has not retired it yet.
    void waitForTheKilledBrowsersEnd() {
        auto ended = std::make_shared<std::promise<void>>();
        auto token = killed->whenEnds([ended] { ended->set_value(); });
        ASSERT_EQ(ended->get_future().wait_for(kTestWaitLimit), std::future_status::ready);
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

// A browser asked for after its predecessor died, before the program heard of the death, is a
// new one that runs: pages never land in the dead one. Twice in a row.
TEST_F(BrowserRestartBrowserTest, TheBrowserAskedForRightAfterADeathIsANewOne) {
    for (const Kind kind : {Kind::plain, Kind::served}) {
        SCOPED_TRACE(kind == Kind::plain ? "plain" : "served");
        auto log = std::make_shared<NavigationLog>();
        const auto view = viewShowingItsPage(kind, log);
        ASSERT_TRUE(view);
        for (int death = 1; death <= 2; ++death) {
            SCOPED_TRACE(death);
            killBrowser(kind);
            waitForTheKilledBrowsersEnd();
            const auto next =
                kind == Kind::plain ? DevToolsConnection::shared() : DevToolsConnection::served();
            ASSERT_TRUE(next);
            EXPECT_NE(next, killed);
            EXPECT_TRUE(next->isConnected());
            EXPECT_EQ(next->sendsThroughPageProxy(), kind == Kind::served);
            ASSERT_TRUE(aNewViewLoads(kind));
            EXPECT_EQ(DevToolsConnection::ifRunning(kind), next);
            expectTheDeadBrowserLeftNothing();
        }
    }
}

// A script run in a view whose browser died fails without starting anything, and the reload that
// follows loads the document the view showed; after a second death too.
TEST_F(BrowserRestartBrowserTest, AnEvaluationAfterTheBrowserDiedLeavesTheReloadItsDocument) {
    for (const Kind kind : {Kind::plain, Kind::served}) {
        SCOPED_TRACE(kind == Kind::plain ? "plain" : "served");
        auto log = std::make_shared<NavigationLog>();
        const auto view = viewShowingItsPage(kind, log);
        ASSERT_TRUE(view);
        for (int death = 1; death <= 2; ++death) {
            SCOPED_TRACE(death);
            ASSERT_NO_FATAL_FAILURE(killTheBrowserOfTheView(kind, *log));
            const auto evaluated = evaluateInPage(*view, "document.title");
            ASSERT_FALSE(evaluated.isSuccess());
            EXPECT_EQ(evaluated.error()->domain(), WKErrorDomain);
            EXPECT_EQ(evaluated.error()->code(),
                      static_cast<std::int64_t>(WKErrorCode::webContentProcessTerminated));
            drainMainQueue();
            EXPECT_FALSE(DevToolsConnection::ifRunning(kind)) << "the script started a browser";
            // Another view starts the kind's browser before the reload comes.
            ASSERT_TRUE(aNewViewLoads(kind));

            ASSERT_TRUE(view->reload());
            ASSERT_TRUE(pumpMainQueueUntil([&] { return log->ended(); }));
            EXPECT_EQ(log->events.back(), "finish");
            ASSERT_TRUE(view->url());
            EXPECT_EQ(view->url()->absoluteString(), pageOf(kind));
            EXPECT_EQ(::evaluateText(*view, "document.getElementById('p').textContent"),
                      kind == Kind::plain ? "plain" : "served");
            expectTheDeadBrowserLeftNothing();
        }
    }
}

// The store's cookies reach each browser started in place of one that died, whenever they were
// set: before any browser ran, while one ran, and while none did. A page whose server needs them
// reloads and its next request carries them, served through the page proxy, served without it,
// and loaded by the browser itself; after a second death too.
TEST_F(BrowserRestartBrowserTest, APageReloadedInABrowserStartedAgainSendsTheStoresCookies) {
    std::mutex mutex;
    std::vector<std::string> plainCookies;
    // Its first answer sets a cookie of its own, and removes one the store set.
    std::atomic<bool> answered{false};
    server.on("GET", "/session.html",
              [&](const LocalServer::Request&, LocalServer::Response& response) {
                  if (!answered.exchange(true)) {
                      response.set_header("Set-Cookie", "qxanswer=1; Path=/");
                      response.headers.emplace("Set-Cookie", "qxgone=; Path=/; Max-Age=0");
                  }
                  response.set_content(
                      "<link rel='stylesheet' href='session.css'><p id='p'>plain</p>", "text/html");
              });
    server.on("GET", "/session.css",
              [&](const LocalServer::Request& request, LocalServer::Response& response) {
                  std::lock_guard lock(mutex);
                  plainCookies.push_back(request.get_header_value("Cookie"));
                  response.set_header("Cache-Control", "no-store");
                  response.set_content("p { color: green }", "text/css");
              });
    handler->page("http://app.test/session.html",
                  "<link rel='stylesheet' href='session.css'><p id='p'>served</p>");
    handler->on("http://app.test/session.css",
                StubResponse{.body = "p { color: green }",
                             .contentType = "text/css",
                             .headers = {{"Cache-Control", "no-store"}}});
    // The Cookie field of the last request for the style sheet.
    const auto lastCookies = [&](Kind kind, bool proxied) -> std::string {
        if (!proxied && kind == Kind::plain) {
            std::lock_guard lock(mutex);
            return plainCookies.empty() ? "<none>" : plainCookies.back();
        }
        for (auto task = handler->tasks.rbegin(); task != handler->tasks.rend(); ++task) {
            const auto& url = (*task)->request().url();
            if (url && url->absoluteString() == "http://app.test/session.css") {
                const auto& request = (*task)->request();
                // The page's own style sheet goes with its credentials.
                return request.value("Cookie").value_or("") +
                       (request.httpShouldHandleCookies() ? "" : " (without credentials)");
            }
        }
        return "<none>";
    };
    auto store = WKWebsiteDataStore::defaultDataStore()->httpCookieStore();
    const auto setCookie = [&](const std::string& name, const std::string& domain) {
        bool set = false;
        store->setCookie(HTTPCookie::make({{HTTPCookiePropertyKey::name, name},
                                           {HTTPCookiePropertyKey::value, std::string("1")},
                                           {HTTPCookiePropertyKey::domain, domain},
                                           {HTTPCookiePropertyKey::path, std::string("/")}}),
                         [&] { set = true; });
        return pumpMainQueueUntil([&] { return set; });
    };
    const auto hasEvery = [](const std::string& cookies, const std::vector<std::string>& names) {
        return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
            return cookies.find(name + "=1") != std::string::npos;
        });
    };

    struct Road {
        const char* name;
        Kind page;     // the kind of view
        Kind browser;  // the browser it lives in
        bool withoutProxy;
    };
    for (const Road road :
         {Road{"served through the page proxy", Kind::served, Kind::served, false},
          Road{"loaded by the browser", Kind::plain, Kind::plain, false},
          Road{"served without the page proxy", Kind::served, Kind::plain, true}}) {
        SCOPED_TRACE(road.name);
        if (road.withoutProxy)
            ASSERT_EQ(::setenv("VELTRA_WEB_VIEW_PROXY", "0", 1), 0);
        const std::string domain = road.page == Kind::served ? "app.test" : "127.0.0.1";
        const std::string prefix = std::string(road.withoutProxy ? "qxbare" : "qx");
        const std::string page = road.page == Kind::served ? "http://app.test/session.html"
                                                           : server.url("/session.html");
        std::vector<std::string> names{prefix + "early"};
        ASSERT_TRUE(setCookie(names.back(), domain));
        const bool answerSets = road.page == Kind::plain;
        if (answerSets)
            ASSERT_TRUE(setCookie("qxgone", domain));
        auto log = std::make_shared<NavigationLog>();
        auto view = viewOf(road.page, log);
        ASSERT_TRUE(::loadAndWait(*view, URLRequest(URL::make(page)), *log));
        if (answerSets) {
            names.push_back("qxanswer");
            // Asked of the browser after its answer's cookies: they are the store's by then.
            bool gathered = false;
            WKWebsiteDataStore::defaultDataStore()->httpCookieStore()->getAllCookies(
                [&](std::vector<HTTPCookiePtr>) { gathered = true; });
            ASSERT_TRUE(pumpMainQueueUntil([&] { return gathered; }));
        }
        names.push_back(prefix + "running");
        ASSERT_TRUE(setCookie(names.back(), domain));
        for (int death = 1; death <= 2; ++death) {
            SCOPED_TRACE(death);
            ASSERT_NO_FATAL_FAILURE(killTheBrowserOfTheView(road.browser, *log));
            names.push_back(prefix + "dead" + std::to_string(death));
            ASSERT_TRUE(setCookie(names.back(), domain));
            ASSERT_TRUE(view->reload());
            ASSERT_TRUE(pumpMainQueueUntil([&] { return log->ended(); }));
            EXPECT_EQ(log->events.back(), "finish");
            ASSERT_TRUE(::waitForScript(
                *view,
                "getComputedStyle(document.getElementById('p')).color === 'rgb(0, 128, 0)'"));
            const auto sent =
                lastCookies(road.page, !road.withoutProxy && road.page == Kind::served);
            EXPECT_TRUE(hasEvery(sent, names)) << sent;
            EXPECT_EQ(sent.find("qxgone"), std::string::npos) << sent;
            EXPECT_EQ(sent.find("without credentials"), std::string::npos) << sent;
            EXPECT_EQ(DevToolsConnection::ifRunning(road.browser)->sendsThroughPageProxy(),
                      road.browser == Kind::served);
        }
        if (road.withoutProxy)
            ::unsetenv("VELTRA_WEB_VIEW_PROXY");
    }
}

// A browser of served pages that dies as it starts, twice in a row, is started again: the page
// that asked for it is served through the page proxy, not moved to the browser of plain pages.
TEST_F(BrowserRestartBrowserTest, AStartThatFailsIsTriedAgainAndServesThroughThePageProxy) {
    auto log = std::make_shared<NavigationLog>();
    const auto view = viewShowingItsPage(Kind::served, log);
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(killTheBrowserOfTheView(Kind::served, *log));

    // Kills the next two browsers of served pages as soon as they show.
    std::atomic<int> killedStarts{0};
    std::atomic<bool> done{false};
    std::thread killer([&] {
        std::set<pid_t> seen;
        const auto giveUp = std::chrono::steady_clock::now() + kTestWaitLimit;
        while (!done && killedStarts < 2 && std::chrono::steady_clock::now() < giveUp) {
            for (const pid_t pid :
                 browserProcessesOf(::getpid(), "--proxy-server=http://127.0.0.1:")) {
                if (seen.insert(pid).second && ::kill(pid, SIGKILL) == 0)
                    ++killedStarts;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    log->clear();
    ASSERT_TRUE(view->reload());
    const bool ended = pumpMainQueueUntil([&] { return log->ended(); });
    done = true;
    killer.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(killedStarts, 2);
    EXPECT_EQ(log->events.back(), "finish");
    EXPECT_EQ(::evaluateText(*view, "document.getElementById('p').textContent"), "served");
    const auto restarted = DevToolsConnection::ifRunning(Kind::served);
    ASSERT_TRUE(restarted);
    EXPECT_TRUE(restarted->isConnected());
    EXPECT_TRUE(restarted->sendsThroughPageProxy());
    // A new view's page, and its script's request, go through the page proxy too.
    const auto fresh = viewShowingItsPage(Kind::served, std::make_shared<NavigationLog>());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(DevToolsConnection::ifRunning(Kind::served), restarted);
    runInPage(*fresh, "fetch('" + dataOf(Kind::served) +
                          "').then(r => r.text()).then(t => window.got = t, "
                          "e => window.got = 'error: ' + e.message)");
    ASSERT_TRUE(::waitForScript(*fresh, "window.got !== undefined"));
    EXPECT_EQ(::evaluateText(*fresh, "window.got"), "qx data");
}

// A start hook runs outside the start's lock: one that asks for a browser of its own kind is
// handed the browser it runs for, and one that asks for the other kind gets that one started.
TEST_F(BrowserRestartBrowserTest, AStartHookMayAskForABrowserOfEitherKind) {
    struct Seen {
        std::atomic<bool> own{false};
        std::atomic<bool> other{false};
    };
    auto seen = std::make_shared<Seen>();
    DevToolsConnection::whenStarts(
        Kind::plain, [seen](const std::shared_ptr<DevToolsConnection>& browser) {
            seen->own = DevToolsConnection::shared() == browser;
            const auto served = DevToolsConnection::served();
            seen->other = served && served != browser && served->sendsThroughPageProxy();
        });
    auto started = std::make_shared<std::promise<std::shared_ptr<DevToolsConnection>>>();
    auto future = started->get_future();
    // Its own thread: a start that waited for itself would never end.
    std::thread([started] { started->set_value(DevToolsConnection::shared()); }).detach();
    ASSERT_EQ(future.wait_for(kTestWaitLimit), std::future_status::ready);
    const auto browser = future.get();
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->isConnected());
    EXPECT_TRUE(seen->own);
    EXPECT_TRUE(seen->other);
    EXPECT_TRUE(aNewViewLoads(Kind::plain));
}

}  // namespace
