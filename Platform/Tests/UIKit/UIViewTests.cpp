// Views following their superview's size through autoresizing masks, animations with a delay and
// options, and the opacity hint.

#include <gtest/gtest.h>

#include "Platform/UIKit/UIView.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"

namespace {

using namespace std::chrono_literals;
using A = UIViewAutoresizing;

// Animation records and the switch for completing them on the clock are static in UIView, so what
// one test leaves there would reach the next one through the shared class.
class UIViewTest : public VeltraTest {
  protected:
    // Googletest makes and destroys a fixture object for each test, so this also runs when an
    // ASSERT has ended the test early. A test can switch on completion by the clock and record
    // animations without undoing either itself.
    ~UIViewTest() override {
        UIView::setCompletesAnimationsOnClock(false);
        UIView::clearRecordedAnimations();
    }
};

struct AutoresizingCase {
    const char* name;
    // An initializer_list does not own its elements. They live as long as the array of cases that
    // the braces fill, so a copy of a case must not outlive that array.
    std::initializer_list<A> mask;
    CGRect
        expected;  // the subview (10, 20, 100, 50) after its 200 x 100 superview became 300 x 200
};

TEST_F(UIViewTest, SubviewsFollowTheirSuperviewsSizeAsTheirMasksSay) {
    // Added size is shared among the flexible parts of an axis in proportion to their old lengths.
    // For "top margin and height" the parts are 20 and 50, so the 100 points added give 20 + 100 *
    // 20 / 70 = 48.57 and 50 + 100 * 50 / 70 = 121.43. A single flexible part takes all of it: the
    // left margin goes from 10 to 110.
    const AutoresizingCase cases[] = {
        {"none", {}, CGRect::make(10, 20, 100, 50)},
        {"width", {A::flexibleWidth}, CGRect::make(10, 20, 200, 50)},
        {"height", {A::flexibleHeight}, CGRect::make(10, 20, 100, 150)},
        {"width and height", {A::flexibleWidth, A::flexibleHeight}, CGRect::make(10, 20, 200, 150)},
        // Margins alone: the left margin 10 and the right margin 90 share the 100 points
        // added, 1 to 9; the top 20 and bottom 30 the 100 points, 2 to 3.
        {"all margins",
         {A::flexibleLeftMargin, A::flexibleRightMargin, A::flexibleTopMargin,
          A::flexibleBottomMargin},
         CGRect::make(20, 60, 100, 50)},
        {"left margin", {A::flexibleLeftMargin}, CGRect::make(110, 20, 100, 50)},
        {"bottom margin", {A::flexibleBottomMargin}, CGRect::make(10, 20, 100, 50)},
        {"top margin and height",
         {A::flexibleTopMargin, A::flexibleHeight},
         CGRect::make(10, 48.571428571428569, 100, 121.42857142857143)},
        // Everything flexible: the subview scales with the superview.
        {"everything",
         {A::flexibleLeftMargin, A::flexibleWidth, A::flexibleRightMargin, A::flexibleTopMargin,
          A::flexibleHeight, A::flexibleBottomMargin},
         CGRect::make(15, 40, 150, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto superview = UIView::make(CGRect::make(5, 5, 200, 100));
        auto subview = UIView::make(CGRect::make(10, 20, 100, 50));
        // The mask has to be set before the superview's frame changes, because the resize is what
        // reads it. Each case builds a new pair of views, so no case starts from the result of
        // another.
        subview->setAutoresizingMask(c.mask);
        superview->addSubview(subview);
        superview->setFrame(CGRect::make(5, 5, 300, 200));
        const CGRect frame = subview->frame();
        EXPECT_DOUBLE_EQ(frame.origin.x, c.expected.origin.x);
        EXPECT_DOUBLE_EQ(frame.origin.y, c.expected.origin.y);
        EXPECT_DOUBLE_EQ(frame.size.width, c.expected.size.width);
        EXPECT_DOUBLE_EQ(frame.size.height, c.expected.size.height);
    }
}

TEST_F(UIViewTest, AnEmbeddedViewMadeAtZeroSizeFillsItsSuperviewAndItsSubviewsFollow) {
    // All three views start at zero size, so there are no old lengths to share the growth by. The
    // width and height are the flexible parts here and must still take all of it, from 0 x 0 to
    // 390 x 844.
    auto root = UIView::make();
    auto child = UIView::make(root->bounds());
    child->setAutoresizingMask({A::flexibleWidth, A::flexibleHeight});
    auto grandchild = UIView::make(child->bounds());
    grandchild->setAutoresizingMask({A::flexibleWidth, A::flexibleHeight});
    child->addSubview(grandchild);
    root->addSubview(child);

    // One call on the root has to reach two levels: resizing the child must in turn resize the
    // grandchild.
    root->setFrame(CGRect::make(0, 0, 390, 844));
    EXPECT_EQ(child->frame(), CGRect::make(0, 0, 390, 844));
    EXPECT_EQ(grandchild->frame(), CGRect::make(0, 0, 390, 844));

    // A move without a size change, and a view laid out by constraints, stay as they are.
    auto constrained = UIView::make(CGRect::make(0, 0, 10, 10));
    // With this off the flexible width is ignored. Otherwise the growth of the root from 390 to
    // 400 below would widen the view from 10 to 20.
    constrained->setTranslatesAutoresizingMaskIntoConstraints(false);
    constrained->setAutoresizingMask({A::flexibleWidth});
    root->addSubview(constrained);
    // The origin changes and the size does not. The child's frame is measured in the root's own
    // coordinates, so it keeps its origin of 0, 0.
    root->setFrame(CGRect::make(50, 50, 390, 844));
    EXPECT_EQ(child->frame(), CGRect::make(0, 0, 390, 844));
    root->setFrame(CGRect::make(0, 0, 400, 800));
    EXPECT_EQ(constrained->frame(), CGRect::make(0, 0, 10, 10));
    EXPECT_EQ(grandchild->frame(), CGRect::make(0, 0, 400, 800));
}

TEST_F(UIViewTest, AnAnimationWithOptionsIsRecordedAndCompletesAfterItsDelayAndDuration) {
    // Completion now depends on the test's clock, so the test decides when it happens by advancing
    // the clock and draining the main queue.
    UIView::setCompletesAnimationsOnClock(true);
    auto view = UIView::make();
    bool finished = false;
    const auto options = UIViewAnimationOptions::withCurve(7);
    UIView::animate(
        0.25, 0.5, options, [&] { view->setAlpha(0); }, [&](bool done) { finished = done; });
    EXPECT_EQ(view->alpha(), 0);  // the new values are set at once
    ASSERT_EQ(UIView::recordedAnimations().size(), 1u);
    // This is a copy taken before the animation completes, which is why the completed flag is read
    // from the list again at the end.
    const auto recorded = UIView::recordedAnimations().front();
    EXPECT_EQ(recorded.duration, 0.25);
    EXPECT_EQ(recorded.delay, 0.5);
    // The curve sits in the options from bit 16 upwards, so curve 7 is stored as 7 << 16 and read
    // back as 7.
    EXPECT_EQ(recorded.options.rawValue, 7u << 16);
    EXPECT_EQ(recorded.options.curve(), 7u);

    // The delay of 0.5 s and the duration of 0.25 s make 750 ms. At 749 ms the completion must not
    // have run, and one more millisecond brings it due.
    clock().advance(749ms);
    drainMainQueue();
    EXPECT_FALSE(finished);
    clock().advance(1ms);
    drainMainQueue();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(UIView::recordedAnimations().front().completed);

    // The curve field holds four bits; flags outside it stay apart.
    EXPECT_EQ(UIViewAnimationOptions::withCurve(0x13).curve(), 3u);
    // The 4 lies below bit 16, so it does not disturb the curve, which reads 1. In the line above,
    // 0x13 loses its bit above the low four and leaves 3.
    EXPECT_EQ(UIViewAnimationOptions{(1u << 16) | 4u}.curve(), 1u);
}

TEST_F(UIViewTest, ViewsAreOpaqueUntilToldOtherwise) {
    auto view = UIView::make();
    EXPECT_TRUE(view->isOpaque());
    view->setOpaque(false);
    EXPECT_FALSE(view->isOpaque());
}

// A constraint belongs to the nearest common ancestor of its views; one on a single view belongs
// to that view.
TEST_F(UIViewTest, AViewHoldsTheConstraintsWhoseNearestCommonAncestorItIs) {
    auto root = UIView::make();
    auto left = UIView::make();
    auto right = UIView::make();
    auto inner = UIView::make();
    root->addSubview(left);
    root->addSubview(right);
    // The tree is root over left and right, with inner under left. The nearest common ancestor of
    // inner and right is therefore root, while that of inner and left is left itself.
    left->addSubview(inner);
    auto rootToLeft = left->topAnchor().constraintEqualTo(root->topAnchor());
    auto leftToRight = left->topAnchor().constraintEqualTo(right->topAnchor());
    auto innerToLeft = inner->topAnchor().constraintEqualTo(left->topAnchor());
    auto innerToRight = inner->topAnchor().constraintEqualTo(right->topAnchor());
    auto rootToRoot = root->topAnchor().constraintEqualTo(root->widthAnchor());
    auto stranger = UIView::make();
    // The stranger is in no tree with left, so the two have no common ancestor and the constraint
    // appears in none of the lists checked below.
    auto outside = left->topAnchor().constraintEqualTo(stranger->topAnchor());
    NSLayoutConstraint::activate(
        {rootToLeft, leftToRight, innerToLeft, innerToRight, rootToRoot, outside});
    using Constraints = std::vector<std::shared_ptr<NSLayoutConstraint>>;
    // The vectors are compared in order, so the root must list its constraints in the order they
    // were activated, with the one held by left passed over.
    EXPECT_EQ(root->constraints(),
              (Constraints{rootToLeft, leftToRight, innerToRight, rootToRoot}));
    EXPECT_EQ(left->constraints(), Constraints{innerToLeft});
    EXPECT_TRUE(right->constraints().empty());
    NSLayoutConstraint::deactivate(root->constraints());
    NSLayoutConstraint::deactivate(left->constraints());
    // The lists of root and left do not contain this one, so it has to be deactivated by name.
    NSLayoutConstraint::deactivate({outside});
}

}  // namespace
