/*
 * Loads a page served from memory into a real web view and checks that a refresh fetches it again
 * without consulting the URL router. The fixture sets the shared server URL and registers the
 * page's handler with the shared proxy, and its destructor undoes both. One scripted object is
 * delegate and router at once, and the test reads its counters together with the number of times
 * the page was served.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "Platform/URLLoading/URLResponse.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/WebViewController.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"

namespace {

constexpr const char* pageURL = "https://qx.example/prweb/page";

class ScriptedOwner : public WebViewURLRouter, public WebViewControllerDelegate {
  public:
    bool tryOpenUrl(const std::string&) override {
        ++asked;
        return routes;
    }
    void webViewControllerDidFailNavigation(WebViewController&, const ErrorPtr&,
                                            std::function<void()>) override {
        ++failures;
    }
    // The returned pointer shares ownership with anchor, not with this object: it points at the
    // owner, but only the int is counted. Holding the router therefore doesn't keep the owner
    // alive.
    std::shared_ptr<WebViewURLRouter> layoutPresenterRouter() override {
        return std::shared_ptr<WebViewURLRouter>(anchor, this);
    }
    std::shared_ptr<int> anchor = std::make_shared<int>(0);
    bool routes = false;
    int asked = 0;
    int failures = 0;
};

class WebViewControllerBrowserTest : public VeltraTest {
  protected:
    WebViewControllerBrowserTest() {
        VKTVeltra::shared()->setServerURL(URL::make("https://qx.example/prweb"));
        VKTWebViewProxy::shared()->addResourceHandler(page);
    }
    ~WebViewControllerBrowserTest() override {
        VKTWebViewProxy::shared()->removeResourceHandler(page);
        VKTVeltra::shared()->setServerURL(std::nullopt);
    }

    std::shared_ptr<InMemoryPages> page =
        std::make_shared<InMemoryPages>(pageURL, "<html><body><h1>qx page</h1></body></html>");
};

TEST_F(WebViewControllerBrowserTest, RefreshReloadsTheShownPageWithoutAskingTheEngine) {
    auto owner = std::make_shared<ScriptedOwner>();
    auto controller = WebViewController::make(WKWebViewConfiguration::make());
    controller->setDelegate(owner);
    controller->loadViewIfNeeded();

    controller->load(*URL::make(pageURL));
    ASSERT_TRUE(waitForScript(*controller->webView(),
                              "document.querySelector('h1')?.textContent === 'qx page'"));
    EXPECT_EQ(page->served, 1);
    EXPECT_EQ(controller->webView()->url()->absoluteString(), pageURL);
    EXPECT_EQ(owner->failures, 0);

    // The reload of the shown URL stays in the page, even though the engine would take it now.
    owner->routes = true;
    // Drops what the first load counted, so the zero expected below speaks for the refresh alone.
    owner->asked = 0;
    controller->refresh();
    EXPECT_TRUE(controller->activityIndicator()->isAnimating());
    // The first load left served at 1, so reaching 2 proves that the refresh fetched the page
    // again and didn't merely redraw it.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return page->served == 2; }, std::chrono::seconds(20)));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !controller->activityIndicator()->isAnimating(); },
                                   std::chrono::seconds(20)));
    EXPECT_EQ(owner->asked, 0);
    EXPECT_EQ(owner->failures, 0);
}

}  // namespace
