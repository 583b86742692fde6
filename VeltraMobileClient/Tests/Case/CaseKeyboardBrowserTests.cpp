// A web tab of the case screen in Chromium: the focused input far down the page is scrolled
// above the keyboard by the case screen's scroll view, which moves back when the keyboard goes.

#include <gtest/gtest.h>

#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTransitions.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"

namespace {

constexpr const char* caseTabURL = "https://qx.example/prweb/case?view=qyNotes";

class CaseKeyboardBrowserTest : public VeltraTest {
  protected:
    CaseKeyboardBrowserTest() {
        registerClientBundle();
        VKTVeltra::shared()->setServerURL(URL::make("https://qx.example/prweb"));
        VKTWebViewProxy::shared()->addResourceHandler(page);
    }
    ~CaseKeyboardBrowserTest() override {
        UIKeyboard::hide();
        window->setRootViewController(nullptr);
        VKTWebViewProxy::shared()->removeResourceHandler(page);
        VKTVeltra::shared()->setServerURL(std::nullopt);
    }

    // An input 520 CSS pixels down a page, under the keyboard once focused.
    std::shared_ptr<InMemoryPages> page = std::make_shared<InMemoryPages>(
        caseTabURL,
        "<html><body style='margin:0'><div style='height:520px'></div>"
        "<input id='qxNote' style='height:30px'><div style='height:400px'></div></body></html>");
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
};

TEST_F(CaseKeyboardBrowserTest, AFocusedInputOfAWebTabScrollsAboveTheKeyboard) {
    auto screen = CaseViewController::make();
    auto web = WebViewController::make(WKWebViewConfiguration::make());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    screen->setTabs({"Notes"}, 0);
    screen->setTabControllers({web});
    web->load(*URL::make(caseTabURL));
    window->layoutIfNeeded();
    ASSERT_TRUE(waitForScript(*web->webView(), "document.getElementById('qxNote') !== null"));
    const auto& tracker = screen->keyboardTracker();
    ASSERT_EQ(tracker->webView(), web->webView());
    EXPECT_EQ(screen->scrollView()->contentInsetAdjustmentBehavior(),
              UIScrollView::ContentInsetAdjustmentBehavior::never);
    ASSERT_TRUE(waitForScript(*web->webView(),
                              "document.getElementById('qxNote').focus(), "
                              "document.activeElement.id === 'qxNote'"));

    const CGFloat before = screen->scrollView()->contentOffset().y;
    const CGFloat webTop = web->webView()->convertPoint({0, 0}, nullptr).y;
    const CGFloat inset = screen->scrollView()->contentInset().bottom;
    UIKeyboard::show();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return tracker->lastDeltaOffset().has_value(); }));
    EXPECT_TRUE(tracker->isKeyboardPresented());
    // The field's bottom (its height counted as 70) sits on the keyboard's top.
    const CGFloat keyboardTop = 844 - UIKeyboard::height;
    EXPECT_EQ(*tracker->lastDeltaOffset(), webTop + 520 + 70 - keyboardTop);
    EXPECT_EQ(screen->scrollView()->contentOffset().y, before + *tracker->lastDeltaOffset());
    EXPECT_GT(screen->scrollView()->contentInset().bottom, 0);

    // A layout pass while it is up keeps what the tracker did; a second show is ignored;
    // hiding scrolls back and restores the inset.
    screen->view()->setNeedsLayout();
    window->layoutIfNeeded();
    ASSERT_TRUE(tracker->lastDeltaOffset().has_value());
    UIKeyboard::show();
    UIKeyboard::hide();
    EXPECT_EQ(screen->scrollView()->contentOffset().y, before);
    EXPECT_EQ(screen->scrollView()->contentInset().bottom, inset);
    EXPECT_FALSE(tracker->isKeyboardPresented());
}

}  // namespace
