/*
 * Puts alerts on screen through an operation queue and checks how each one ends: by a tapped
 * button, by losing its presenter or window, or without being shown at all. A typical test adds an
 * alert, pumps the main queue until it is up, acts on it, then pumps again until the operation
 * finishes. Each step is waited for because presenting and finishing depend on main-queue work.
 * The later tests share one concern: an alert that cannot be answered must still finish, or the
 * operations queued behind it would stay blocked.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "OperationTestSupport.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPresentOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTTopmostController.h"

namespace {

class VKTAlertOperationTest : public VeltraTest {
  protected:
    // An alert without a context looks for the key window, so the window must have its root and be
    // key before a test adds one.
    VKTAlertOperationTest() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // The alert the user sees now, if any.
    std::shared_ptr<UIAlertController> shownAlert() {
        // The cast gives null when the front controller is not an alert.
        return std::dynamic_pointer_cast<UIAlertController>(topmostController(root));
    }
    bool shows(const std::shared_ptr<VKTAlertOperation>& alert) {
        return pumpMainQueueUntil([&] {
            // The comparison comes first, so the second call is reached only with an alert on
            // screen. Waiting for the presentation to end matters because the tests tap straight
            // afterwards.
            return shownAlert() == alert->alertController() && !shownAlert()->isBeingPresented();
        });
    }

    std::shared_ptr<UIWindow> window = UIWindow::make();
    std::shared_ptr<UIViewController> root = UIViewController::make();
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
};

TEST_F(VKTAlertOperationTest, AnAlertWithoutButtonsGetsOKAndFinishesWhenTapped) {
    int completions = 0;
    auto alert = VKTAlertOperation::make("Saved", "All done.", UIAlertController::Style::alert,
                                         nullptr, [&] { ++completions; });
    // The title given to make() does not become the operation's name, unlike one set later through
    // setTitle().
    EXPECT_EQ(alert->name(), "Alert");
    queue->addOperation(alert);
    ASSERT_TRUE(shows(alert));
    // The test added no action, so this button is the one the operation supplies.
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");

    EXPECT_TRUE(shownAlert()->tapAction("OK"));
    ASSERT_TRUE(finishes(alert));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(alert->errors().empty());
}

TEST_F(VKTAlertOperationTest, AlertsShowOneAtATimeInOrder) {
    std::vector<std::string> tapped;
    std::vector<std::shared_ptr<VKTAlertOperation>> alerts;
    for (const char* title : {"First", "Second", "Third"}) {
        auto alert = VKTAlertOperation::make(std::string(title), std::nullopt);
        alert->addAction("Close", UIAlertAction::Style::cancel,
                         [&tapped](const std::shared_ptr<VKTAlertOperation>& operation) {
                             // The title is optional; dereferencing it is fine here because each
                             // alert was made with one.
                             tapped.push_back(*operation->title());
                         });
        alerts.push_back(alert);
        queue->addOperation(alert);
    }
    // Each waits for the one before through a dependency, made when it was added.
    for (std::size_t i = 1; i < alerts.size(); ++i) {
        const auto dependencies = alerts[i]->dependencies();
        EXPECT_NE(std::find(dependencies.begin(), dependencies.end(), alerts[i - 1]),
                  dependencies.end());
    }
    for (const auto& alert : alerts) {
        ASSERT_TRUE(shows(alert));
        // Gives an alert that wrongly got past its dependency the chance to appear before the
        // check.
        drainMainQueue();
        EXPECT_EQ(shownAlert(), alert->alertController()) << "no other alert came on top";
        // The tap finishes this alert and so releases the next one. Without it the following
        // shows() would wait in vain.
        shownAlert()->tapAction("Close");
        ASSERT_TRUE(finishes(alert));
    }
    EXPECT_EQ(tapped, (std::vector<std::string>{"First", "Second", "Third"}));
}

TEST_F(VKTAlertOperationTest, SettingTheTitleRenamesTheOperation) {
    // Never queued: title, message and text fields can be set and read back before the alert is
    // presented.
    auto alert = VKTAlertOperation::make(std::nullopt, std::nullopt);
    alert->setTitle("Renamed");
    EXPECT_EQ(alert->name(), "Renamed");
    EXPECT_EQ(alert->title(), "Renamed");
    alert->setMessage("Text");
    EXPECT_EQ(alert->message(), "Text");
    // The closure has already run when addTextField() returns, as the check right below relies on.
    alert->addTextField([](UITextField& field) { field.setText("prefilled"); });
    EXPECT_EQ(alert->textFields().at(0)->text(), "prefilled");
}

TEST_F(VKTAlertOperationTest, WithoutAKeyWindowTheAlertCompletesWithoutShowing) {
    // The fixture's window became key in the previous application object. A fresh one has no key
    // window, so there is nowhere to present.
    UIApplication::setShared(std::make_shared<UIApplication>());
    int completions = 0;
    auto alert = VKTAlertOperation::make("Nowhere", std::nullopt, UIAlertController::Style::alert,
                                         nullptr, [&] { ++completions; });
    queue->addOperation(alert);
    ASSERT_TRUE(finishes(alert));
    // The completion runs even though nothing was shown, so a caller waiting for it is not left
    // hanging.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(alert->alertController()->presentingViewController(), nullptr);
}

TEST_F(VKTAlertOperationTest, AContextOutsideTheKeyWindowIsReplacedWithAWarning) {
    auto sink = CapturingOSLogSink::install();
    auto detached = UIViewController::make();
    auto alert = VKTAlertOperation::make("Elsewhere", std::nullopt, UIAlertController::Style::alert,
                                         detached);
    queue->addOperation(alert);
    ASSERT_TRUE(shows(alert));
    // The detached controller is in no window, so the alert falls back to the key window's root.
    EXPECT_EQ(alert->alertController()->presentingViewController(), root);
    // Waits instead of looking once, because an entry can reach the sink later than the call that
    // logged it.
    EXPECT_TRUE(sink->waitForEntry([](const OSLogEntry& entry) {
        return entry.message ==
               "W:(VKTAlertOperation) Presentation context is outside of the view hierarchy.";
    }));
    sink->uninstall();
}

// The window's front controller is shown: an alert asked of it presents there, without a word
// in the log.
TEST_F(VKTAlertOperationTest, TheFrontControllerAsContextPresentsWithoutAWarning) {
    auto sink = CapturingOSLogSink::install();
    auto alert =
        VKTAlertOperation::make("Here", std::nullopt, UIAlertController::Style::alert, root);
    queue->addOperation(alert);
    ASSERT_TRUE(shows(alert));
    EXPECT_EQ(alert->alertController()->presentingViewController(), root);
    // Lets work that is still queued do its logging before the mark is written.
    drainMainQueue();
    // What was logged before the mark has reached the sink once the mark has.
    VKTLogInfo("Test", "qx-mark");
    ASSERT_TRUE(sink->waitForEntry(
        [](const OSLogEntry& entry) { return entry.message.ends_with("qx-mark"); }));
    // Searches for part of the warning, so it is caught whatever stands before or after it.
    for (const auto& entry : sink->entries())
        EXPECT_EQ(entry.message.find("Presentation context"), std::string::npos) << entry.message;
    sink->uninstall();
}

TEST_F(VKTAlertOperationTest,
       AContextShownInTheKeyWindowPresentsAndLosingItsParentCompletesTheAlert) {
    auto child = UIViewController::make();
    root->addChild(child);
    int completions = 0;
    auto alert = VKTAlertOperation::make("Here", std::nullopt, UIAlertController::Style::alert,
                                         child, [&] { ++completions; });
    queue->addOperation(alert);
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return alert->alertController()->presentingViewController() == child; }));

    // Nobody taps the alert, so it can only finish because its context has left the view
    // hierarchy.
    child->removeFromParent();
    ASSERT_TRUE(finishes(alert));
    EXPECT_EQ(completions, 1);
    // Finishing does not imply dismissal here. When the window's root is swapped, by contrast, the
    // presenter becomes null.
    EXPECT_EQ(alert->alertController()->presentingViewController(), child)
        << "the alert itself may stay";
}

TEST_F(VKTAlertOperationTest, TheSettingsAlertOpensSettingsOrCancels) {
    std::vector<std::string> callbacks;
    auto cancel = VKTAlertOperation::cameraAccessDisabled(
        nullptr, [&](const std::shared_ptr<VKTAlertOperation>& operation) {
            // Records whether the operation had already finished when the handler ran, which
            // differs between the two buttons.
            callbacks.push_back("cancel " +
                                std::string(operation->isFinished() ? "after" : "before"));
        });
    EXPECT_EQ(cancel->title(), "Camera Access Disabled");
    EXPECT_EQ(cancel->message(),
              "In order to take a photo or video, please open this app's settings and enable "
              "camera access.");
    ASSERT_EQ(cancel->actions().size(), 2u);
    EXPECT_EQ(cancel->actions()[0]->title(), "Open Settings");
    EXPECT_EQ(cancel->actions()[1]->style(), UIAlertAction::Style::cancel);
    queue->addOperation(cancel);
    ASSERT_TRUE(shows(cancel));
    shownAlert()->tapAction("Cancel");
    ASSERT_TRUE(finishes(cancel));

    auto open = VKTAlertOperation::microphoneAccessDisabled(
        nullptr, [&](const std::shared_ptr<VKTAlertOperation>& operation) {
            callbacks.push_back("open " +
                                std::string(operation->isFinished() ? "after" : "before"));
        });
    queue->addOperation(open);
    ASSERT_TRUE(shows(open));
    shownAlert()->tapAction("Open Settings");
    // Waits for the handler, not for finishes(): this one runs after the operation has finished,
    // so waiting for the finish could return too early.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return callbacks.size() == 2; }));
    // Cancel calls its handler while the operation is still running, Open Settings only once it
    // has finished.
    EXPECT_EQ(callbacks, (std::vector<std::string>{"cancel before", "open after"}));
    EXPECT_EQ(UIApplication::shared()->openedURLs().back().absoluteString(),
              UIApplicationOpenSettingsURLString);
}

TEST_F(VKTAlertOperationTest, AnAlertWaitsForAPresentationInProgress) {
    auto presented = UIViewController::make();
    auto present = std::make_shared<VKTPresentOperation>(presented, true);
    auto alert = VKTAlertOperation::make("After", std::nullopt);
    // The order matters: the alert gets its dependency from a presentation that is already in the
    // queue.
    queue->addOperation(present);
    queue->addOperation(alert);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return presented->presentingViewController() == root; }));
    drainMainQueue();
    // Held back by a dependency on the presentation, made when it was added.
    EXPECT_FALSE(alert->dependencies().empty());
    EXPECT_FALSE(alert->isExecuting());

    // The presentation operation lasts as long as its controller is up, not just until it appears.
    // Dismissing it is what lets the alert go ahead.
    present->dismiss(true);
    ASSERT_TRUE(finishes(present));
    ASSERT_TRUE(shows(alert));
}

// A program that swaps its root while an alert is up: the alert leaves with the old root, its
// operation finishes, and the alerts, presentations and links after it are not held back.
TEST_F(VKTAlertOperationTest, AnAlertWhosePresenterLeavesTheWindowFinishes) {
    int completions = 0;
    auto stranded = VKTAlertOperation::make(
        "Stranded", std::nullopt, UIAlertController::Style::alert, nullptr, [&] { ++completions; });
    queue->addOperation(stranded);
    ASSERT_TRUE(shows(stranded));

    auto newRoot = UIViewController::make();
    // The alert was presented from the old root and is never tapped, so the swap alone has to end
    // it.
    window->setRootViewController(newRoot);
    ASSERT_TRUE(finishes(stranded));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(stranded->alertController()->presentingViewController(), nullptr);
    // Checked besides the presenter, since a view left in the window would still cover the new
    // root.
    EXPECT_EQ(stranded->alertController()->view()->superview(), nullptr);

    // Added to the same queue on purpose: had the stranded alert not finished, these two would
    // wait for it.
    auto next = VKTAlertOperation::make("Next", std::nullopt);
    auto presented = UIViewController::make();
    auto present = std::make_shared<VKTPresentOperation>(presented, false);
    queue->addOperation(next);
    queue->addOperation(present);
    // Neither shows() nor shownAlert() can be used from here on, as both start from the fixture's
    // old root. The test asks the alert's own controller instead.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return next->alertController()->presentingViewController() == newRoot; }));
    next->alertController()->tapAction("OK");
    ASSERT_TRUE(finishes(next));
    // The presentation was added after the alert, so it gets its turn once that alert has
    // finished.
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return presented->presentingViewController() == newRoot; }));
    present->dismiss(false);
    ASSERT_TRUE(finishes(present));
}

// The same when the window itself goes away (a test's fixture, a scene that closes).
TEST_F(VKTAlertOperationTest, AnAlertWhoseWindowIsReleasedFinishes) {
    auto alert = VKTAlertOperation::make("Orphan", std::nullopt);
    queue->addOperation(alert);
    ASSERT_TRUE(shows(alert));
    // The fixture still holds root, so the controller that presented the alert outlives the
    // window. The finish has to come from the window going away.
    window.reset();
    ASSERT_TRUE(finishes(alert));
}

// A presenter that already presents refuses: the alert does not wait for ever.
TEST_F(VKTAlertOperationTest, AnAlertItsContextRefusesToPresentFinishes) {
    auto context = UIViewController::make();
    root->addChild(context);
    // Occupies the context before the alert asks for it, as a controller presents one other at a
    // time.
    context->present(UIViewController::make(), false);
    auto alert =
        VKTAlertOperation::make("Refused", std::nullopt, UIAlertController::Style::alert, context);
    queue->addOperation(alert);
    ASSERT_TRUE(finishes(alert));
    // Still null, so the operation ended without the alert ever being presented.
    EXPECT_EQ(alert->alertController()->presentingViewController(), nullptr);
}

// GoogleTest runs suites whose names end in DeathTest before the others, when fewer threads are
// likely to exist.
class VKTAlertOperationDeathTest : public VKTAlertOperationTest {
  protected:
    // The threadsafe style starts the test program afresh for the child process instead of only
    // forking, which is unreliable once other threads run.
    VKTAlertOperationDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(VKTAlertOperationDeathTest, BuildingAnAlertOffTheMainThreadStops) {
    // The join keeps the child process alive until the background thread reaches the precondition.
    // Without it, destroying a joinable thread would end the process with another message. The
    // path and line number are matched by pattern, so edits to the source do not break the test.
    EXPECT_DEATH(
        {
            std::thread background([] { VKTAlertOperation::make("Title", std::nullopt); });
            background.join();
        },
        "Precondition failed: API called from a background thread: file .*VKTAlertOperation.cpp, "
        "line [0-9]+\\.");
}

}  // namespace
