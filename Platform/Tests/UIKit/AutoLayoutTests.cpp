/*
 * Checks the layout engine through the views that use it: tests activate constraints, run a layout
 * pass or a measurement, and read back frames, content sizes, logged conflicts and the solver's
 * pivot counts. The helpers make views that are placed by constraints alone, inside a root that
 * keeps its frame and so gives the equations something fixed to hold to. A changed constraint or
 * text shows in the frames only after the next pass, which is why checks follow `layoutIfNeeded`
 * or a drained main queue. Active constraints and the layout direction belong to the whole
 * process, so the fixture resets both when a test ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/UIKit/LayoutEngine.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

using A = NSLayoutAttribute;

// The translation is switched off because the view's own frame would otherwise be turned into
// constraints and contend with those the test adds. Until constraints place it, the view has no
// useful frame.
std::shared_ptr<UIView> placed(const std::shared_ptr<UIView>& parent) {
    auto view = UIView::make();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(view);
    return view;
}

// Like `placed`, but a label brings an intrinsic size from its text, so constraints on its
// position alone are enough to lay it out.
std::shared_ptr<UILabel> label(const std::shared_ptr<UIView>& parent, std::string text) {
    auto view = UILabel::make();
    view->setText(std::move(text));
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(view);
    return view;
}

// A screen-sized root that keeps its frame.
std::shared_ptr<UIView> screen() {
    return UIView::make(CGRect::make(0, 0, 390, 844));
}

class AutoLayout : public ::testing::Test {
  protected:
    ~AutoLayout() override {
        for (const auto& constraint : NSLayoutConstraint::activeConstraints())
            constraint->setActive(false);
        // The other tests take left to right for granted: their expected x positions measure
        // leading from the left edge.
        UIApplication::shared()->setUserInterfaceLayoutDirection(
            UIUserInterfaceLayoutDirection::leftToRight);
    }
};

TEST_F(AutoLayout, SolvesEdgesAndSizesOfNestedViews) {
    auto root = screen();
    auto card = placed(root);
    auto inner = placed(card);
    auto badge = placed(inner);
    NSLayoutConstraint::activate({
        card->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 20),
        card->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -20),
        card->topAnchor().constraintEqualTo(root->topAnchor(), 100),
        card->heightAnchor().constraintEqualToConstant(200),
        inner->leadingAnchor().constraintEqualTo(card->layoutMarginsGuide().leadingAnchor()),
        inner->trailingAnchor().constraintEqualTo(card->layoutMarginsGuide().trailingAnchor()),
        inner->topAnchor().constraintEqualTo(card->layoutMarginsGuide().topAnchor()),
        inner->heightAnchor().constraintEqualToMultiplier(card->heightAnchor(), 0.5),
        // Across two levels: the badge's right edge on the card's, its centre on the root's.
        badge->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -4),
        badge->centerYAnchor().constraintEqualTo(root->centerYAnchor()),
        badge->widthAnchor().constraintEqualToConstant(30),
        badge->heightAnchor().constraintEqualTo(badge->widthAnchor()),
    });
    root->layoutIfNeeded();
    // The constant is added to the anchor, so a trailing inset is negative: the right edge is 390
    // - 20 = 370, and 370 - 20 leaves a width of 350.
    EXPECT_EQ(card->frame(), CGRect::make(20, 100, 350, 200));
    // Frames are in the superview's coordinates, so the margin of 8 shows as 8, 8 and not as 28,
    // 108. The width is 350 - 16 = 334 and the height half of 200. For the badge below, the card's
    // right edge less 4 is 346, which is 338 in the inner view and puts the left edge at 308; the
    // inner view's top is at 108 on the root, so y is 422 - 15 - 108 = 299.
    EXPECT_EQ(inner->frame(), CGRect::make(8, 8, 334, 100));
    // In the inner view's coordinates: the card's right edge 4 in, 422 the root's centre.
    EXPECT_EQ(badge->frame(), CGRect::make(346 - 8 - 30, 422 - 15 - 108, 30, 30));
}

TEST_F(AutoLayout, APreferenceYieldsToARequiredConstraintAndInequalitiesHold) {
    auto root = screen();
    auto box = placed(root);
    auto wide = box->widthAnchor().constraintEqualToConstant(500);
    // The priority is lowered before the constraint becomes active, so the required bound never
    // meets a required 500.
    wide->setPriority(UILayoutPriorityDefaultHigh);
    NSLayoutConstraint::activate({
        wide,
        box->widthAnchor().constraintLessThanOrEqualTo(root->widthAnchor(), -40),
        box->leadingAnchor().constraintGreaterThanOrEqualTo(root->leadingAnchor(), 10),
        box->heightAnchor().constraintGreaterThanOrEqualToConstant(44),
        box->topAnchor().constraintEqualTo(root->topAnchor()),
    });
    root->layoutIfNeeded();
    // The bound is 390 - 40 = 350, and the width goes as close to the preferred 500 as that
    // allows.
    EXPECT_EQ(box->frame().size.width, 350);
    // Position and height have only lower bounds, so no exact value is determined and only the
    // bounds are checked.
    EXPECT_GE(box->frame().origin.x, 10);
    EXPECT_GE(box->frame().size.height, 44);

    // Removing the bound lets the preference through, from the current solution.
    auto& engine = root->layoutEngine();
    // Pivots are the solver's steps. The count only grows, so the difference taken below is the
    // work this one change caused, and a small one means that the solver did not start over.
    const auto pivots = engine.pivotCount();
    // Index 1 is the upper bound on the width, second in the list activated above. This needs the
    // active constraints to be listed in the order of activation and none to be left over from an
    // earlier test.
    NSLayoutConstraint::deactivate({NSLayoutConstraint::activeConstraints()[1]});
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame().size.width, 500);
    EXPECT_LE(engine.pivotCount() - pivots, 4u);
}

TEST_F(AutoLayout, ARequiredConflictIsReportedOnceWithBothConstraintsAndKeepsTheLayout) {
    // The sink has to be in place before the conflict arises, as the reports are read from it
    // afterwards.
    auto sink = CapturingOSLogSink::install();
    auto root = screen();
    auto box = placed(root);
    NSLayoutConstraint::activate({
        box->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        box->topAnchor().constraintEqualTo(root->topAnchor()),
        box->heightAnchor().constraintEqualToConstant(10),
        box->widthAnchor().constraintEqualToConstant(100),
    });
    root->layoutIfNeeded();
    const CGRect before = box->frame();

    // The width of 100 is already solved when this one arrives, so the conflict is met by an
    // engine that holds a valid layout, not by a new one.
    auto contradiction = box->widthAnchor().constraintEqualToConstant(200);
    contradiction->setIdentifier("too-wide");
    contradiction->setActive(true);
    // Two passes are forced: the first meets the conflict and reports it, the second meets the
    // same conflict again and must stay silent.
    root->setNeedsLayout();
    root->layoutIfNeeded();
    root->setNeedsLayout();
    root->layoutIfNeeded();
    // The width stays at 100: the constraint that came later gives way, and the others still hold.
    EXPECT_EQ(box->frame(), before);

    std::vector<std::string> reports;
    for (const auto& message : sink->messages(OSLogEntry::Source::osLog)) {
        // The sink may hold other messages too, so the reports are picked out by their wording
        // before they are counted.
        if (message.find("Unable to satisfy") != std::string::npos)
            reports.push_back(message);
    }
    ASSERT_EQ(reports.size(), 1u);
    // A fixed size is printed as an equation with `constant` on its right side, and an identifier,
    // where one is set, stands before it in quotes.
    EXPECT_NE(reports[0].find("'too-wide' UIView.width == constant.width + 200"), std::string::npos)
        << reports[0];
    EXPECT_NE(reports[0].find("UIView.width == constant.width + 100"), std::string::npos)
        << reports[0];

    // A cycle of required constraints is the same kind of conflict; the rest still lays out.
    auto other = placed(root);
    // Together the first two ask for a box width equal to itself plus 20. With the box at 100 the
    // other view would be 110, and the second constraint would then want the box at 120. The
    // height of 5 has no part in the cycle and must still be applied.
    NSLayoutConstraint::activate({
        other->widthAnchor().constraintEqualTo(box->widthAnchor(), 10),
        box->widthAnchor().constraintEqualTo(other->widthAnchor(), 10),
        other->heightAnchor().constraintEqualToConstant(5),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(other->frame().size.height, 5);
    EXPECT_EQ(box->frame(), before);
    sink->uninstall();
}

// A view that keeps its own frame grows from nothing to its width: its edges and a bound on its
// child change one after another, and the first change alone would break the bound. The child
// still takes the new width, and nothing is reported.
// Of two required constraints that cannot both hold, the one activated first holds, though the
// tree meets the later one first (on the superview, before the view's own).
TEST_F(AutoLayout, TheFirstActivatedOfTwoConflictingConstraintsHoldsInWhateverOrderTheyAreMet) {
    auto sink = CapturingOSLogSink::install();  // each conflict is reported
    // Lays out a new tree with one pair of conflicting widths and returns the width that won. The
    // argument sets how many unrelated constraints are activated between the two.
    const auto conflicting = [](std::size_t activatedBetween) {
        auto root = screen();
        auto holder = UIView::make(CGRect::make(0, 0, 200, 50));
        auto box = placed(holder);
        // Activated first, this 100 must win over the holder's 200 that follows, so a result of
        // 200 would mean that the order in which the tree is walked had decided.
        auto own = box->widthAnchor().constraintEqualToConstant(100);
        own->setActive(true);
        // Constraints of views elsewhere, activated in between, spread the serials apart.
        auto elsewhere = UIView::make();
        std::vector<std::shared_ptr<NSLayoutConstraint>> between;
        for (std::size_t i = 0; i < activatedBetween; ++i)
            between.push_back(elsewhere->widthAnchor().constraintEqualToConstant(double(i)));
        NSLayoutConstraint::activate(between);
        // The first of these is the later half of the conflict. The others place the box and agree
        // with both widths.
        NSLayoutConstraint::activate({
            box->widthAnchor().constraintEqualTo(holder->widthAnchor()),
            box->leadingAnchor().constraintEqualTo(holder->leadingAnchor()),
            box->topAnchor().constraintEqualTo(holder->topAnchor()),
            box->heightAnchor().constraintEqualToConstant(10),
        });
        // The holder joins the tree only after all its constraints are active, so the root's pass
        // meets both widths together and cannot simply keep the one it already had.
        root->addSubview(holder);
        root->layoutIfNeeded();
        const CGFloat width = box->frame().size.width;
        NSLayoutConstraint::deactivate(between);
        return width;
    };
    // With 0 in between, the serials of the two widths lie close together; with 40 they lie far
    // apart. The older one has to win in both cases.
    EXPECT_EQ(conflicting(0), 100);
    EXPECT_EQ(conflicting(40), 100);
}

TEST_F(AutoLayout, AContainerThatGrowsFromNothingLaysOutAsIfItStartedWide) {
    auto sink = CapturingOSLogSink::install();
    auto root = screen();
    auto container = UIView::make(CGRect::make(0, 0, 0, 0));
    root->addSubview(container);
    auto child = placed(container);
    // The edges make the child exactly 40 narrower than the container, which is also the most that
    // the bound on its width permits. The bound is met with nothing to spare, so any moment at
    // which edges and width disagree would break it.
    NSLayoutConstraint::activate({
        child->leadingAnchor().constraintEqualTo(container->leadingAnchor(), 20),
        child->trailingAnchor().constraintEqualTo(container->trailingAnchor(), -20),
        child->widthAnchor().constraintLessThanOrEqualTo(container->widthAnchor(), -40),
        child->topAnchor().constraintEqualTo(container->topAnchor(), 16),
        child->bottomAnchor().constraintEqualTo(container->bottomAnchor(), -16),
        child->heightAnchor().constraintLessThanOrEqualTo(container->heightAnchor()),
    });
    root->layoutIfNeeded();
    // Nothing is clamped at zero: with a container of no width the left edge is at 20 and the
    // right edge at -20, and the required constraints give -40.
    EXPECT_EQ(child->frame().size.width, -40);

    // The right edge and the width of the container both change. With only the edge moved, the
    // child would be 280 wide while the bound still said -40; both changes have to be in before
    // the bound is judged.
    container->setFrame(CGRect::make(0, 0, 320, 90));
    root->layoutIfNeeded();
    // The width is 320 - 40 = 280 and the height 90 - 32 = 58.
    EXPECT_EQ(child->frame(), CGRect::make(20, 16, 280, 58));
    for (const auto& message : sink->messages(OSLogEntry::Source::osLog))
        EXPECT_EQ(message.find("Unable to satisfy"), std::string::npos) << message;

    // Back to nothing, and wide again: the same both ways.
    container->setFrame(CGRect::make(0, 0, 0, 0));
    root->layoutIfNeeded();
    container->setFrame(CGRect::make(0, 0, 200, 90));
    root->layoutIfNeeded();
    // The width is 200 - 40 = 160, and the height is 58 again, with no trace of the two sizes
    // before.
    EXPECT_EQ(child->frame(), CGRect::make(20, 16, 160, 58));
    sink->uninstall();
}

TEST_F(AutoLayout, LeadingAndTrailingSwapRightToLeft) {
    auto root = screen();
    auto box = placed(root);
    NSLayoutConstraint::activate({
        box->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
        box->widthAnchor().constraintEqualToConstant(100),
        box->topAnchor().constraintEqualTo(root->topAnchor()),
        box->heightAnchor().constraintEqualToConstant(20),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame().origin.x, 16);
    UIApplication::shared()->setUserInterfaceLayoutDirection(
        UIUserInterfaceLayoutDirection::rightToLeft);
    root->setNeedsLayout();
    root->layoutIfNeeded();
    // The constraints are the same as before. Leading now means the right edge and its constant
    // still points inward, so the 16 is taken off the right side: 390 - 16 - 100 = 274.
    EXPECT_EQ(box->frame().origin.x, 390 - 16 - 100);
}

TEST_F(AutoLayout, IntrinsicSizesWithHuggingAndCompressionResistance) {
    auto root = screen();
    auto name = label(root, "Name");
    auto value = label(root, "A value that is longer");
    // The row is wider than the two texts, so one label has to stretch. The stronger hugging keeps
    // the name at its text's width and leaves the stretching to the value.
    name->setContentHuggingPriority(UILayoutPriorityDefaultLow + 2,
                                    UILayoutConstraintAxis::horizontal);
    // This settles the opposite case: in a row too narrow for both texts, the value is squeezed
    // first.
    value->setContentCompressionResistancePriority(UILayoutPriorityDefaultHigh - 1,
                                                   UILayoutConstraintAxis::horizontal);
    // Neither label gets a width or a height constraint. The chain from edge to edge fixes only
    // the sum of the widths, and the priorities above decide how it is shared.
    NSLayoutConstraint::activate({
        name->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
        value->leadingAnchor().constraintEqualTo(name->trailingAnchor(), 8),
        value->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -16),
        name->topAnchor().constraintEqualTo(root->topAnchor()),
        value->topAnchor().constraintEqualTo(root->topAnchor()),
    });
    root->layoutIfNeeded();
    // The name hugs its text; the value takes the rest of the row.
    EXPECT_EQ(name->frame().size, name->intrinsicContentSize());
    // From the 390 of the row go the two insets of 16, the gap of 8 and the name; all that remains
    // belongs to the value.
    EXPECT_EQ(value->frame().size.width, 390 - 32 - 8 - name->frame().size.width);
    EXPECT_EQ(value->frame().size.height, value->intrinsicContentSize().height);

    // A text that changes re-lays out with a few pivots; the value gives way.
    auto& engine = root->layoutEngine();
    const auto pivots = engine.pivotCount();
    // The view is not marked for layout by hand here: setting the text is enough for the next pass
    // to take up the new intrinsic size.
    name->setText("A much longer name");
    root->layoutIfNeeded();
    EXPECT_EQ(name->frame().size.width, name->intrinsicContentSize().width);
    EXPECT_LE(engine.pivotCount() - pivots, 6u);

    // A multi-line label wraps at the width it was given and grows in height.
    auto paragraph = label(root, std::string(40, 'w') + " " + std::string(40, 'w'));
    // Zero lifts the limit on the number of lines, so the text can break at the space between its
    // two long words.
    paragraph->setNumberOfLines(0);
    NSLayoutConstraint::activate({
        paragraph->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
        paragraph->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -16),
        paragraph->topAnchor().constraintEqualTo(root->topAnchor(), 100),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(paragraph->frame().size.width, 358);
    // More than one and a half line heights is enough to show that the text wrapped, without
    // fixing the exact number of lines or their rounding.
    EXPECT_GT(paragraph->frame().size.height, 1.5 * UILabel::lineHeight(*paragraph->font()));
}

TEST_F(AutoLayout, AStackArrangingByItsMarginsInsetsItsViews) {
    auto root = screen();
    auto stack = UIStackView::make();
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(stack);
    stack->setAxis(UILayoutConstraintAxis::vertical);
    auto row = UIView::make();
    // The row brings only its height; its width and position are left to the stack.
    row->heightAnchor().constraintEqualToConstant(40)->setActive(true);
    stack->addArrangedSubview(row);
    NSLayoutConstraint::activate({
        stack->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        stack->widthAnchor().constraintEqualToConstant(300),
        stack->topAnchor().constraintEqualTo(root->topAnchor()),
    });
    // The order is top, left, bottom, right. Once the margins count, the row sits at x 16 and y 4
    // and is 300 - 16 - 10 = 274 wide.
    stack->setLayoutMargins({4, 16, 6, 10});
    root->layoutIfNeeded();
    EXPECT_EQ(row->frame(), CGRect::make(0, 0, 300, 40)) << "the margins wait for the switch";
    stack->setLayoutMarginsRelativeArrangement(true);
    root->layoutIfNeeded();
    EXPECT_EQ(row->frame(), CGRect::make(16, 4, 300 - 16 - 10, 40));
    // The stack has no height constraint of its own, so its height follows from its content and
    // the margins: 4 + 40 + 6 = 50.
    EXPECT_EQ(stack->frame().size.height, 4 + 40 + 6);
}

TEST_F(AutoLayout, StackViewsArrangeTheirVisibleViews) {
    auto root = screen();
    auto stack = UIStackView::make();
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(stack);
    stack->setAxis(UILayoutConstraintAxis::vertical);
    stack->setSpacing(10);
    std::vector<std::shared_ptr<UIView>> rows;
    for (int i = 0; i < 3; ++i) {
        auto row = UIView::make();
        // The rows are 40, 50 and 60 high, so a row in the wrong place shows in its frame.
        row->heightAnchor().constraintEqualToConstant(40 + 10 * i)->setActive(true);
        stack->addArrangedSubview(row);
        rows.push_back(row);
    }
    NSLayoutConstraint::activate({
        stack->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 20),
        stack->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -20),
        stack->topAnchor().constraintEqualTo(root->topAnchor(), 50),
    });
    root->layoutIfNeeded();
    // The rows add up to 150 and the two gaps to 20, which makes a height of 170.
    EXPECT_EQ(stack->frame(), CGRect::make(20, 50, 350, 40 + 50 + 60 + 20));
    EXPECT_EQ(rows[1]->frame(), CGRect::make(0, 50, 350, 50));

    rows[1]->setHidden(true);
    root->layoutIfNeeded();
    // A hidden row gives up its gap along with its height. The third row moves up to 40 + 10 = 50,
    // and the stack shrinks to 40 + 10 + 60 = 110.
    EXPECT_EQ(rows[2]->frame(), CGRect::make(0, 50, 350, 60));
    EXPECT_EQ(stack->frame().size.height, 110);

    // Across: equal widths, centred.
    auto bar = UIStackView::make();
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(bar);
    // No axis is set for this stack, so it runs across, which is the default.
    bar->setDistribution(UIStackViewDistribution::fillEqually);
    bar->setAlignment(UIStackViewAlignment::center);
    bar->setSpacing(6);
    std::vector<std::shared_ptr<UIView>> buttons;
    for (int i = 0; i < 3; ++i) {
        auto button = UIView::make();
        button->heightAnchor().constraintEqualToConstant(20 + 10 * i)->setActive(true);
        bar->addArrangedSubview(button);
        buttons.push_back(button);
    }
    NSLayoutConstraint::activate({
        bar->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        bar->widthAnchor().constraintEqualToConstant(312),
        bar->topAnchor().constraintEqualTo(root->topAnchor(), 400),
    });
    root->layoutIfNeeded();
    // The bar is as high as its tallest button, 40, so the button of height 20 is centred at y 10.
    // Two gaps of 6 leave 312 - 12 = 300, or 100 for each button, and the third starts at 2 * 106
    // = 212.
    EXPECT_EQ(bar->frame().size.height, 40);
    EXPECT_EQ(buttons[0]->frame(), CGRect::make(0, 10, 100, 20));
    EXPECT_EQ(buttons[2]->frame(), CGRect::make(212, 0, 100, 40));
}

TEST_F(AutoLayout, ScrollViewsTakeTheirContentSizeFromTheirContent) {
    auto root = screen();
    // A scroll view over the root whose content, pinned to its edges, is `height` high.
    const auto scrollOf = [&](CGFloat height) {
        // The scroll view keeps the translation switched on, so its frame stays as set below,
        // whatever height its content asks for.
        auto scroll = UIScrollView::make();
        scroll->setFrame(root->bounds());
        root->addSubview(scroll);
        auto content = placed(scroll);
        // Against its content, a scroll view's edges stand for the scrollable area and not for its
        // frame. That is why content 2000 high can be pinned to top and bottom without a conflict.
        // The edges alone would leave the width open, so a further constraint ties it to the
        // scroll view's width.
        NSLayoutConstraint::activate({
            content->topAnchor().constraintEqualTo(scroll->topAnchor()),
            content->bottomAnchor().constraintEqualTo(scroll->bottomAnchor()),
            content->leadingAnchor().constraintEqualTo(scroll->leadingAnchor()),
            content->trailingAnchor().constraintEqualTo(scroll->trailingAnchor()),
            content->widthAnchor().constraintEqualTo(scroll->widthAnchor()),
            content->heightAnchor().constraintEqualToConstant(height),
        });
        return std::pair{scroll, content};
    };
    auto [scroll, content] = scrollOf(2000);
    root->layoutIfNeeded();
    EXPECT_EQ(content->frame(), CGRect::make(0, 0, 390, 2000));
    EXPECT_EQ(scroll->contentSize(), (CGSize{390, 2000}));

    // A scroll view that left the tree and was released is not looked at again; another one put
    // in its place takes its own size.
    scroll->removeFromSuperview();
    // Leaving the tree is not enough to release the views, since the test still holds a handle to
    // each.
    scroll.reset();
    content.reset();
    auto next = scrollOf(900).first;
    root->layoutIfNeeded();
    EXPECT_EQ(next->contentSize(), (CGSize{390, 900}));
}

// A view outside a scroll view pinned to a row of its content sits where the row shows, however
// far the content is scrolled.
TEST_F(AutoLayout, AViewPinnedToScrolledContentSitsWhereTheContentShows) {
    auto root = screen();
    auto scroll = UIScrollView::make();
    scroll->setFrame(CGRect::make(0, 100, 390, 600));
    root->addSubview(scroll);
    auto content = placed(scroll);
    auto row = placed(content);
    // The popup hangs from the root and the row from the scrolled content, so the constraints
    // between them have to be carried through the scroll offset.
    auto popup = placed(root);
    NSLayoutConstraint::activate({
        content->topAnchor().constraintEqualTo(scroll->topAnchor()),
        content->bottomAnchor().constraintEqualTo(scroll->bottomAnchor()),
        content->leadingAnchor().constraintEqualTo(scroll->leadingAnchor()),
        content->trailingAnchor().constraintEqualTo(scroll->trailingAnchor()),
        content->widthAnchor().constraintEqualTo(scroll->widthAnchor()),
        content->heightAnchor().constraintEqualToConstant(2000),
        row->topAnchor().constraintEqualTo(content->topAnchor(), 1000),
        row->leadingAnchor().constraintEqualTo(content->leadingAnchor(), 30),
        row->widthAnchor().constraintEqualToConstant(200),
        row->heightAnchor().constraintEqualToConstant(40),
        popup->topAnchor().constraintEqualTo(row->bottomAnchor(), 4),
        popup->leadingAnchor().constraintEqualTo(row->leadingAnchor()),
        popup->widthAnchor().constraintEqualToConstant(100),
        popup->heightAnchor().constraintEqualToConstant(50),
    });
    for (const CGPoint offset : {CGPoint{0, 0}, CGPoint{0, 700}, CGPoint{0, 1400}}) {
        SCOPED_TRACE(offset.y);
        scroll->setContentOffset(offset);
        root->setNeedsLayout();
        root->layoutIfNeeded();
        // The row's bottom shows at 100 + 1000 + 40 less the offset, and the popup starts 4 below
        // it: at 1144 unscrolled, at 444 after 700 and at -256 after 1400, which is as far as 2000
        // of content scrolls in 600. It follows the row even off the screen.
        EXPECT_EQ(popup->frame(), CGRect::make(30, 100 + 1000 + 40 + 4 - offset.y, 100, 50));
    }
}

// A view that records when it lays out.
class RecordingView : public UIView {
  public:
    // The log is kept by reference, so one list collects the order across several views and has to
    // outlive them all.
    RecordingView(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}
    // The entry is written when the view itself lays out, so its width shows whether the superview
    // had already sized it by then.
    void layoutSubviews() override {
        UIView::layoutSubviews();
        log_.push_back(name_ + frameText());
    }

  private:
    // The width is cut to a whole number, which loses nothing for the sizes used here.
    std::string frameText() const { return "@" + std::to_string(int(frame().size.width)); }
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(AutoLayout, LaysOutSuperviewsBeforeSubviewsAndOnlyWhatNeedsIt) {
    std::vector<std::string> log;
    auto root = std::make_shared<RecordingView>(log, "root");
    root->setFrame(CGRect::make(0, 0, 300, 300));
    auto child = std::make_shared<RecordingView>(log, "child");
    child->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(child);
    // This view gets neither a frame nor constraints, so its width stays 0 in the log.
    auto grandchild = std::make_shared<RecordingView>(log, "grandchild");
    child->addSubview(grandchild);
    NSLayoutConstraint::activate({
        child->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        child->widthAnchor().constraintEqualTo(root->widthAnchor(), -100),
        child->topAnchor().constraintEqualTo(root->topAnchor()),
        child->heightAnchor().constraintEqualToConstant(50),
    });
    // Called on the deepest view, the pass still begins at the root, because the frames below
    // depend on those above. The child logs 300 - 100 = 200; a different width would mean that it
    // was laid out before it was sized.
    grandchild->layoutIfNeeded();
    // The child's frame is set by the root's pass, before the child lays out at its new size.
    EXPECT_EQ(log, (std::vector<std::string>{"root@300", "child@200", "grandchild@0"}));

    log.clear();
    root->layoutIfNeeded();
    // Nothing was marked since the last pass, so not a single view lays out again.
    EXPECT_TRUE(log.empty());
    child->setNeedsLayout();
    root->layoutIfNeeded();
    // Only the marked view runs. Its frame does not change, so neither the root above nor the
    // grandchild below has a reason to follow.
    EXPECT_EQ(log, std::vector<std::string>{"child@200"});
}

TEST_F(AutoLayout, FittingSizeFollowsTheConstraintsOfTheSubtree) {
    auto cell = UIView::make();
    auto title = label(cell, "Title");
    auto detail = label(cell, "Detail");
    // The vertical chain runs without a break from the cell's top to its bottom, and that is what
    // gives the cell a height. The trailing bound is an inequality, so it sets only the least
    // width.
    NSLayoutConstraint::activate({
        title->topAnchor().constraintEqualTo(cell->topAnchor(), 12),
        title->leadingAnchor().constraintEqualTo(cell->leadingAnchor(), 16),
        detail->topAnchor().constraintEqualTo(title->bottomAnchor(), 4),
        detail->leadingAnchor().constraintEqualTo(title->leadingAnchor()),
        detail->bottomAnchor().constraintEqualTo(cell->bottomAnchor(), -12),
        detail->trailingAnchor().constraintLessThanOrEqualTo(cell->trailingAnchor(), -16),
    });
    // The target width of 320 is required, while the target height of 0 is held so weakly that the
    // content pushes it up to the height it needs.
    const CGSize size = cell->systemLayoutSizeFitting({320, 0}, UILayoutPriorityRequired,
                                                      UILayoutPriorityFittingSizeLevel);
    EXPECT_EQ(size.width, 320);
    EXPECT_EQ(size.height, 12 + title->intrinsicContentSize().height + 4 +
                               detail->intrinsicContentSize().height + 12);
    EXPECT_EQ(cell->frame(), CGRectZero);  // measured, not moved
}

// A cell of a title and a wrapping detail, as a list's row is.
std::shared_ptr<UIView> textCell(const std::string& detailText) {
    auto cell = UIView::make();
    auto title = label(cell, "Title");
    auto detail = label(cell, detailText);
    // The detail may take as many lines as it needs, and its trailing edge is fixed below, so it
    // wraps at the cell's width less 32. The height of the cell thus depends on the target width:
    // at 160, the text has 128 to wrap in.
    detail->setNumberOfLines(0);
    NSLayoutConstraint::activate({
        title->topAnchor().constraintEqualTo(cell->topAnchor(), 12),
        title->leadingAnchor().constraintEqualTo(cell->leadingAnchor(), 16),
        detail->topAnchor().constraintEqualTo(title->bottomAnchor(), 4),
        detail->leadingAnchor().constraintEqualTo(title->leadingAnchor()),
        detail->trailingAnchor().constraintEqualTo(cell->trailingAnchor(), -16),
        detail->bottomAnchor().constraintEqualTo(cell->bottomAnchor(), -12),
    });
    return cell;
}

// A bigger cell: a stack of rows, one of them held by a conflicting pair of heights.
std::shared_ptr<UIView> stackCell() {
    auto cell = UIView::make();
    auto stack = UIStackView::make();
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    stack->setAxis(UILayoutConstraintAxis::vertical);
    stack->setSpacing(6);
    cell->addSubview(stack);
    for (int i = 0; i < 6; ++i) {
        auto row = UIView::make();
        // The heights are 20, 23, 26, 29, 32 and 35, so the last row already has a required height
        // when it gets a second one below.
        row->heightAnchor().constraintEqualToConstant(20 + 3 * i)->setActive(true);
        stack->addArrangedSubview(row);
    }
    auto odd = stack->arrangedSubviews().back();
    // The row cannot be 35 and 90 at once. The pair makes the engine carry an unresolved conflict,
    // which a reset has to clear before another cell is measured.
    odd->heightAnchor().constraintEqualToConstant(90)->setActive(true);
    NSLayoutConstraint::activate({
        stack->topAnchor().constraintEqualTo(cell->topAnchor(), 8),
        stack->leadingAnchor().constraintEqualTo(cell->leadingAnchor(), 8),
        stack->trailingAnchor().constraintEqualTo(cell->trailingAnchor(), -8),
        stack->bottomAnchor().constraintEqualTo(cell->bottomAnchor(), -8),
    });
    return cell;
}

TEST_F(AutoLayout, AFittingEngineResetForAnotherMeasurementAnswersAsAFreshOne) {
    auto sink = CapturingOSLogSink::install();  // the stack cell's conflict is reported
    // Measures with an engine made for this one use, which gives the reference. The counts stand
    // beside the size because constraints left behind, or a different path to the solution, could
    // still end in the right size.
    const auto fresh = [](UIView& view, CGSize target) {
        LayoutEngine engine(view, target, UILayoutPriorityRequired,
                            UILayoutPriorityFittingSizeLevel);
        engine.update();
        return std::tuple{engine.fittingSize(), engine.constraintCount(), engine.pivotCount(),
                          engine.collectedCount()};
    };
    auto shortCell = textCell("Short");
    auto longCell = textCell("A detail long enough to wrap onto a second and a third line here");
    auto stacked = stackCell();
    struct Case {
        const char* name;
        UIView* before;
        CGSize beforeTarget;
        UIView* after;
        CGSize afterTarget;
    };
    // Each case names the cell measured first and the one measured after the reset. The order goes
    // from big to small and from small to big, so both leftovers and growth would show; the first
    // case keeps the cell and changes only its width.
    const Case cases[] = {
        {"the same cell, narrower", longCell.get(), {390, 0}, longCell.get(), {160, 0}},
        {"a small cell after a big one", stacked.get(), {390, 0}, shortCell.get(), {320, 0}},
        {"a big cell after a small one", shortCell.get(), {320, 0}, stacked.get(), {390, 0}},
        {"a text cell after a stack", stacked.get(), {200, 0}, longCell.get(), {240, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = fresh(*c.after, c.afterTarget);
        LayoutEngine engine(*c.before, c.beforeTarget, UILayoutPriorityRequired,
                            UILayoutPriorityFittingSizeLevel);
        // The first cell is fully solved, so the reset starts from an engine in real use and not
        // from an empty one.
        engine.update();
        engine.resetFitting(*c.after, c.afterTarget, UILayoutPriorityRequired,
                            UILayoutPriorityFittingSizeLevel);
        engine.update();
        EXPECT_EQ(std::tuple(engine.fittingSize(), engine.constraintCount(), engine.pivotCount(),
                             engine.collectedCount()),
                  expected);
        // The view's own measurement, which reuses this thread's engine, answers the same.
        c.before->systemLayoutSizeFitting(c.beforeTarget, UILayoutPriorityRequired,
                                          UILayoutPriorityFittingSizeLevel);
        // Only the size can be compared here, as this call does not hand out its engine's counts.
        EXPECT_EQ(c.after->systemLayoutSizeFitting(c.afterTarget, UILayoutPriorityRequired,
                                                   UILayoutPriorityFittingSizeLevel),
                  std::get<0>(expected));
    }
    sink->uninstall();
}

// Gives the table two rows without a header in its first section, and a header and one row of
// three lines in its second. It is data source and delegate in one, and leaves the row heights to
// the cells, so positions further down depend on measured heights.
class SectionedSource : public UITableViewDataSource, public UITableViewDelegate {
  public:
    std::size_t numberOfSections(UITableView&) override { return 2; }
    std::size_t numberOfRowsInSection(UITableView&, std::size_t section) override {
        return section == 0 ? 2 : 1;
    }
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& table, IndexPath path) override {
        auto cell = table.dequeueReusableCell("cell");
        auto text = label(cell->contentView(), path.section == 1 ? "One\nTwo\nThree" : "Row");
        // Without a limit on lines, the two breaks in the longer text give three lines.
        text->setNumberOfLines(0);
        // The text is tied to both the top and the bottom of the content view, so the height of a
        // cell is that of its text plus 20. No trailing constraint is needed, as the label's width
        // comes from its text.
        NSLayoutConstraint::activate({
            text->topAnchor().constraintEqualTo(cell->contentView()->topAnchor(), 10),
            text->bottomAnchor().constraintEqualTo(cell->contentView()->bottomAnchor(), -10),
            text->leadingAnchor().constraintEqualTo(cell->contentView()->leadingAnchor(), 16),
        });
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(UITableView&, std::size_t section) override {
        return section == 1 ? std::optional<std::string>("Later") : std::nullopt;
    }
    CGFloat heightForRowAt(UITableView&, IndexPath) override {
        return UITableViewAutomaticDimension;
    }
};

TEST_F(AutoLayout, TablesStackSectionsHeadersAndSelfSizingCells) {
    auto root = screen();
    auto table = UITableView::make();
    table->setFrame(root->bounds());
    root->addSubview(table);
    // The identifier is the one the source asks for in `cellForRowAt`, and it is registered before
    // the table requests its first cell.
    table->registerCell<UITableViewCell>("cell");
    auto source = std::make_shared<SectionedSource>();
    table->setDataSource(source);
    table->setDelegate(source);
    table->reloadData();
    root->layoutIfNeeded();
    ASSERT_EQ(table->numberOfSections(), 2u);
    const auto row = table->cellForRowAt({0, 1});
    const auto tall = table->cellForRowAt({1, 0});
    const auto header = table->headerViewInSection(1);
    // All three are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(row && tall && header);
    const CGFloat rowHeight = row->frame().size.height;
    // The 20 is the padding of 10 above and below, around one line in the 17 point system font.
    EXPECT_EQ(rowHeight, 20 + UILabel::lineHeight(*UIFont::systemFont(17)));
    // The first section has no header, so the second one's header comes straight after its two
    // rows.
    EXPECT_EQ(header->frame().origin.y, 2 * rowHeight);
    EXPECT_EQ(tall->frame().origin.y, header->frame().origin.y + header->frame().size.height);
    EXPECT_GT(tall->frame().size.height, 2.5 * UILabel::lineHeight(*UIFont::systemFont(17)));
    EXPECT_EQ(tall->contentView()->frame(), tall->bounds());
    // The content ends where the last cell ends; there is no extra space below.
    EXPECT_EQ(table->contentSize().height, tall->frame().origin.y + tall->frame().size.height);
}

TEST_F(AutoLayout, ContainersSizeTheirChildrenAndBarsWithSafeAreas) {
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    auto tabs = UITabBarController::make();
    auto navigation = UINavigationController::make(UIViewController::make());
    tabs->setViewControllers({navigation, UIViewController::make()});
    // This links the chain of window, tab bar controller, navigation controller and page, so that
    // one pass of the window can size them all.
    window->setRootViewController(tabs);
    auto page = navigation->topViewController();
    auto content = placed(page->view());
    NSLayoutConstraint::activate({
        content->topAnchor().constraintEqualTo(page->view()->safeAreaLayoutGuide().topAnchor()),
        content->bottomAnchor().constraintEqualTo(
            page->view()->safeAreaLayoutGuide().bottomAnchor()),
        content->leadingAnchor().constraintEqualTo(page->view()->leadingAnchor()),
        content->trailingAnchor().constraintEqualTo(page->view()->trailingAnchor()),
    });
    window->layoutIfNeeded();
    EXPECT_EQ(tabs->tabBar()->frame(), CGRect::make(0, 844 - 83, 390, 83));
    EXPECT_EQ(navigation->navigationBar()->frame(), CGRect::make(0, 47, 390, 44));
    // The page's view fills the whole window and runs under both bars; only its safe area knows of
    // them. The top takes 47 + 44 = 91 and the bottom 83, which leaves 670 for the content below.
    EXPECT_EQ(page->view()->frame(), CGRect::make(0, 0, 390, 844));
    // Below the status bar and the navigation bar, above the tab bar.
    EXPECT_EQ(content->frame(), CGRect::make(0, 91, 390, 844 - 91 - 83));
}

TEST_F(AutoLayout, AWindowTellsOnceAfterItChangedAndLaidOut) {
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    auto box = placed(window);
    auto width = box->widthAnchor().constraintEqualToConstant(10);
    NSLayoutConstraint::activate({width, box->heightAnchor().constraintEqualToConstant(10)});
    std::vector<CGFloat> seen;
    // The callback reads the frame at the moment it is told, so the recorded width shows whether
    // layout had already run. The token keeps hold of the registration, which is ended through it
    // below.
    auto token = window->observeChanges([&] { seen.push_back(box->frame().size.width); });
    // Three kinds of change follow before the queue gets to run: an appearance, a constraint's
    // constant and a plain request for layout. Together they must lead to one call.
    box->setBackgroundColor(UIColor::blackColor());
    width->setConstant(20);
    box->setNeedsLayout();
    // The test never calls `layoutIfNeeded`: draining the queue runs the window's own pass and
    // then the callback.
    drainMainQueue();
    // A single entry shows that the changes were merged, and 20 instead of 10 shows that the new
    // constant was solved before the callback ran.
    EXPECT_EQ(seen, std::vector<CGFloat>{20});
    drainMainQueue();
    EXPECT_EQ(seen.size(), 1u);  // nothing changed since
    token.invalidate();
    // A change of appearance after the token was invalidated; the count must stay where it was.
    box->setAlpha(0.5);
    drainMainQueue();
    EXPECT_EQ(seen.size(), 1u);
}

}  // namespace

namespace {

// It stands apart from the fixture because gtest runs suites whose names end in `DeathTest` before
// the others, when fewer threads are likely to be about.
TEST(AutoLayoutDeathTest, LaysOutAndDrawsOnTheMainThreadOnly) {
    auto root = UIView::make(CGRect::make(0, 0, 10, 10));
    // The statement runs in a child process, since the check ends the process it fails in. The
    // join keeps that process waiting for the thread; destroying a thread that was not joined
    // would end it too, but without the expected message.
    EXPECT_DEATH(std::thread([&] { root->layoutIfNeeded(); }).join(),
                 "API called from a background thread: file .*UIView.cpp");
}

}  // namespace
