/*
 * Checks helpers used by forms: the identity of an autocomplete option, editor page names,
 * escaping text for JavaScript, installing a search bar and scrolling to a field. All but the last
 * are direct calls compared with literal results. The scroll handler collects the views sent to it
 * in windows of 500 ms, so its fixture moves the clock and drains the main queue to reach a
 * window's end.
 */
#include <gtest/gtest.h>

#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"

namespace {

using namespace std::chrono_literals;

TEST(FormAutocompleteOptionTest, TheIdentityRunsTheLabelsAndValueTogether) {
    EXPECT_EQ((FormAutocompleteOption{"A", std::nullopt, "1"}.id()), "A1");
    EXPECT_EQ((FormAutocompleteOption{"A", "x", "1"}.id()), "A1x");
    EXPECT_EQ(FormAutocompleteOption::empty().id(), "");
    // Equal addresses show that the empty option is one shared instance, not a new object for each
    // call.
    EXPECT_EQ(&FormAutocompleteOption::empty(), &FormAutocompleteOption::empty());
    // An absent second label and an empty one make different options, although run together with
    // the rest both read "A1".
    EXPECT_NE((FormAutocompleteOption{"A", std::nullopt, "1"}),
              (FormAutocompleteOption{"A", "", "1"}));
}

TEST(RichTextViewModeTest, EachModeNamesItsEditorPage) {
    for (const auto& [mode, raw] : {std::pair{RichTextViewMode::simple, "index_simple"},
                                    std::pair{RichTextViewMode::advanced, "index"},
                                    std::pair{RichTextViewMode::viewer, "index_viewer"}}) {
        EXPECT_EQ(rawValue(mode), raw);
        EXPECT_EQ(richTextViewModeFromRawValue(raw), mode);
    }
    // Matching is exact and respects case; a name that fits no mode gives nullopt, not a default
    // mode.
    EXPECT_EQ(richTextViewModeFromRawValue("Index"), std::nullopt);
    EXPECT_EQ(richTextViewModeFromRawValue(""), std::nullopt);
}

// Backslashes have to be doubled before quotes are escaped. The input \' becomes \\\' that way; in
// the opposite order the backslash added for the quote would itself be doubled, giving \\\\' and
// leaving the quote unescaped.
TEST(JavaScriptEscapedTest, EscapesOnceInTheRightOrder) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\\nb", "a\\\\nb"},  // a backslash and n stay two characters, not a line feed
        {"it's", "it\\'s"},
        {"say \"qx\"", "say \\\"qx\\\""},
        {"1\n2\r3\t4", "1\\n2\\r3\\t4"},
        {"x\u2028y\u2029z\u0085", "x\\u{2028}y\\u{2029}z\\u{0085}"},
        {"\\'", "\\\\\\'"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(javaScriptEscaped(text), escaped) << text;
}

TEST(InstallSearchControllerTest, TheSearchBarStaysAndTheContentStaysReadableWhileSearching) {
    UINavigationItem item;
    auto search = UISearchController::make();
    // Set to the opposite of the expected value first, so the check below proves that installing
    // changed it.
    search->setHidesNavigationBarDuringPresentation(false);
    installSearchController(item, search);
    EXPECT_EQ(item.searchController(), search);
    EXPECT_TRUE(search->hidesNavigationBarDuringPresentation());
    EXPECT_FALSE(search->obscuresBackgroundDuringPresentation());
    EXPECT_FALSE(item.hidesSearchBarWhenScrolling());
}

class FormScrollHandlerTest : public VeltraTest {
  protected:
    FormScrollHandlerTest() {
        scrollView->setFrame(CGRect::make(0, 0, 390, 600));
        // The column starts at 900, below the 600 points that are visible, so the fields at 900,
        // 1000 and 1100 all need a scroll to be seen.
        stack->setFrame(CGRect::make(0, 900, 390, 800));
        scrollView->addSubview(stack);
        for (int i = 0; i < 3; ++i) {
            auto field = UIView::make(CGRect::make(10, 100.0 * i, 370, 44));
            stack->addSubview(field);
            fields.push_back(field);
        }
    }
    void advance(std::chrono::milliseconds by) {
        clock().advance(by);
        drainMainQueue();
    }

    std::shared_ptr<UIScrollView> scrollView = UIScrollView::make();
    std::shared_ptr<UIView> stack = UIView::make();
    std::vector<std::shared_ptr<UIView>> fields;
    std::shared_ptr<FormScrollHandler> handler = FormScrollHandler::make(scrollView);
};

TEST_F(FormScrollHandlerTest, ThreeViewsInOneWindowScrollOnceToTheFirstWhenTheWindowEnds) {
    advance(100ms);
    // The first view sent wins, not the topmost one: fields[0] lies higher but arrives second, and
    // the request below is for fields[1].
    handler->send(fields[1]);
    handler->send(fields[0]);
    handler->send(fields[2]);
    advance(399ms);
    EXPECT_TRUE(scrollView->scrollRequests().empty());
    advance(1ms);  // the window that began at 0 ends at 500 ms
    ASSERT_EQ(scrollView->scrollRequests().size(), 1u);
    const auto& request = scrollView->scrollRequests().front();
    EXPECT_EQ(request.rect, CGRect::make(0, 1000, 370, 44));  // nested: 900 + 100, x always 0
    EXPECT_TRUE(request.animated);
    // The smallest scroll that shows the whole field: its bottom edge at 1044 meets the bottom of
    // the 600-point view at an offset of 444.
    EXPECT_EQ(scrollView->contentOffset().y, 1044 - 600);

    handler->send(fields[2]);  // the next window
    advance(500ms);
    EXPECT_EQ(scrollView->scrollRequests().size(), 2u);
    advance(2s);
    EXPECT_EQ(scrollView->scrollRequests().size(), 2u);  // empty windows scroll nowhere
}

TEST_F(FormScrollHandlerTest, AViewThatLeftOrAScrollViewThatWentIsDropped) {
    handler->send(fields[0]);
    // The view leaves after it was sent but before the window ends, so its place in the hierarchy
    // has to be judged when the window closes.
    fields[0]->removeFromSuperview();
    advance(500ms);
    EXPECT_TRUE(scrollView->scrollRequests().empty());

    handler->send(fields[1]);
    // With the fixture's own pointer reset, this expires only if the handler keeps no strong
    // reference to the scroll view.
    std::weak_ptr<UIScrollView> gone = scrollView;
    stack->removeFromSuperview();
    scrollView.reset();
    advance(500ms);
    EXPECT_TRUE(gone.expired());
}

}  // namespace
