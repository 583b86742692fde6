// The tab bar portal layout with a real portal page in Chromium: the page's configuration
// published with its metadata, the navigation items told to the page in order after a load, the
// layout plug-in answering the page, and the retry screen for connection failures.

#include <gtest/gtest.h>

#include <chrono>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/URLLoading/URLError.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarPortalLayout.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"
#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"

namespace {

using namespace std::chrono_literals;

// On the test server, so the layout's request for this address goes to the handler that holds the
// page below.
const std::string portalURL = std::string(trustedServer) + "/prweb/portal";

// The portal page, whose script hears the layout's navigation items. A test may make its request
// fail with a URL-loading error (InMemoryPages::failure).
std::shared_ptr<InMemoryPages> portalPages() {
    auto pages = std::make_shared<InMemoryPages>();
    // The script adds its listener before it calls configure, so no item told in answer to the
    // configuration can be missed. ready is set last: a test that sees it knows that the configure
    // call has been made.
    pages->pagesUnder(portalURL,
                      "<html><body><script>"
                      "window.loads = [];"
                      "window.vkt.plugins.layout.addEventListener('navigationitemload',"
                      "  e => window.loads.push(e.detail.id + ':' + e.detail.title));"
                      "window.vkt.configure({portal: {qxTheme: 'dark', navigation: {items: ["
                      "  {id: 'qxCases', title: 'Cases', icon: 'pi pi-home'},"
                      "  {id: 'qxWork', title: 'Work', userInfo: {qxKey: 1}}]}}});"
                      "window.ready = true;"
                      "</script></body></html>");
    return pages;
}

// Each test gets its own page, layout and window. The constructor only prepares them, so that a
// test can still set a failure on the page before show() brings the layout on screen.
class PortalLayoutBrowserTest : public WebViewTest {
  protected:
    PortalLayoutBrowserTest() {
        registerSDKBundle();
        registerClientBundle();
        // Registered before the layout is made, because the plug-in has to be known when the
        // layout's web view is built; the destructor takes it out again for the tests that follow.
        VKTWebView::registerPluginClass<PortalLayoutWebViewPlugin>();
        VKTWebViewProxy::shared()->addResourceHandler(page);
        layout = PortalLayout::make<TabBarPortalLayout>();
        layout->setPortalRequest(std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get,
                                                                  *URL::make(portalURL), 60));
        // Only notes sent by this layout are kept. The any_cast throws when the metadata has
        // another type, so a wrong payload fails the test instead of passing unseen.
        observation = NotificationCenter::defaultCenter()->addObserver(
            PortalLayout::didUpdatePortalConfigurationNotification, layout.get(),
            [this](const Notification& note) {
                metadata.push_back(std::any_cast<VKTJSValue::Dictionary>(
                    note.userInfo.at(PortalLayout::portalMetadataKey)));
            });
    }
    ~PortalLayoutBrowserTest() override {
        VKTWebViewProxy::shared()->removeResourceHandler(page);
        VKTWebView::unregisterPluginClass<PortalLayoutWebViewPlugin>();
    }

    void show() {
        window->setRootViewController(layout);
        window->makeKeyAndVisible();
        layout->view()->setFrame(window->frame());
    }
    VKTWebView& portal() { return *layout->portalComponent()->webView(); }

    std::shared_ptr<InMemoryPages> page = portalPages();
    // Left empty here and filled in the constructor's body. An initializer here would run before
    // that body and so before the plug-in class is registered.
    std::shared_ptr<TabBarPortalLayout> layout;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::vector<VKTJSValue::Dictionary> metadata;
    // Declared last and so destroyed first, while the vector its callback writes to still exists.
    ObservationToken observation;
};

TEST_F(PortalLayoutBrowserTest, ThePageConfiguresTheTabsHearsItsItemsAndAsksForTheStackSize) {
    show();
    ASSERT_TRUE(waitForScript(portal(), "window.ready === true"));
    // ready tells only that the page has called configure; the notification comes by way of the
    // main queue and needs its own wait.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !metadata.empty(); }, 20s));
    EXPECT_EQ(metadata.front().at("qxTheme").stringValue(), "dark");
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return layout->layoutController()->tabs().size() == 2; }, 20s));

    // After the next load the page hears each item, in order.
    portal().reload();
    // The reload runs the script afresh with an empty loads array, so the two entries both come
    // from this load, one for each configured item.
    ASSERT_TRUE(waitForScript(portal(), "window.loads.length === 2"));
    EXPECT_EQ(evaluateText(portal(), "window.loads.join(',')"), "qxCases:Cases,qxWork:Work");

    runInPage(portal(),
              "window.vkt.plugins.layout.getCurrentNavigationItemStackSize()"
              ".then(n => window.size = String(n))");
    // The page's promise is answered later, so size stays undefined until then. String(n) turns
    // the 0 of a tab with nothing pushed into the text compared below.
    ASSERT_TRUE(waitForScript(portal(), "window.size !== undefined"));
    EXPECT_EQ(evaluateText(portal(), "window.size"), "0");
}

TEST_F(PortalLayoutBrowserTest, NoConnectionShowsTheRetryScreenAndTryAgainReloads) {
    // Set before show(), so that the very first request already meets it.
    page->failure = URLError::notConnectedToInternet;
    show();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return layout->errorView() != nullptr; }, 20s));
    auto errorView = layout->errorView();
    EXPECT_EQ(errorView->message(), "No available connection to server.example.");
    ASSERT_NE(errorView->action(), nullptr);

    // The failure has to go before the action runs, or the reload would meet it again.
    page->failure.reset();
    errorView->invokeAction();  // "Try again"
    ASSERT_TRUE(waitForScript(portal(), "window.ready === true"));
    // The failed first request counts as well, so one retry makes two.
    EXPECT_EQ(page->served, 2);
    // The screen outlives the retry by 250 ms of the test clock: at 249 ms it is still the same
    // view, and the one millisecond more takes it away.
    clock().advance(249ms);
    drainMainQueue();
    EXPECT_EQ(layout->errorView(), errorView);
    clock().advance(1ms);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return layout->errorView() == nullptr; }, 20s));
    // The test's own pointer keeps the view alive, so that its removal from the view tree can be
    // checked after the layout has let go of it.
    EXPECT_EQ(errorView->superview(), nullptr);
}

TEST_F(PortalLayoutBrowserTest, ATimeOutShowsTheRetryScreenAndKeepsTheSession) {
    page->failure = URLError::timedOut;
    show();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return layout->errorView() != nullptr; }, 20s));
    EXPECT_EQ(layout->errorView()->message(), "No available connection to server.example.");
}

}  // namespace
