// A portal page's pop-up in the tab bar portal layout, with a real page in Chromium: the page's
// window.open of an action link opens a web-view component, modally over the layout or pushed
// onto the selected tab as the link asks, the page gets the pop-up's window, whose page has it as
// opener, and when the pop-up closes itself the layout takes it down and the page sees its
// window closed.

#include <gtest/gtest.h>

#include <chrono>

#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarPortalLayout.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"
#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"

namespace {

using namespace std::chrono_literals;

const std::string popUpPortalURL = std::string(trustedServer) + "/prweb/portal";

// The web-view component and the layout's page plug-in, registered as the application plug-ins
// do at launch, before any web view is made.
struct PopUpRegistration {
    PopUpRegistration() {
        VKTViewComponent::registerClass<VKTWebViewComponent>("webView");
        VKTWebView::registerPluginClass<PortalLayoutWebViewPlugin>();
    }
    ~PopUpRegistration() {
        VKTWebView::unregisterPluginClass<PortalLayoutWebViewPlugin>();
        VKTViewComponent::registerClass(std::nullopt, "webView");
    }
};

class PortalPopUpBrowserTest : private PopUpRegistration, public WebViewTest {
  protected:
    PortalPopUpBrowserTest() {
        registerClientBundle();
        pages->page(popUpPortalURL, R"(<!doctype html><script>
window.heard = [];
addEventListener('message', e => heard.push(String(e.data)));
window.vkt.configure({portal: {navigation: {items: [{id: 'qxCases', title: 'Cases'}]}}});
window.actionLink = (path, name, metadata) => path + '?__vlxa-action__=' + encodeURIComponent(
    btoa(JSON.stringify([{ windowName: name, component: 'webView', metadata: metadata }])));
window.ready = true;
</script>)");
        pages->page(std::string(trustedServer) + "/prweb/pay", R"(<!doctype html><script>
addEventListener('message', e => e.data === 'close' ? window.close()
    : e.source.postMessage('pong:' + e.data, '*'));
if (window.opener) opener.postMessage('ready', '*');
</script><p>pay</p>)");
        VKTWebViewProxy::shared()->addResourceHandler(pages);
        layout->setPortalRequest(std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get,
                                                                  *URL::make(popUpPortalURL), 60));
        window->setRootViewController(layout);
        window->makeKeyAndVisible();
        layout->view()->setFrame(window->frame());
    }
    ~PortalPopUpBrowserTest() override {
        window->setRootViewController(nullptr);
        VKTWebViewProxy::shared()->removeResourceHandler(pages);
    }

    VKTWebView& portal() { return *layout->portalComponent()->webView(); }
    std::shared_ptr<VKTViewComponent> popUp(const std::string& name) {
        for (const auto& child : layout->portalComponent()->childComponents()) {
            if (child->identifier() == name)
                return child;
        }
        return nullptr;
    }
    // Opens the pop-up and goes through a message both ways; false when any step failed.
    bool openAndGreet(const std::string& metadata) {
        if (evaluateText(portal(), "window.w = window.open(actionLink('/prweb/pay', 'qxPay', " +
                                       metadata + ")); String(w)") != "[object Window]")
            return false;
        if (!waitForScript(portal(), "heard.includes('ready')"))
            return false;
        runInPage(portal(), "w.postMessage('qx', '*'); 'sent'");
        return waitForScript(portal(), "heard.includes('pong:qx')");
    }

    std::shared_ptr<InMemoryPages> pages = std::make_shared<InMemoryPages>();
    std::shared_ptr<TabBarPortalLayout> layout = PortalLayout::make<TabBarPortalLayout>();
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
};

}  // namespace

TEST_F(PortalPopUpBrowserTest, AModalPopUpIsThePagesWindowUntilItClosesItself) {
    ASSERT_TRUE(waitForScript(portal(), "window.ready === true"));
    ASSERT_TRUE(openAndGreet("{modal: true}"));
    auto presented = std::dynamic_pointer_cast<UINavigationController>(
        layout->portalComponent()->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->topViewController(), popUp("qxPay"));
    presented.reset();

    runInPage(portal(), "w.postMessage('close', '*'); 'sent'");
    EXPECT_TRUE(waitForScript(portal(), "w.closed"));
    EXPECT_FALSE(layout->portalComponent()->presentedViewController());
    EXPECT_FALSE(popUp("qxPay"));
}

TEST_F(PortalPopUpBrowserTest, APopUpOnTheSelectedTabIsThePagesWindowUntilItClosesItself) {
    ASSERT_TRUE(waitForScript(portal(), "window.ready === true"));
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return layout->layoutController()->tabs().size() == 1; }, 20s));
    ASSERT_TRUE(openAndGreet("{}"));
    const auto& tab = layout->layoutController()->tabs()[0];
    EXPECT_EQ(tab->topViewController(), popUp("qxPay"));

    runInPage(portal(), "w.postMessage('close', '*'); 'sent'");
    EXPECT_TRUE(waitForScript(portal(), "w.closed"));
    EXPECT_FALSE(popUp("qxPay"));
}
