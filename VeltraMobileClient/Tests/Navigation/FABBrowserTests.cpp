// The floating button of a page shown in a tab, with a real page in Chromium: the page's
// configuration shows the button on the tab bar, and a tap reaches the page as "fabItemClick".

#include <gtest/gtest.h>

#include <chrono>

#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FabComponentObserver.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/UIWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"
#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"

namespace {

using namespace std::chrono_literals;

// The web view component, its page plug-in and the floating button's component observer,
// registered as the application plug-ins do before any component or web view is made.
struct FABRegistration {
    FABRegistration() {
        VKTViewComponent::registerClass<VKTWebViewComponent>("webView");
        VKTWebView::registerPluginClass<UIWebViewPlugin>();
        VKTViewComponentObserver::registerClass<FabComponentObserver>(
            FabComponentObserver::observerName);
    }
    ~FABRegistration() {
        VKTViewComponentObserver::registerClass(nullptr, FabComponentObserver::observerName);
        VKTWebView::unregisterPluginClass<UIWebViewPlugin>();
        VKTViewComponent::registerClass(std::nullopt, "webView");
    }
};

// A page shown in a tab, with a floating button in its configuration, listening for its taps.
class FABBrowserTest : private FABRegistration, public WebViewTest {
  protected:
    FABBrowserTest() {
        registerSDKBundle();
        registerClientBundle();
        VKTWebViewProxy::shared()->addResourceHandler(pages);
        IconFontResolver::shared()->configure(IconFontsMapping::mapping(
            R"({"iconFonts": {"DejaVuSans": {"icons": {"plus": {"code": "+"}}}}})"));
        UIView::setCompletesAnimationsOnClock(true);
        FABItem::shared().setConfiguration(std::nullopt);
        FABItem::shared().setEnabled(true);
    }
    ~FABBrowserTest() override {
        window->setRootViewController(nullptr);
        // The button's last animations end before the next test finds it.
        FABItem::shared().update(std::nullopt);
        FABItem::shared().setConfiguration(std::nullopt);
        clock().advance(1s);
        drainMainQueue();
        FABItem::shared().view()->detach();
        UIView::setCompletesAnimationsOnClock(false);
        VKTWebViewProxy::shared()->removeResourceHandler(pages);
    }

    std::shared_ptr<InMemoryPages> pages = std::make_shared<InMemoryPages>(
        pageURL,
        "<html><body><script>"
        "window.clicks = [];"
        "window.vkt.ui.addEventListener('fabItemClick',"
        "  e => window.clicks.push(JSON.stringify(e.detail)));"
        "window.vkt.configure({fab: {icon: 'plus', userInfo: {qxCreate: 'qxCase'}}});"
        "window.ready = true;"
        "</script></body></html>");
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));

    static inline const std::string pageURL = std::string(trustedServer) + "/prweb/cases";
};

TEST_F(FABBrowserTest, ATapOnThePagesButtonReachesThePageAsFabItemClick) {
    auto component = std::dynamic_pointer_cast<VKTWebViewComponent>(
        VKTViewComponent::makeComponent("webView", "qxCases", {}, nullptr));
    ASSERT_TRUE(component);
    auto webView = component->webView();
    auto tabs = UITabBarController::make();
    tabs->setViewControllers({component});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    auto log = std::make_shared<NavigationLog>();
    webView->setNavigationDelegate(log);
    ASSERT_TRUE(loadAndWait(*webView, URLRequest(URL::make(pageURL)), *log));
    ASSERT_TRUE(waitForScript(*webView, "window.ready === true"));
    ASSERT_TRUE(
        pumpMainQueueUntil([] { return FABItem::shared().configuration().has_value(); }, 20s));
    const auto fab = FABItem::shared().view();
    EXPECT_EQ(fab->superview(), tabs->tabBar());
    clock().advance(1s);  // the button's appearance ends
    drainMainQueue();

    fab->tap({28, 28});
    ASSERT_TRUE(waitForScript(*webView, "window.clicks.length === 1"));
    EXPECT_EQ(evaluateText(*webView, "window.clicks[0]"), R"({"qxCreate":"qxCase"})");
}

}  // namespace
