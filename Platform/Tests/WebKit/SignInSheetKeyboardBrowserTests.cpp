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

// A field that the page focuses itself (autofocus, a script), not a finger, takes what the
// keyboard that comes up for it types: the page becomes the window's first responder, and keys
// typed at once land in the field.
TEST_F(SignInSheetKeyboardBrowserTest, AFieldThePageFocusesItselfTakesTheKeyboardsKeys) {
    ASSERT_NO_FATAL_FAILURE(showSheet());
    ASSERT_NE(window->firstResponder(), webView);
    run("document.getElementById('user').focus()");
    ASSERT_TRUE(pumpMainQueueUntil([] { return UIKeyboard::frameInScreen().has_value(); }));
    EXPECT_EQ(window->firstResponder(), webView);
    EXPECT_TRUE(UIKeyboard::typeText("qx-alice"));
    EXPECT_TRUE(waitForScript("document.getElementById('user').value === 'qx-alice'"))
        << evaluateText("document.getElementById('user').value");
}

// The keyboard is up only while a field that takes text has the focus: a new page (the consent
// page after Return in the login form, the login form again after a wrong password) comes
// without it until one of its own fields takes the focus, and a check box, a radio button or a
// button that takes the focus does not raise it.
TEST_F(SignInSheetKeyboardBrowserTest, OnlyAFieldThatTakesTextRaisesTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(showSheet());
    struct Case {
        const char* name;
        const char* page;
    };
    for (const auto& next : {
             Case{"the consent page",
                  "<body><form><button id='go'>Continue</button>"
                  "<a href='#'>[ Cancel ]</a></form></body>"},
             Case{"the login form again",
                  "<body><p>Wrong password.</p><form><input id='user'>"
                  "<input type='password'><button>Go</button></form>"},
         }) {
        SCOPED_TRACE(next.name);
        ASSERT_TRUE(loadAndWait("http://app.test/sign-in.html"));
        run("document.getElementById('user').focus()");
        ASSERT_TRUE(pumpMainQueueUntil([] { return UIKeyboard::frameInScreen().has_value(); }));
        handler->page("http://app.test/next.html", next.page);
        ASSERT_TRUE(loadAndWait("http://app.test/next.html"));
        EXPECT_TRUE(pumpMainQueueUntil([] { return !UIKeyboard::frameInScreen().has_value(); }))
            << "the keyboard stays over a page where no field has the focus";
    }
    handler->page("http://app.test/grant.html",
                  "<body><form><input type='checkbox' id='box'><input type='radio' id='radio'>"
                  "<button id='grant'>Grant access</button></form></body>");
    ASSERT_TRUE(loadAndWait("http://app.test/grant.html"));
    for (const char* control : {"box", "radio", "grant"}) {
        SCOPED_TRACE(control);
        // The focus message goes out before the evaluation's answer: handled once the answer
        // came and the main queue is drained.
        run(std::string("document.getElementById('") + control + "').focus()");
        drainMainQueue();
        EXPECT_FALSE(UIKeyboard::frameInScreen()) << "the keyboard came up without a text field";
    }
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
