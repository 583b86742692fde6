/*
 * Runs RichTextView against its real web page and checks both directions: values set natively are
 * rendered in the page, and edits in the page reach the delegate. Each test starts with `loaded`,
 * which also installs the render counter that `renders` and `show` read. `show` is for a value
 * that must be rendered. Where something must not happen there is no event to wait for, so the
 * tests call `settle` and then look.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UIKit/UIScrollView.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/RichTextView.h"

namespace {

class RecordingDelegate : public RichTextViewDelegate {
  public:
    void richTextViewDidChangeValue(RichTextView&, const std::string& value) override {
        changes.push_back(value);
    }
    void richTextViewDidFocus(RichTextView&) override { ++focused; }
    std::vector<std::string> changes;
    int focused = 0;
};

class RichTextViewBrowserTest : public VeltraTest {
  protected:
    RichTextViewBrowserTest() { registerClientBundle(); }

    // A loaded editor page of the mode, its render function counted.
    std::shared_ptr<RichTextView> loaded(RichTextView::Mode mode, std::string placeholder = "") {
        auto view = RichTextView::make(mode, {"", "", std::move(placeholder)});
        view->setFrame(CGRect::make(0, 0, 320, 120));
        view->setDelegate(delegate);
        // The first render has to be over before the counter goes in. That is why the counts in
        // the tests start at 0 and the first `show` brings them to 1.
        EXPECT_TRUE(pumpMainQueueUntil([&] { return view->isInitialValueRendered(); }));
        EXPECT_TRUE(waitForScript(*view->webView(), "typeof window.render === 'function'"));
        // The wrapper passes on `this`, the arguments and the result, so the page behaves as
        // before while its calls are counted.
        runInPage(*view->webView(),
                  "window.renders = 0; const original = window.render;"
                  "window.render = function () { window.renders++;"
                  " return original.apply(this, arguments); };");
        return view;
    }
    std::string html(RichTextView& view) {
        // A failed evaluation becomes a text that no expected HTML equals, so it shows up as a
        // plain mismatch.
        return evaluateText(*view.webView(), "document.getElementById('editor').innerHTML")
            .value_or("<error>");
    }
    int renders(RichTextView& view) {
        return std::stoi(pageText(*view.webView(), "window.renders"));
    }
    // Renders the value and waits until the page shows it.
    void show(RichTextView& view, const std::string& value) {
        // Must be read before setValue. If the render came first, the count would already include
        // it and the wait for a higher one would run out.
        const int before = renders(view);
        view.setValue(value);
        EXPECT_TRUE(waitForScript(*view.webView(), "window.renders > " + std::to_string(before)));
    }

    // Lets what the page did so far reach the native side: a round trip to the page, then the
    // main queue's work.
    void settle(RichTextView& view) {
        pageText(*view.webView(), "0");
        drainMainQueue();
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(RichTextViewBrowserTest, EachChangeRendersOnceAndThePagesOwnChangeIsNotSentBack) {
    auto view = loaded(RichTextView::Mode::simple, "qxPlaceholder");
    show(*view, "<p>qxFirst</p>");
    EXPECT_EQ(renders(*view), 1);
    // The inline page reports what it was given, so that taken-over HTML reaches the widget.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !delegate->changes.empty(); }));
    EXPECT_EQ(delegate->changes.back(), "<p>qxFirst</p>");

    // The user types: the page reports it, and the same value coming back is not rendered.
    runInPage(*view->webView(),
              "const editor = document.getElementById('editor');"
              "editor.innerHTML = '<p>qxTyped</p>';"
              "editor.dispatchEvent(new Event('input'));");
    // Calling back() is allowed because the assertion above has made sure that at least one change
    // was recorded.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate->changes.back() == "<p>qxTyped</p>"; }));
    view->setValue("<p>qxTyped</p>");
    // `show` cannot be used for this value, since it waits for a render that must not come.
    settle(*view);
    EXPECT_EQ(renders(*view), 1);

    // The body wrapper is dropped on the way in: only the paragraph inside it ends up in the
    // editor.
    show(*view, "<body><p>qxSecond</p></body>");
    EXPECT_EQ(renders(*view), 2);
    EXPECT_EQ(html(*view), "<p>qxSecond</p>");
}

TEST_F(RichTextViewBrowserTest, QuotesBackslashesAndLineBreaksSurviveTheRenderCall) {
    auto view = loaded(RichTextView::Mode::advanced, "it's \"q\"\\\n");
    // Holds the characters that could end or alter a JavaScript string literal: both quotes, a
    // backslash, line breaks and U+2028, which older JavaScript treats as a line terminator. They
    // all come back unchanged except the carriage return, which is read back as a line feed.
    const std::string value = "<p>it's \"quoted\" \\ back\nslash\r\ttab \u2028 end</p>";
    show(*view, value);
    EXPECT_EQ(evaluateText(*view->webView(), "ref.current.getHtml()"),
              "<p>it's \"quoted\" \\ back\nslash\n\ttab \u2028 end</p>");
    EXPECT_EQ(
        evaluateText(*view->webView(), "document.getElementById('editor').dataset.placeholder"),
        "it's \"q\"\\\n");
}

TEST_F(RichTextViewBrowserTest, ServerHTMLRunsNothing) {
    auto view = loaded(RichTextView::Mode::simple);
    // Each sample would write its own word to window.ran, the frame through its parent, so one
    // check covers them all. The script and the frame vanish with their content, while the image,
    // link and div stay and lose only the handler or address. Browsers ignore the space before
    // "javascript:", so the address must be recognised with it.
    show(*view,
         "<p>qxText</p><script>window.ran = 'script';</script>"
         "<img src=\"qx-missing.png\" onerror=\"window.ran = 'onerror'\">"
         "<a href=\" javascript:window.ran = 'link'\">qxLink</a>"
         "<iframe srcdoc=\"<script>parent.ran = 'frame'</script>\"></iframe>"
         "<div onmouseover=\"window.ran = 'hover'\" style=\"color: red\">qxStyled</div>");
    settle(*view);
    EXPECT_EQ(pageText(*view->webView(), "typeof window.ran"), "undefined");
    EXPECT_EQ(html(*view),
              "<p>qxText</p><img src=\"qx-missing.png\"><a>qxLink</a>"
              "<div style=\"color: red\">qxStyled</div>");
    // The page's policy admits only its own script: a script element added later runs nothing.
    runInPage(*view->webView(),
              "const added = document.createElement('script');"
              "added.textContent = \"window.ran = 'added'\";"
              "document.body.appendChild(added);");
    settle(*view);
    EXPECT_EQ(pageText(*view->webView(), "typeof window.ran"), "undefined");
}

TEST_F(RichTextViewBrowserTest, TheViewerFitsItsContentAndEditsNothing) {
    auto view = loaded(RichTextView::Mode::viewer, "qxIgnored");
    show(*view, "<p>qxOne</p><p>qxTwo</p><p>qxThree</p>");
    const auto scroll = view->webView()->scrollView();
    const auto height = [&] { return scroll->contentSize().height; };
    // The scroll view learns the content's size some time after the render, so the height is
    // polled before it is compared.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return height() > 0; }));
    const double page = std::stod(pageText(
        *view->webView(), "Math.ceil(document.documentElement.getBoundingClientRect().height)"));
    EXPECT_EQ(height(), page);
    const double oneLine = std::stod(pageText(
        *view->webView(), "document.querySelector('#editor p').getBoundingClientRect().height"));
    // Three paragraphs must take more than twice the height of one, which rules out a page that
    // was measured with only part of its content.
    EXPECT_GT(page, 2 * oneLine);
    EXPECT_EQ(pageText(*view->webView(), "document.getElementById('editor').isContentEditable"),
              "false");
    EXPECT_EQ(
        evaluateText(*view->webView(), "document.getElementById('editor').dataset.placeholder"),
        "");
    // The viewer reports no changes.
    EXPECT_TRUE(delegate->changes.empty());
}

}  // namespace
