// A portal page's pop-up in the web-view component, with a real page: window.open with an action
// link opens the component the link names, modally or pushed as its metadata says, and the
// page gets that component's web view as its window, whose page has it as opener; the pop-up's
// window.close() asks the component's owner to take it down. Any other address opens outside
// the application when it is not the server's, and gives the page no window.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"
#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"

namespace {

using namespace std::chrono_literals;

const std::string popUpPortalURL = std::string(trustedServer) + "/app/portal.html";

const std::string popUpPortalPage = R"(<!doctype html><script>
window.heard = [];
addEventListener('message', e => heard.push(String(e.data)));
// An action link that opens the component registered as `component` ("webView" unless given)
// under `name` with `metadata`.
window.actionLink = (path, name, metadata, component) => path + '?__vlxa-action__=' +
    encodeURIComponent(btoa(JSON.stringify(
        [{ windowName: name, component: component || 'webView', metadata: metadata }])));
window.ready = true;
</script><p>portal</p>)";

const std::string popUpPayPage = R"(<!doctype html><script>
window.heard = [];
addEventListener('message', e => {
    heard.push(String(e.data));
    if (e.data === 'close') window.close();
    else e.source.postMessage('pong:' + e.data, '*');
});
if (window.opener) opener.postMessage('ready:' + location.pathname + location.search, '*');
</script><p>pay</p>)";

// The component's owner: lets the component present what the page opens, and takes down what
// the page closes, as the client's tab bar layout does.
class PopUpOwner : public VKTWebViewComponentDelegate {
  public:
    bool webViewComponentPresent(VKTWebViewComponent&, const std::shared_ptr<VKTViewComponent>&,
                                 bool modally) override {
        presentedModally.push_back(modally);
        return false;
    }
    void webViewComponentDismiss(VKTWebViewComponent&,
                                 const std::shared_ptr<VKTViewComponent>& dismissed) override {
        dismissals.push_back(dismissed->identifier());
        auto navigation = dismissed->navigationController();
        if (navigation && navigation->presentingViewController())
            navigation->dismiss(false);
        else if (navigation)
            navigation->popViewController(false);
    }

    std::vector<bool> presentedModally;
    std::vector<std::string> dismissals;
};

class WebViewComponentWindowsBrowserTest : public WebViewTest {
  protected:
    SDKResources sdkResources_;
    WebViewComponentWindowsBrowserTest() {
        pages->page(popUpPortalURL, popUpPortalPage);
        pages->page(std::string(trustedServer) + "/app/pay.html", popUpPayPage);
        VKTWebViewProxy::shared()->addResourceHandler(pages);
        VKTViewComponent::registerClass<VKTWebViewComponent>("webView");
        component->setDelegate(owner);
        window->setRootViewController(UINavigationController::make(component));
        window->makeKeyAndVisible();
    }
    ~WebViewComponentWindowsBrowserTest() override {
        VKTViewComponent::registerClass(std::nullopt, "webView");
        VKTWebViewProxy::shared()->removeResourceHandler(pages);
    }

    bool loadPortal() {
        component->webView()->load(URLRequest(URL::make(popUpPortalURL)));
        return waitForScript(*component->webView(), "window.ready === true");
    }
    std::shared_ptr<VKTWebViewComponent> child(const std::string& name) {
        for (const auto& opened : component->childComponents()) {
            if (opened->identifier() == name)
                return std::dynamic_pointer_cast<VKTWebViewComponent>(opened);
        }
        return nullptr;
    }
    std::string portalText(const std::string& script) {
        return evaluateText(*component->webView(), script).value_or("<error>");
    }

    std::shared_ptr<InMemoryPages> pages = std::make_shared<InMemoryPages>();
    std::shared_ptr<PopUpOwner> owner = std::make_shared<PopUpOwner>();
    std::shared_ptr<VKTWebViewComponent> component = VKTWebViewComponent::make("portal");
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 480));
};

}  // namespace

// The page's window.open of an action link opened the component and showed its page, but the
// page got null and the pop-up no opener: a payment pop-up could not report its result. The
// component's web view is the page's window now, modally presented as the link asks.
TEST_F(WebViewComponentWindowsBrowserTest, APopUpOpensModallyAndIsThePagesWindow) {
    ASSERT_TRUE(loadPortal());
    EXPECT_EQ(portalText("window.w = window.open(actionLink('/app/pay.html', 'qxPay', "
                         "{modal: true})); String(w)"),
              "[object Window]");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return child("qxPay") != nullptr; }, 20s));
    auto pay = child("qxPay");
    // Presented modally, in a navigation controller of its own.
    auto presented = component->presentedViewController();
    ASSERT_TRUE(presented);
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(presented);
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->topViewController(), pay);
    EXPECT_EQ(owner->presentedModally, std::vector<bool>{true});

    // Its page, without the action marker, has the portal as opener; messages go both ways.
    ASSERT_TRUE(waitForScript(*component->webView(), "heard.includes('ready:/app/pay.html')"));
    EXPECT_EQ(evaluateText(*pay->webView(), "location.href"),
              std::string(trustedServer) + "/app/pay.html");
    runInPage(*component->webView(), "w.postMessage('qx-ping', '*'); 'sent'");
    ASSERT_TRUE(waitForScript(*component->webView(), "heard.includes('pong:qx-ping')"));
    EXPECT_EQ(evaluateText(*pay->webView(), "heard.join()"), "qx-ping");

    // The pop-up closes itself: its owner takes it down, and the portal sees its window closed.
    runInPage(*component->webView(), "w.postMessage('close', '*'); 'sent'");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !owner->dismissals.empty(); }, 20s));
    EXPECT_EQ(owner->dismissals, std::vector<std::string>{"qxPay"});
    pay.reset();
    navigation.reset();
    presented.reset();
    EXPECT_TRUE(waitForScript(*component->webView(), "w.closed"));
    EXPECT_FALSE(component->presentedViewController());
}

// Without "modal" the pop-up is pushed as the next page of the component's navigation.
TEST_F(WebViewComponentWindowsBrowserTest, APopUpWithoutModalIsPushedAsTheNextPage) {
    ASSERT_TRUE(loadPortal());
    EXPECT_EQ(portalText("window.w = window.open(actionLink('/app/pay.html', 'qxNext', {})); "
                         "String(w)"),
              "[object Window]");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return child("qxNext") != nullptr; }, 20s));
    EXPECT_EQ(component->navigationController()->topViewController(), child("qxNext"));
    EXPECT_FALSE(component->presentedViewController());
    EXPECT_TRUE(waitForScript(*component->webView(), "heard.includes('ready:/app/pay.html')"));
}

// Another host's address goes to the system, the server's own address without action opens
// nothing, and an action naming no registered component opens nothing: the page gets null each
// time, and no component is opened.
TEST_F(WebViewComponentWindowsBrowserTest, AnyOtherNewWindowIsNull) {
    ASSERT_TRUE(loadPortal());
    EXPECT_EQ(portalText("String(window.open('https://pay.example/checkout'))"), "null");
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] {
            const auto opened = UIApplication::shared()->openedURLs();
            return std::ranges::any_of(opened, [](const URL& url) {
                return url.absoluteString() == "https://pay.example/checkout";
            });
        },
        20s));
    EXPECT_EQ(portalText("String(window.open('/app/pay.html'))"), "null");
    EXPECT_EQ(
        portalText("String(window.open(actionLink('/app/pay.html', 'qxNone', {}, 'qxUnknown')))"),
        "null");
    drainMainQueue();
    EXPECT_TRUE(component->childComponents().empty());
    EXPECT_FALSE(component->presentedViewController());
}
