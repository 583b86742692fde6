// Pages of the loopback server's web application in a real web view (headless Chromium), every
// request of theirs served natively through the shared proxy.

#include <gtest/gtest.h>

#include "Platform/Foundation/RunLoop.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/WebView/HTTPResourceHandler.h"
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

using Events = std::vector<std::string>;

class NavigationRecorder : public WKNavigationDelegate {
  public:
    void didStartProvisionalNavigation(const WebViewPtr&, const NavigationPtr&) override {
        events.push_back("start");
    }
    void didReceiveServerRedirectForProvisionalNavigation(const WebViewPtr&,
                                                          const NavigationPtr&) override {
        events.push_back("redirect");
    }
    void didFailProvisionalNavigation(const WebViewPtr&, const NavigationPtr&,
                                      ErrorPtr failure) override {
        events.push_back("failProvisional");
        error = std::move(failure);
    }
    void didCommitNavigation(const WebViewPtr&, const NavigationPtr&) override {
        events.push_back("commit");
    }
    void didFinishNavigation(const WebViewPtr&, const NavigationPtr&) override {
        events.push_back("finish");
    }
    void didFailNavigation(const WebViewPtr&, const NavigationPtr&, ErrorPtr failure) override {
        events.push_back("fail");
        error = std::move(failure);
    }

    bool ended() const {
        return !events.empty() && (events.back() == "finish" || events.back() == "fail" ||
                                   events.back() == "failProvisional");
    }

    Events events;
    ErrorPtr error;
};

class ProxyBrowserTest : public ProxyIntegrationTest {
  protected:
    ProxyBrowserTest() { webView->setNavigationDelegate(navigation); }

    // Loads a page of the server and waits until its navigation ended; true when it finished.
    bool loadAndWait(const std::string& path) {
        navigation->events.clear();
        navigation->error.reset();
        webView->load(URLRequest(URL::make(url(path))));
        if (!pumpMainQueueUntil([&] { return navigation->ended(); }, std::chrono::seconds(20)))
            return false;
        return navigation->events.back() == "finish";
    }
    std::optional<std::string> evaluateText(const std::string& script) {
        std::optional<Result<WKWebView::JavaScriptResult>> result;
        webView->evaluateJavaScript(script, [&](Result<WKWebView::JavaScriptResult> value) {
            result.emplace(std::move(value));
        });
        if (!pumpMainQueueUntil([&] { return result.has_value(); }, std::chrono::seconds(20)))
            return std::nullopt;
        if (!*result || !result->value() || !result->value()->stringValue())
            return std::nullopt;
        return *result->value()->stringValue();
    }
    // Pumps until `condition` holds in the page.
    bool waitForScript(const std::string& condition) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (evaluateText("String(!!(" + condition + "))") == "true")
                return true;
            RunLoop::main().runOnce(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "never true: " << condition;
        return false;
    }
    // Runs the page's XHR helper and waits for "<status>:<body>".
    std::string fetchInPage(const std::string& key, const std::string& path) {
        evaluateText("fetchInto('" + key + "', '" + path + "'); 'sent'");
        if (!waitForScript("window.results['" + key + "'] !== undefined"))
            return "<none>";
        return evaluateText("window.results['" + key + "']").value_or("<none>");
    }
    void forgetBrowserSession() {
        proxy->httpSession()->configuration()->httpCookieStorage()->removeAllCookies();
    }

    std::shared_ptr<NavigationRecorder> navigation = std::make_shared<NavigationRecorder>();
};

TEST_F(ProxyBrowserTest, ThePortalLoadsWithEveryRequestServedNatively) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(navigation->events, (Events{"start", "commit", "finish"}));
    ASSERT_TRUE(
        waitForScript("window.appLoaded === true && document.getElementById('logo').complete"
                      " && document.getElementById('logo').naturalWidth === 1"));
    EXPECT_EQ(evaluateText("getComputedStyle(document.body).margin"), "0px");
    EXPECT_EQ(sessionRequestCount(), 1u);
    for (const char* path : {"/KXAuth/portal/index.html", "/KXAuth/portal/app.js",
                             "/KXAuth/portal/style.css", "/KXAuth/portal/logo.png"})
        EXPECT_EQ(server.requests("GET", path).size(), 1u) << path;
    // Everything the page asked for came through the proxy, which marks its user agent.
    for (const auto& request : server.requests()) {
        if (request.path == "/KXAuth/mobile")
            continue;
        EXPECT_TRUE(request.header("User-Agent").ends_with(" WKWebView/42 VeltraWebViewProxy/42"))
            << request.path << ": " << request.header("User-Agent");
    }
    // The session cookie never reaches the page.
    EXPECT_EQ(evaluateText("document.cookie"), "");
    EXPECT_TRUE(cookieStorageHasSession());
}

TEST_F(ProxyBrowserTest, ARedirectChainReachesThePageAsTwoRedirects) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/hop1"));
    EXPECT_EQ(navigation->events, (Events{"start", "redirect", "redirect", "commit", "finish"}));
    EXPECT_EQ(webView->url()->path(), "/KXAuth/portal/landing.html");
    EXPECT_EQ(evaluateText("document.getElementById('landing').textContent"), "landed");
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/hop1").size(), 1u);
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/hop2").size(), 1u);
}

TEST_F(ProxyBrowserTest, ScriptsSeeA404WithItsBodyWhileADocument404FailsTheNavigation) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(fetchInPage("missing", "missing"), "404:no such page: missing");

    EXPECT_FALSE(loadAndWait("/KXAuth/portal/missing"));
    EXPECT_EQ(navigation->events.back(), "failProvisional");
    ASSERT_TRUE(navigation->error);
    auto error = std::dynamic_pointer_cast<const VKTHTTPError>(navigation->error);
    ASSERT_TRUE(error) << navigation->error->domain();
    EXPECT_EQ(error->domain(), VKTHTTPError::errorDomain);
    EXPECT_EQ(error->code(), 404);
    EXPECT_EQ(std::any_cast<URL>(error->userInfo().at(NSURLErrorFailingURLErrorKey)),
              *URL::make(url("/KXAuth/portal/missing")));
    // The page stays as it was.
    EXPECT_EQ(evaluateText("document.getElementById('out').textContent"), "portal");
}

TEST_F(ProxyBrowserTest, TwoSimultaneousRequestsForOneURLBothComplete) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    // Both wait together for a new browser session, so both are under way at once.
    forgetBrowserSession();
    portal->holdSessions();
    evaluateText("fetchInto('a', 'data.json'); fetchInto('b', 'data.json'); 'sent'");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return portal->gate().waiting() == 1; }));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return proxy->runningTaskCount() == 2; }));
    portal->gate().release();
    ASSERT_TRUE(waitForScript("window.results.a && window.results.b"));
    EXPECT_EQ(evaluateText("window.results.a"), R"(200:{"answer":42})");
    EXPECT_EQ(evaluateText("window.results.b"), R"(200:{"answer":42})");
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/data.json").size(), 2u);
    EXPECT_TRUE(waitUntilProxyIsIdle());
}

TEST_F(ProxyBrowserTest, TheBrowserSessionIsEstablishedAndRestored) {
    VKTVeltra::shared()->setOrvaneUIMode(true);
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_TRUE(cookieStorageHasSession());
    portal->scriptUpdateSession({401});
    EXPECT_EQ(fetchInPage("update", "updateSession"), "200:updated");
    const auto sessions = server.requests("GET", "/KXAuth/mobile");
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].query, "");
    EXPECT_EQ(sessions[1].query, "reAuth=true");
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/updateSession").size(), 2u);
    EXPECT_TRUE(cookieStorageHasSession());
    EXPECT_EQ(notifications.count(VKTWebViewProxy::sessionUnavailableNotification), 0u);
}

TEST_F(ProxyBrowserTest, SessionLossPostsItsNotification) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    portal->expireSessions();
    EXPECT_EQ(fetchInPage("data", "data.json"), "-1:");
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return notifications.count(VKTWebViewProxy::sessionUnavailableNotification) == 1; }));
    EXPECT_FALSE(cookieStorageHasSession());
    // An expired session is for the application to show, not a script failure to announce.
    EXPECT_EQ(notifications.count(VKTWebViewProxy::unableToLoadAJAXRequestNotification), 0u);
}

TEST_F(ProxyBrowserTest, AnAnswerAfterThePageGaveUpIsHarmless) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    forgetBrowserSession();
    portal->holdSessions();
    evaluateText(
        "window.pending = new XMLHttpRequest(); pending.open('GET', 'data.json'); pending.send();"
        " 'sent'");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return portal->gate().waiting() == 1; }));
    evaluateText("window.pending.abort(); 'aborted'");
    // The stop cancels the waiting request; its answer then meets a stopped task.
    ASSERT_TRUE(waitUntilProxyIsIdle());
    EXPECT_EQ(loggedCount("This task has already been stopped"), 1u);
    portal->gate().release();
    EXPECT_EQ(fetchInPage("after", "data.json"), R"(200:{"answer":42})");
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/data.json").size(), 1u);
}

}  // namespace
