/*
 * Runs VKTPresentOperation on an operation queue over a small window hierarchy and checks that it
 * finishes however its presentation ends or fails to begin. A test queues an operation, runs
 * main-queue work until the controller has a presenter or the operation is done, and then looks at
 * who presents the controller. The fixture's window and root controller serve as the presenter for
 * operations that are given no context.
 */
#include <gtest/gtest.h>

#include "OperationTestSupport.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileSDK/Sources/Core/VKTPresentOperation.h"

namespace {

class VKTPresentOperationTest : public VeltraTest {
  protected:
    VKTPresentOperationTest() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Takes a non-null presenter as the sign that the controller is shown. Assert the result,
    // since the lines after it rely on the presentation.
    bool presents(const std::shared_ptr<UIViewController>& controller) {
        return pumpMainQueueUntil(
            [&] { return controller->presentingViewController() != nullptr; });
    }

    // These members are initialised before the constructor body runs, which needs both the window
    // and the root.
    std::shared_ptr<UIWindow> window = UIWindow::make();
    std::shared_ptr<UIViewController> root = UIViewController::make();
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
};

TEST_F(VKTPresentOperationTest, StaysRunningWhileShownAndFinishesAfterDismissal) {
    auto controller = UIViewController::make();
    auto operation = std::make_shared<VKTPresentOperation>(controller, true);
    queue->addOperation(operation);
    ASSERT_TRUE(presents(controller));
    EXPECT_EQ(controller->presentingViewController(), root);
    EXPECT_TRUE(operation->isExecuting());

    operation->dismiss(true);
    operation->dismiss(false);  // only the first acts
    ASSERT_TRUE(finishes(operation));
    EXPECT_EQ(controller->presentingViewController(), nullptr);
    EXPECT_TRUE(operation->errors().empty());
}

TEST_F(VKTPresentOperationTest, APresentationWhosePresenterLeavesTheWindowFinishes) {
    auto controller = UIViewController::make();
    auto operation = std::make_shared<VKTPresentOperation>(controller, true);
    queue->addOperation(operation);
    ASSERT_TRUE(presents(controller));

    // Nothing dismisses the controller here. Its presenter simply leaves the window, and the
    // operation has to notice that, or it would go on executing and hold its queue.
    window->setRootViewController(UIViewController::make());
    ASSERT_TRUE(finishes(operation));
    EXPECT_EQ(controller->presentingViewController(), nullptr);
    EXPECT_EQ(controller->view()->superview(), nullptr);
}

TEST_F(VKTPresentOperationTest, AGivenContextIsUsedEvenWhenItIsNotOnScreen) {
    // This controller is never put in a window, so finding it as the presenter shows that a given
    // context wins over the window's root.
    auto context = UIViewController::make();
    auto controller = UIViewController::make();
    auto operation = std::make_shared<VKTPresentOperation>(controller, false, context);
    queue->addOperation(operation);
    ASSERT_TRUE(presents(controller));
    EXPECT_EQ(controller->presentingViewController(), context);
    operation->cancel();
    ASSERT_TRUE(finishes(operation));
}

TEST_F(VKTPresentOperationTest, AControllerClosedByOtherMeansFinishesTheOperation) {
    auto controller = UIViewController::make();
    auto operation = std::make_shared<VKTPresentOperation>(controller, true);
    // Waits behind the first operation on the same queue, so its presentation later proves that
    // the first one made room.
    auto next = std::make_shared<VKTPresentOperation>(UIViewController::make(), true);
    queue->addOperation(operation);
    queue->addOperation(next);
    ASSERT_TRUE(presents(controller));

    controller->dismiss(true);  // the user swiped it away
    ASSERT_TRUE(finishes(operation));
    ASSERT_TRUE(presents(next->viewController())) << "the presentation queue moves on";
}

TEST_F(VKTPresentOperationTest, APresentationThePlatformRefusesFinishesAtOnce) {
    // The root is now occupied and cannot present a second controller. Passing it as the context
    // below ties the operation to that occupied presenter.
    root->present(UIViewController::make(), false);  // something presented outside the operations
    auto controller = UIViewController::make();
    auto operation = std::make_shared<VKTPresentOperation>(controller, true, root);
    queue->addOperation(operation);
    ASSERT_TRUE(finishes(operation));
    EXPECT_EQ(controller->presentingViewController(), nullptr);
}

TEST_F(VKTPresentOperationTest, CancelledBeforeItRanItFinishesWithoutPresenting) {
    // Suspending first makes the order certain: the operation is cancelled while still waiting,
    // and gets its turn only after the queue resumes.
    queue->setSuspended(true);
    auto controller = UIViewController::make();
    auto operation = std::make_shared<VKTPresentOperation>(controller, true);
    queue->addOperation(operation);
    operation->cancel();
    queue->setSuspended(false);
    ASSERT_TRUE(finishes(operation));
    // Runs what is still waiting on the main queue, so that a presentation posted late would be
    // caught by the check below.
    drainMainQueue();
    EXPECT_EQ(controller->presentingViewController(), nullptr);
}

TEST_F(VKTPresentOperationTest, WithoutAnyPresenterItFinishesAtOnce) {
    // The new application object does not know the fixture's window, so an operation without a
    // context finds nothing to present from.
    UIApplication::setShared(std::make_shared<UIApplication>());
    auto operation = std::make_shared<VKTPresentOperation>(UIViewController::make(), true);
    queue->addOperation(operation);
    ASSERT_TRUE(finishes(operation));
}

}  // namespace
