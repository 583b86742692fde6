/*
 * Drives view controllers and views through presentation, animated navigation, responder chains
 * and tree queries, checking the state at each stage. The presentation tests share one window with
 * a root controller; they read the links straight after a call, then pump the main queue to reach
 * what happens on a later turn. The navigation tests install a delegate that supplies an animator,
 * and the push or pop stays open until completeTransition is called on its context. The remaining
 * tests need no queue, since their results are there when the call returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

// GoogleTest builds a new fixture for each test, so no presentation carries over. Both members are
// initialised before the constructor body runs, and root is in the window before a test presents
// on it, which is why a presented view has a window to join.
struct Presentation : ::testing::Test {
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 480));
    std::shared_ptr<UIViewController> root = UIViewController::make();

    Presentation() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
};

TEST_F(Presentation, PresentLinksBothControllersAtOnceAndCompletesOnALaterTurn) {
    auto presented = UIViewController::make();
    bool completed = false;
    root->present(presented, true, [&] { completed = true; });

    EXPECT_EQ(root->presentedViewController(), presented);
    EXPECT_EQ(presented->presentingViewController(), root);
    EXPECT_TRUE(presented->isBeingPresented());
    EXPECT_EQ(presented->view()->window(), window);
    // Checked before the queue is pumped: the links above are already set, but the completion must
    // not run inside present itself.
    EXPECT_FALSE(completed);

    ASSERT_TRUE(pumpMainQueueUntil([&] { return completed; }));
    EXPECT_FALSE(presented->isBeingPresented());
}

TEST_F(Presentation, PresentingOnAControllerThatAlreadyPresentsIsRefused) {
    auto first = UIViewController::make();
    auto second = UIViewController::make();
    root->present(first, false);
    bool completed = false;
    // A refused presentation leaves no trace: first stays presented, second gets no presenter and
    // this completion is dropped rather than called late.
    root->present(second, false, [&] { completed = true; });

    EXPECT_EQ(root->presentedViewController(), first);
    EXPECT_EQ(second->presentingViewController(), nullptr);
    // There is no event to wait for here, so the queue is emptied instead; a completion queued by
    // mistake would run now and fail the check below.
    drainMainQueue();
    EXPECT_FALSE(completed);
}

TEST_F(Presentation, DismissMarksTheControllerThenUnlinksTheWholeStack) {
    auto first = UIViewController::make();
    auto second = UIViewController::make();
    root->present(first, false);
    first->present(second, false);

    bool dismissed = false;
    first->dismiss(true, [&] { dismissed = true; });  // first presents: takes down second only
    EXPECT_TRUE(second->isBeingDismissed());
    // The link outlives the call to dismiss: second is only marked as leaving, and both ends of
    // the link are cleared by the time the completion runs.
    EXPECT_EQ(first->presentedViewController(), second);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return dismissed; }));
    EXPECT_EQ(first->presentedViewController(), nullptr);
    EXPECT_EQ(second->presentingViewController(), nullptr);
    EXPECT_EQ(root->presentedViewController(), first);

    // This works only because the first dismissal cleared the link on first; a controller that
    // still presents would refuse.
    first->present(second, false);
    // Without this reset the pump's condition would hold at once, and the checks below would run
    // before the stack is unlinked.
    dismissed = false;
    root->dismiss(true, [&] { dismissed = true; });  // takes down first and second above it
    ASSERT_TRUE(pumpMainQueueUntil([&] { return dismissed; }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(first->presentedViewController(), nullptr);
    EXPECT_EQ(first->presentingViewController(), nullptr);
    EXPECT_EQ(first->view()->superview(), nullptr);
}

TEST_F(Presentation, APresentedControllerDismissesItselfThroughItsPresenter) {
    auto presented = UIViewController::make();
    root->present(presented, false);
    bool dismissed = false;
    // The presented controller presents nothing itself, so the dismissal applies to its own
    // presentation; in the test above, first had second over it and stayed.
    presented->dismiss(false, [&] { dismissed = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return dismissed; }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// Root neither presents nor is presented, yet the completion still has to arrive, or a caller that
// continues from it would wait forever.
TEST_F(Presentation, DismissWithNothingToDismissStillCompletes) {
    bool dismissed = false;
    root->dismiss(false, [&] { dismissed = true; });
    EXPECT_TRUE(pumpMainQueueUntil([&] { return dismissed; }));
}

TEST_F(Presentation, ObserversHearPresentationAndParentChangesUntilReleased) {
    auto presented = UIViewController::make();
    int presentingChanges = 0;
    auto token = presented->observe(UIViewController::ObservedKey::presentingViewController,
                                    [&] { ++presentingChanges; });
    root->present(presented, false);
    // Presenting sets the link within the call, so the first change is counted without pumping.
    EXPECT_EQ(presentingChanges, 1);
    presented->dismiss(false);
    // No completion was passed to dismiss, so the count itself is awaited: one change for gaining
    // the presenter, one for losing it.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return presentingChanges == 2; }));

    auto child = UIViewController::make();
    int parentChanges = 0;
    auto parentToken = child->observe(UIViewController::ObservedKey::parentViewController,
                                      [&] { ++parentChanges; });
    root->addChild(child);
    EXPECT_EQ(child->parentViewController(), root);
    child->removeFromParent();
    // Adding and removing a child each notify within the call, so two changes are counted with no
    // pump.
    EXPECT_EQ(parentChanges, 2);
    parentToken.invalidate();
    // A live observer would raise the count to 3 here; after invalidate it stays at 2.
    root->addChild(child);
    EXPECT_EQ(parentChanges, 2);
}

// Records the context of each push or pop and leaves it to the test to complete.
class HeldAnimator final : public UIViewControllerAnimatedTransitioning {
  public:
    // Returning without completing keeps the transition open, so a test can inspect the state
    // halfway through.
    void animateTransition(
        const std::shared_ptr<UIViewControllerContextTransitioning>& context) override {
        contexts.push_back(context);
    }
    std::vector<std::shared_ptr<UIViewControllerContextTransitioning>> contexts;
};

// Hands every push and pop to its one animator.
template <class Animator>
class AnimatorDelegate final : public UINavigationControllerDelegate {
  public:
    // The operation and both controllers are ignored, so pushes and pops reach the same animator
    // and its state runs on across them.
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationController(
        UINavigationController&, UINavigationControllerOperation,
        const std::shared_ptr<UIViewController>&,
        const std::shared_ptr<UIViewController>&) override {
        return animator;
    }
    // Held by its concrete type, so tests can read the animator's own members without a cast.
    std::shared_ptr<Animator> animator = std::make_shared<Animator>();
};

TEST(UINavigationControllerTransitions, TheOldScreenStaysUntilTheAnimatorCompletes) {
    auto root = UIViewController::make();
    auto top = UIViewController::make();
    auto navigation = UINavigationController::make(root);
    auto delegate = std::make_shared<AnimatorDelegate<HeldAnimator>>();
    navigation->setDelegate(delegate);
    // No window lays these views out, so the frames compared below are set by hand.
    navigation->view()->setFrame(CGRect::make(0, 0, 390, 844));
    root->view()->setFrame(CGRect::make(0, 0, 390, 844));

    navigation->pushViewController(top, false);
    EXPECT_TRUE(delegate->animator->contexts.empty()) << "only an animated push is animated";
    // Takes top off the stack again so that the same controller can be pushed with animation.
    navigation->popViewController(false);

    navigation->pushViewController(top, true);
    ASSERT_EQ(delegate->animator->contexts.size(), 1u);
    auto push = delegate->animator->contexts.back();
    EXPECT_EQ(push->fromViewController(), root);
    EXPECT_EQ(push->toViewController(), top);
    EXPECT_EQ(push->toView(), top->view());
    EXPECT_EQ(push->containerView(), navigation->view());
    EXPECT_EQ(push->initialFrame(*root), CGRect::make(0, 0, 390, 844));
    EXPECT_EQ(push->finalFrame(*top), navigation->view()->bounds());
    // The outgoing controller has no place to end up, which the context reports as an empty
    // rectangle.
    EXPECT_EQ(push->finalFrame(*root), CGRect{});
    EXPECT_EQ(root->view()->superview(), navigation->view());
    push->completeTransition(true);
    // The second call must neither turn the recorded result to false nor undo the removal of the
    // old screen.
    push->completeTransition(false);  // once only
    EXPECT_EQ(push->completedFlag(), true);
    EXPECT_EQ(root->view()->superview(), nullptr);

    // A popped screen stays the navigation's child, on screen, until its pop completes.
    navigation->popViewController(true);
    // The last context must be the pop's; were none recorded, this would still be the push's,
    // whose fromViewController is root, and the next check would fail.
    auto pop = delegate->animator->contexts.back();
    EXPECT_EQ(pop->fromViewController(), top);
    EXPECT_EQ(top->parentViewController(), navigation);
    EXPECT_EQ(top->view()->superview(), navigation->view());
    // The stack changes at once, although the popped controller keeps its parent and its view
    // until completion.
    EXPECT_EQ(navigation->topViewController(), root);
    pop->completeTransition(true);
    EXPECT_EQ(top->parentViewController(), nullptr);
    EXPECT_EQ(top->view()->superview(), nullptr);
    EXPECT_EQ(root->view()->superview(), navigation->view());
}

// Adds the incoming view and a view of its own to the container, as an animator that moves
// them does, and ends at once.
class AddingAnimator final : public UIViewControllerAnimatedTransitioning {
  public:
    void animateTransition(
        const std::shared_ptr<UIViewControllerContextTransitioning>& context) override {
        // Adding a subview puts it in front of its siblings, so these two calls would leave the
        // screen and the band over the bar unless the navigation restores the order.
        context->containerView()->addSubview(context->toView());
        context->containerView()->addSubview(band);
        context->completeTransition(true);
    }
    std::shared_ptr<UIView> band = UIView::make();
};

// The screens an animator moves, and what it adds with them, stay under the bar and the views
// over the screens, pushed and popped alike.
TEST(UINavigationControllerTransitions, TheBarStaysInFrontOfTheViewsAnAnimatorAdds) {
    auto root = UIViewController::make();
    auto top = UIViewController::make();
    auto navigation = UINavigationController::make(root);
    auto delegate = std::make_shared<AnimatorDelegate<AddingAnimator>>();
    navigation->setDelegate(delegate);
    const auto over = UIView::make();
    navigation->view()->addSubview(over);
    // The push has to come first, as it puts on the stack the controller that the pop takes off.
    for (const bool push : {true, false}) {
        SCOPED_TRACE(push ? "push" : "pop");
        if (push)
            navigation->pushViewController(top, true);
        else
            navigation->popViewController(true);
        const auto& band = delegate->animator->band;
        // Subviews run from back to front. The list is exact, so it also shows that the outgoing
        // screen's view has gone.
        EXPECT_EQ(navigation->view()->subviews(),
                  (std::vector<std::shared_ptr<UIView>>{navigation->topViewController()->view(),
                                                        band, navigation->navigationBar(), over}));
        // Both rounds share one band; taking it out makes the pop place it afresh instead of
        // finding it where the push left it.
        band->removeFromSuperview();
    }
}

TEST(UIResponder, LastResponderFollowsTheChainAndStopsAtALoop) {
    auto a = std::make_shared<UIResponder>();
    auto b = std::make_shared<UIResponder>();
    EXPECT_EQ(a->lastResponderInChain(), a);
    a->setNextResponder(b);
    EXPECT_EQ(a->lastResponderInChain(), b);
    // Now a leads to b and b back to a. The walk from a ends at b, the last responder before one
    // it has already visited.
    b->setNextResponder(a);
    EXPECT_EQ(a->lastResponderInChain(), b);
    b->setNextResponder(nullptr);
}

TEST(UIViewDeathTest, AViewCannotContainItsAncestor) {
    auto parent = UIView::make();
    auto child = UIView::make();
    parent->addSubview(child);
    // The statement runs in a child process, so the abort does not end the test run and the tree
    // here keeps its shape. A cycle of superviews would give a walk up the tree no end.
    EXPECT_DEATH(child->addSubview(parent), "A view cannot contain one of its ancestors");
}

}  // namespace

namespace {

TEST(UIView, TestsFindViewsByIdentifierAndReadTheTree) {
    auto window = UIWindow::make(CGRect::make(0, 0, 320, 480));
    auto content = UIView::make(CGRect::make(0, 20, 320, 460));
    auto field = UITextField::make();
    field->setAccessibilityIdentifier("user-name");
    // Hiding the field must not keep it from being found by its identifier or listed in the
    // description.
    field->setHidden(true);
    content->addSubview(field);
    window->addSubview(content);

    EXPECT_EQ(window->viewWithAccessibilityIdentifier("user-name"), field);
    EXPECT_EQ(window->viewWithAccessibilityIdentifier("missing"), nullptr);
    EXPECT_EQ(field->window(), window);
    // Each level is indented by two more spaces, and a frame is given in its superview's
    // coordinates. The identifier and the hidden mark appear only on the view that has them.
    EXPECT_EQ(window->treeDescription(),
              "UIWindow (0, 0, 320, 480)\n"
              "  UIView (0, 20, 320, 460)\n"
              "    UITextField (0, 0, 0, 0) id=user-name hidden\n");
}

}  // namespace
