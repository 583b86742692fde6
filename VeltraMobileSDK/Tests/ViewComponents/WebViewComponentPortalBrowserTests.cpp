// The web-view component over a portal served through the shared proxy: a script's request that
// fails (refused, cut off in its body, an untrusted certificate) only rejects its promise, as in a
// browser, while an XMLHttpRequest marked "X-Requested-With: XMLHttpRequest" still covers the
// portal with the error view.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/RawHTTPServer.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

class WebViewComponentPortalBrowserTest : public ProxyBrowserTest {
  protected:
    WebViewComponentPortalBrowserTest() {
        window->setRootViewController(UINavigationController::make(component));
        window->makeKeyAndVisible();
    }

    // The portal in the component's web view, its scripts run.
    bool loadPortal() {
        webView->load(URLRequest(URL::make(url("/KXAuth/portal/index.html"))));
        return waitForScript(
            "window.fetchInto !== undefined && "
            "document.getElementById('out').textContent === 'portal'");
    }

    std::shared_ptr<VKTWebViewComponent> component = VKTWebViewComponent::make("portal", webView);
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 480));
};

TEST_F(WebViewComponentPortalBrowserTest, AFailedFetchLeavesThePortalWhereAMarkedXHRShowsTheError) {
    // Its head promises more body than it sends before it closes.
    RawHTTPServer cutOff([](RawHTTPServer::Connection& connection) {
        connection.send(
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
            "Access-Control-Allow-Origin: *\r\nContent-Length: 100000\r\n\r\n"
            "qx partial");
    });
    // Its authority is trusted by nobody.
    LocalServer untrusted(LocalServer::Scheme::https);
    untrusted.on("GET", "/qx", LocalServer::reply(200, "qx"));
    const std::string refused = fmt::format("http://127.0.0.1:{}/qx", LocalServer::unusedPort());

    ASSERT_TRUE(loadPortal());
    struct Case {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"refused", refused},
        {"cut off in its body", cutOff.url("/qx")},
        {"untrusted certificate", untrusted.url("/qx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(awaitInPage(fmt::format("fetch('{}').then(r => r.text())", c.url)),
                  "error: Failed to fetch");
        drainMainQueue();
        EXPECT_FALSE(component->errorView());
        EXPECT_EQ(evaluateText("document.getElementById('out').textContent"), "portal");
    }
    EXPECT_EQ(notifications.count(VKTWebViewProxy::unableToLoadAJAXRequestNotification), 0u);

    // The request the portal marks as its own AJAX call, to a server that lets the portal ask it
    // (its preflight is answered) and then closes without an answer.
    RawHTTPServer dropping([](RawHTTPServer::Connection& connection) {
        if (connection.requestHead().starts_with("OPTIONS ")) {
            connection.send(
                "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\n"
                "Access-Control-Allow-Headers: X-Requested-With\r\n"
                "Content-Length: 0\r\nConnection: close\r\n\r\n");
        }
    });
    evaluateText(fmt::format("fetchInto('marked', '{}'); 'sent'", dropping.url("/qx")));
    ASSERT_TRUE(waitForScript("window.results.marked !== undefined"));
    EXPECT_EQ(evaluateText("window.results.marked"), "-1:");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return component->errorView() != nullptr; }));
    const std::string hostAndPort = dropping.url("").substr(std::string("http://").size());
    EXPECT_EQ(component->errorView()->message(), "No available connection to " + hostAndPort + ".");
    EXPECT_EQ(notifications.count(VKTWebViewProxy::unableToLoadAJAXRequestNotification), 1u);
}

}  // namespace
