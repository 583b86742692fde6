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

namespace {

constexpr const char* pageURL = "https://qx.example/prweb/page";

// Serves the one page the test loads and counts its loads.
class CountingPage : public VKTWebResourceHandler {
  public:
    bool canLoad(const std::shared_ptr<VKTWebView>&,
                 const std::shared_ptr<VKTWebResourceTask>& task) override {
        return task->request().url() && task->request().url()->absoluteString() == pageURL;
    }
    void start(const std::shared_ptr<VKTWebView>&,
               const std::shared_ptr<VKTWebResourceTask>& task) override {
        ++loads;
        const std::string html = "<html><body><h1>qx page</h1></body></html>";
        task->didReceiveResponse(
            HTTPURLResponse::make(*task->request().url(), 200, "HTTP/1.1",
                                  HTTPHeaderFields{{"Content-Type", "text/html; charset=utf-8"}}));
        task->didReceiveData(Bytes(html.begin(), html.end()));
        task->didFinish();
        if (auto delegate = this->delegate())
            delegate->webResourceHandlerResourceTaskDidComplete(*this, task, nullptr);
    }
    void stop(const std::shared_ptr<VKTWebView>&,
              const std::shared_ptr<VKTWebResourceTask>&) override {}

    std::atomic<int> loads{0};
};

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

    std::shared_ptr<CountingPage> page = std::make_shared<CountingPage>();
};

TEST_F(WebViewControllerBrowserTest, RefreshReloadsTheShownPageWithoutAskingTheEngine) {
    auto owner = std::make_shared<ScriptedOwner>();
    auto controller = WebViewController::make(WKWebViewConfiguration::make());
    controller->setDelegate(owner);
    controller->loadViewIfNeeded();

    controller->load(*URL::make(pageURL));
    ASSERT_TRUE(waitForScript(*controller->webView(),
                              "document.querySelector('h1')?.textContent === 'qx page'"));
    EXPECT_EQ(page->loads, 1);
    EXPECT_EQ(controller->webView()->url()->absoluteString(), pageURL);
    EXPECT_EQ(owner->failures, 0);

    // The reload of the shown URL stays in the page, even though the engine would take it now.
    owner->routes = true;
    owner->asked = 0;
    controller->refresh();
    EXPECT_TRUE(controller->activityIndicator()->isAnimating());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return page->loads == 2; }, std::chrono::seconds(20)));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !controller->activityIndicator()->isAnimating(); },
                                   std::chrono::seconds(20)));
    EXPECT_EQ(owner->asked, 0);
    EXPECT_EQ(owner->failures, 0);
}

}  // namespace
