/*
 * Drives the small controls directly, with no window or run loop: gestures are fired, layout and
 * drawing are called by hand, and the resulting geometry or state is read back. The pasteboard and
 * the edit menu are shared by the whole process, so the tests that use them clear or hide them to
 * stay independent. The insets, the dashes for a missing title and the clamping of the ring are
 * checked with exact numbers.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "Platform/UIKit/UILongPressGestureRecognizer.h"
#include "Platform/UIKit/UIMenuController.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/CircleProgressBar.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/CopyableLabel.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/InsetLabel.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"

namespace {

TEST(CopyableLabelTest, ALongPressOffersCopyOnlyAndCopyingPutsTheTextOnThePasteboard) {
    auto label = CopyableLabel::make("QX-2041");
    // The pasteboard outlives a test, so it is emptied first: the text found at the end can then
    // only come from the copy.
    UIPasteboard::general().setString(std::nullopt);
    auto press =
        std::dynamic_pointer_cast<UILongPressGestureRecognizer>(label->gestureRecognizers().at(0));
    // A recognizer of another kind makes the cast null, and the next line dereferences it, so the
    // test stops here.
    ASSERT_TRUE(press);
    ASSERT_TRUE(press->longPress({12, 4}));
    auto& menu = UIMenuController::shared();
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.targetView(), label);
    // The point of the press becomes an anchor of no size: (12, 4) gives the rectangle (12, 4, 0,
    // 0).
    EXPECT_EQ(menu.anchorRect(), CGRect::make(12, 4, 0, 0));
    EXPECT_EQ(menu.offeredSelectors(), std::vector<std::string>{"copy:"});
    EXPECT_TRUE(label->isFirstResponder());
    EXPECT_FALSE(label->canPerformAction("paste:"));

    ASSERT_TRUE(menu.choose("copy:"));
    EXPECT_EQ(UIPasteboard::general().string(), "QX-2041");
    EXPECT_FALSE(menu.isMenuVisible());
}

TEST(CopyableLabelTest, ANewPressHidesAMenuThatIsAlreadyUp) {
    auto first = CopyableLabel::make("first");
    auto second = CopyableLabel::make("second");
    auto pressOf = [](const std::shared_ptr<CopyableLabel>& label) {
        return std::static_pointer_cast<UILongPressGestureRecognizer>(
            label->gestureRecognizers().at(0));
    };
    // The first menu is left up on purpose, so that the second press has one to replace.
    pressOf(first)->longPress({});
    pressOf(second)->longPress({});
    EXPECT_EQ(UIMenuController::shared().targetView(), second);
    // Leaves the shared menu hidden for whichever test runs next.
    UIMenuController::shared().hideMenu();
}

TEST(InsetLabelTest, TheTextIsMeasuredInsideTheInsetsAndTheyAreAddedToItsHeight) {
    InsetLabel label;
    label.setFrame(CGRect::make(0, 0, 100, 40));
    // Zero means no limit on lines, which lets the text wrap.
    label.setNumberOfLines(0);
    EXPECT_EQ(label.intrinsicContentSize().height, 10);  // no text: the insets alone
    label.setText("word word word word word word word word");
    // 100 wide less 5 on each side leaves 90.
    EXPECT_EQ(label.measuringWidth(), 90);
    const CGSize text = UILabel::textBoundingSize(*label.text(), *label.font(), 90);
    const CGSize intrinsic = label.intrinsicContentSize();
    // The text height is rounded up before the insets are added: 33.4 would give 34 + 10 = 44.
    EXPECT_EQ(intrinsic.height, std::ceil(text.height) + 10);
    EXPECT_GT(text.height, UILabel::lineHeight(*label.font()));  // it did wrap
    EXPECT_EQ(label.textRect(CGRect::make(0, 0, 100, 40)), CGRect::make(5, 5, 90, 30));

    label.leftInset = 80;
    label.rightInset = 80;  // wider than the label
    // 100 - 80 - 80 is -60, which must come out as 0 and not as a negative width.
    EXPECT_EQ(label.measuringWidth(), 0);
    EXPECT_GT(label.intrinsicContentSize().height, 10);
}

TEST(LinkButtonTest, AnEmptyTitleShowsTwoEmDashesAndTheTitleWrapsAtTheButtonsWidth) {
    auto button = LinkButton::make(CGRect::make(0, 0, 120, 44));
    // A missing title and an empty one are different values but must show the same dashes.
    for (const auto& title : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        button->setTitle(title);
        EXPECT_EQ(button->title(), "\u2014\u2014");
    }
    button->setTitle("Open the qx record of this case in the portal");
    // The label's wrapping width is read after a layout pass, which nothing else would run here.
    button->layoutSubviews();
    const auto label = button->titleLabel();
    EXPECT_EQ(label->preferredMaxLayoutWidth(), 120);
    EXPECT_EQ(button->intrinsicContentSize(), label->intrinsicContentSize());
    EXPECT_LE(button->intrinsicContentSize().width, 120);
    EXPECT_GT(button->intrinsicContentSize().height, UILabel::lineHeight(*label->font()));
}

TEST(CircleProgressBarTest, TheArcStartsAtTheTopAndCoversValuePercentOfTheRing) {
    auto ring = CircleProgressBar::make(UIColor::white(0.5));
    EXPECT_EQ(ring->layerRotation(), std::numbers::pi / 2);
    EXPECT_EQ(ring->backgroundMask().strokeColor, UIColor::blackColor());
    EXPECT_FALSE(ring->backgroundMask().fillColor);
    // Value and expected stroke end: 25 / 100 = 0.25, while 250 and -5 are held to the ends of the
    // range, 1 and 0.
    const std::pair<double, CGFloat> cases[] = {{25, 0.25}, {100, 1}, {0, 0}, {250, 1}, {-5, 0}};
    for (const auto& [value, strokeEnd] : cases) {
        ring->value = value;
        ring->draw(CGRect::make(0, 0, 40, 40));
        EXPECT_EQ(ring->progressLayer().strokeEnd, strokeEnd) << value;
    }
    // A stroke is centred on its path, so the oval is inset by half the line width of 3: it starts
    // at 1.5 and is 40 - 3 = 37 wide, which keeps the outer edge within the bounds.
    EXPECT_EQ(ring->progressLayer().ovalIn, CGRect::make(1.5, 1.5, 37, 37));
    EXPECT_EQ(ring->backgroundMask().ovalIn, ring->progressLayer().ovalIn);
    EXPECT_TRUE(ring->progressLayer().roundLineCap);
    EXPECT_EQ(ring->progressLayer().strokeColor, UIColor::white(0.5));
    EXPECT_EQ(ring->progressLayer().lineWidth, 3);
}

}  // namespace
