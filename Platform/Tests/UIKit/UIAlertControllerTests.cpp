/*
 * Alerts and action sheets are driven here in two ways: the fixture's tests send touches to a
 * window and look at frames and pictures, while the plain tests call tapAction or read the
 * controller directly. Handlers answer through the main queue after the dismissal, so a test that
 * expects an answer pumps the queue before it reads what was recorded. Fixture tests go through
 * show() first, because buttons can only be found and touched once the alert's views are in the
 * window and laid out.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/WindowTouches.h"

namespace {

// A relative path, so the pictures are found only when the tests run from the directory that holds
// Platform.
const std::filesystem::path alertPictures = "Platform/Tests/UIKit/Pictures";

// A window with a screen in it, over which the tests present alerts and action sheets and tap
// them as a finger does.
struct PresentedAlert : ::testing::Test {
    // The points and the 844 written out in the tests below count on this size.
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> root = UIViewController::make();
    std::vector<std::string> taps;

    // The root has to be in the window before a test presents over it, as the touches and pictures
    // all go through the window. The label gives the pictures some content beneath the alert.
    PresentedAlert() {
        root->view()->setBackgroundColor(UIColor::whiteColor());
        auto label = UILabel::make();
        label->setText("Order QX-1001");
        label->setFrame(CGRect::make(20, 80, 350, 30));
        root->view()->addSubview(label);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    // The handler keeps a pointer to the fixture and dereferences the title, so it suits only
    // actions that have one and that run while the test is alive.
    UIAlertAction::Handler record() {
        return [this](const auto& action) { taps.push_back(*action->title()); };
    }
    // Draining lets the work queued by the presentation run, and the layout then settles the
    // frames; hit tests, frame comparisons and pictures depend on both.
    void show(const std::shared_ptr<UIAlertController>& alert) {
        root->present(alert, true);
        drainMainQueue();
        window->layoutIfNeeded();
    }
    // The button of the action titled `title`; null when none shows.
    std::shared_ptr<UIView> button(const std::string& title) {
        std::shared_ptr<UIView> found;
        // A std::function, because a lambda held in an auto variable could not call itself by
        // name. The walk goes on after a match, so of several buttons with one title the last one
        // visited is returned.
        std::function<void(const std::shared_ptr<UIView>&)> visit = [&](const auto& view) {
            // The kind is compared too, so that another view carrying the same label is not taken
            // for the button.
            if (view->kind() == UIAlertController::actionKind &&
                view->accessibilityLabel() == title)
                found = view;
            for (const auto& subview : view->subviews())
                visit(subview);
        };
        visit(window);
        return found;
    }
    void tap(CGPoint at) { tapWindow(*window, at); }
    void tap(const std::shared_ptr<UIView>& view) { tapView(*window, *view); }
};

// An alert shows in a box in the middle of the dimmed window, its two buttons side by side with
// the cancel one first; a finger on a button answers once the alert is gone.
TEST_F(PresentedAlert, AnAlertIsDrawnOverTheWindowAndATappedButtonAnswers) {
    auto alert = UIAlertController::make("Delete the draft?", "Your changes to QX-1001 are lost.",
                                         UIAlertController::Style::alert);
    // Delete is added first, so Cancel standing on the left below comes from the alert's own
    // ordering and not from the order of adding.
    alert->addAction(UIAlertAction::make("Delete", UIAlertAction::Style::destructive, record()));
    alert->addAction(UIAlertAction::make("Cancel", UIAlertAction::Style::cancel, record()));
    show(alert);
    // It needs a name: a temporary would be gone at the end of this statement, before the checks
    // below had run.
    TestPictures::PictureOnFailure guard(*window, "alert");
    EXPECT_TRUE(TestPictures::matchesGolden(TestPictures::picture(*window),
                                            alertPictures / "alert.png", {8, 0.002}));

    const auto cancel = button("Cancel"), destroy = button("Delete");
    ASSERT_TRUE(cancel && destroy);
    // Converting to nullptr gives window coordinates, so the two frames compare even if the
    // buttons have different superviews.
    const CGRect left = cancel->convertRect(cancel->bounds(), nullptr);
    const CGRect right = destroy->convertRect(destroy->bounds(), nullptr);
    EXPECT_LT(left.origin.x, right.origin.x);
    EXPECT_EQ(left.origin.y, right.origin.y);
    // Beside the box the backdrop takes the touch: the screen under it hears nothing.
    EXPECT_EQ(window->hitTest({20, 95}), alert->view());
    // This tap must leave no trace: had it cancelled the alert, as it does for an action sheet,
    // the list checked below would not be just Delete.
    tap({20, 95});
    tap(destroy);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !taps.empty(); }));
    EXPECT_EQ(taps, std::vector<std::string>{"Delete"});
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(alert->view()->superview(), nullptr);
}

// An action sheet sits at the bottom with its cancel button apart; a tap beside it cancels.
TEST_F(PresentedAlert, AnActionSheetSitsAtTheBottomAndATapBesideItCancels) {
    auto sheet =
        UIAlertController::make("Actions", std::nullopt, UIAlertController::Style::actionSheet);
    // Cancel is added first here and still has to end up below the others.
    sheet->addAction(UIAlertAction::make("Cancel", UIAlertAction::Style::cancel, record()));
    sheet->addAction(UIAlertAction::make("Assign", UIAlertAction::Style::defaultStyle, record()));
    sheet->addAction(UIAlertAction::make("Resolve", UIAlertAction::Style::defaultStyle, record()));
    show(sheet);
    TestPictures::PictureOnFailure guard(*window, "action-sheet");
    EXPECT_TRUE(TestPictures::matchesGolden(TestPictures::picture(*window),
                                            alertPictures / "action-sheet.png", {8, 0.002}));
    const CGRect cancel = button("Cancel")->convertRect(button("Cancel")->bounds(), nullptr);
    const CGRect resolve = button("Resolve")->convertRect(button("Resolve")->bounds(), nullptr);
    // Strictly greater than the bottom edge of Resolve, so there must be a gap; buttons that
    // merely touch would fail.
    EXPECT_GT(cancel.origin.y, resolve.origin.y + resolve.size.height) << "the cancel button last";
    EXPECT_LE(cancel.origin.y + cancel.size.height, 844 - window->safeAreaInsets().bottom);

    // High above the sheet and on no button, yet the cancel action's handler has to run.
    tap({195, 100});
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !taps.empty(); }));
    EXPECT_EQ(taps, std::vector<std::string>{"Cancel"});
}

// An alert's field takes typed text; a disabled button takes no tap.
TEST_F(PresentedAlert, AnAlertsFieldTakesTextAndADisabledButtonNoTap) {
    auto alert = UIAlertController::make("Rename", std::nullopt, UIAlertController::Style::alert);
    alert->addTextField([](UITextField& field) { field.setPlaceholder("Name"); });
    auto save = UIAlertAction::make("Save", UIAlertAction::Style::defaultStyle, record());
    save->setEnabled(false);
    alert->addAction(save);
    show(alert);
    const auto& field = alert->textFields().front();
    tap(field);
    EXPECT_EQ(window->firstResponder(), field);
    field->insertText("QX-1002");
    EXPECT_EQ(field->text(), "QX-1002");
    tap(button("Save"));
    // A handler set off by mistake would arrive through the queue, so the queue is emptied before
    // the list is found empty.
    drainMainQueue();
    EXPECT_TRUE(taps.empty());
    EXPECT_EQ(root->presentedViewController(), alert);
}

TEST(UIAlertController, TappingAButtonDismissesTheAlertThenRunsItsHandler) {
    auto root = UIViewController::make();
    auto alert = UIAlertController::make("Title", "Message", UIAlertController::Style::alert);
    std::vector<std::string> taps;
    alert->addAction(
        UIAlertAction::make("Cancel", UIAlertAction::Style::cancel, [&](const auto& action) {
            // This check counts only if the handler runs at all, which the wait further down makes
            // sure of.
            EXPECT_EQ(root->presentedViewController(), nullptr)
                << "the handler runs after the dismissal";
            taps.push_back(*action->title());
        }));
    alert->addAction(UIAlertAction::make("OK", UIAlertAction::Style::defaultStyle));

    EXPECT_FALSE(alert->tapAction("OK")) << "not shown yet";
    root->present(alert, true);
    EXPECT_FALSE(alert->tapAction("Missing"));
    EXPECT_TRUE(alert->tapAction("Cancel"));
    // The queue has not been pumped since the first tap, so the dismissal is still under way; a
    // second accepted tap would record Cancel twice.
    EXPECT_FALSE(alert->tapAction("Cancel")) << "already being dismissed";
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !taps.empty(); }));
    EXPECT_EQ(taps, std::vector<std::string>{"Cancel"});
}

TEST(UIAlertController, TheAppearanceObserverHearsOfEachAlertThatAppears) {
    std::vector<std::string> appeared;
    UIAlertController::setAppearanceObserver(
        [&](const UIAlertController& alert) { appeared.push_back(*alert.title()); });
    auto window = UIWindow::make(CGRect{{0, 0}, {320, 480}});
    auto root = UIViewController::make();
    window->setRootViewController(root);
    // This controller is put in no window, and it presents first, so a wrongly reported alert
    // would show up in the list.
    auto hidden = UIViewController::make();
    hidden->present(
        UIAlertController::make("Unseen", std::nullopt, UIAlertController::Style::alert), false);
    window->makeKeyAndVisible();
    root->present(UIAlertController::make("Session expired", "Sign in again.",
                                          UIAlertController::Style::alert),
                  true);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !appeared.empty(); }));
    // The wait above ends at the first report; draining gives a surplus one the chance to arrive
    // before the comparison.
    drainMainQueue();
    // The observer is set through a static call and refers to the local list, so it is removed
    // before that list goes away.
    UIAlertController::setAppearanceObserver(nullptr);
    EXPECT_EQ(appeared, std::vector<std::string>{"Session expired"})
        << "an alert over a controller that is not on screen does not appear";
}

TEST(UIAlertController, DisabledButtonsCannotBeTapped) {
    auto root = UIViewController::make();
    auto alert =
        UIAlertController::make(std::nullopt, std::nullopt, UIAlertController::Style::alert);
    auto action = UIAlertAction::make("OK", UIAlertAction::Style::defaultStyle);
    action->setEnabled(false);
    alert->addAction(action);
    // Presented first, since tapAction also refuses an alert that is not shown; this leaves the
    // disabled action as the reason for the refusal.
    root->present(alert, false);
    EXPECT_FALSE(alert->tapAction("OK"));
}

TEST(UIAlertController, ActionSheetsHaveAPopoverAndAlertsTakeTextFields) {
    auto sheet =
        UIAlertController::make("Pick", std::nullopt, UIAlertController::Style::actionSheet);
    EXPECT_NE(sheet->popoverPresentationController(), nullptr);

    auto alert = UIAlertController::make("Log in", std::nullopt, UIAlertController::Style::alert);
    EXPECT_EQ(alert->popoverPresentationController(), nullptr);
    // The alert is not presented in this test: the field exists and its handler has set the
    // placeholder by the time it is read.
    alert->addTextField([](UITextField& field) { field.setPlaceholder("User"); });
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->placeholder(), "User");
}

TEST(UIAlertControllerDeathTest, ActionSheetsTakeNoTextFields) {
    auto sheet =
        UIAlertController::make("Pick", std::nullopt, UIAlertController::Style::actionSheet);
    // The call runs in a child process, which must die with this message on its error output; the
    // test process itself goes on.
    EXPECT_DEATH(sheet->addTextField(),
                 "Text fields can only be added to an alert controller of style alert");
}

}  // namespace
