// The sign-in sheet's page raises the software keyboard when one of its fields takes the focus,
// as a native field does, and lets it go when none has it any more.

#include <gtest/gtest.h>

#include "Platform/AuthenticationServices/WebAuthenticationSheet.h"
#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

// A sign-in sheet filling a phone-sized key window, its page loaded with one field.
class SignInSheetKeyboardBrowserTest : public WebKitBrowserTest {
  protected:
    void showSheet() {
        sheet = std::make_shared<WebAuthenticationSheet>(webView, [] {});
        window = UIWindow::make(CGRect::make(0, 0, 390, 844));
        window->makeKeyAndVisible();
        sheet->view()->setFrame(window->bounds());
        window->addSubview(sheet->view());
        window->layoutIfNeeded();
        const std::string page = "http://app.test/sign-in.html";
        handler->page(page, "<body><input id='user'><button id='go'>Go</button></body>");
        ASSERT_TRUE(loadAndWait(page));
    }

    std::shared_ptr<WebAuthenticationSheet> sheet;
    std::shared_ptr<UIWindow> window;
};

TEST_F(SignInSheetKeyboardBrowserTest,
       TheSignInSheetsFieldBringsTheKeyboardUpAndItsBlurTakesItDown) {
    ASSERT_NO_FATAL_FAILURE(showSheet());
    ASSERT_FALSE(UIKeyboard::frameInScreen());

    run("document.getElementById('user').focus()");
    EXPECT_TRUE(pumpMainQueueUntil([] { return UIKeyboard::frameInScreen().has_value(); }))
        << "no keyboard for the page's field";
    run("document.getElementById('user').blur()");
    EXPECT_TRUE(pumpMainQueueUntil([] { return !UIKeyboard::frameInScreen().has_value(); }))
        << "the keyboard stays with no field in front";
}

// The page reports its field a turn late, after the key that sent the form: by then the sheet
// is on its way out, and the keyboard must not come back over the screen after it.
TEST_F(SignInSheetKeyboardBrowserTest, AFieldReportedAsTheSheetGoesLeavesTheKeyboardDown) {
    ASSERT_NO_FATAL_FAILURE(showSheet());
    run("document.getElementById('user').focus()");
    ASSERT_TRUE(pumpMainQueueUntil([] { return UIKeyboard::frameInScreen().has_value(); }));

    sheet->viewWillDisappear(true);
    ASSERT_FALSE(UIKeyboard::frameInScreen());
    // The message goes out before the evaluation's answer, so it has been handled once the
    // answer came and the main queue is drained.
    run("window.webkit.messageHandlers.veltraSheetFieldFocus.postMessage(true)");
    drainMainQueue();
    EXPECT_FALSE(UIKeyboard::frameInScreen()) << "the keyboard came back as the sheet went";
}

}  // namespace
