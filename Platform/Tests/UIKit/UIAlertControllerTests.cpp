#include <gtest/gtest.h>

#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

TEST(UIAlertController, TappingAButtonDismissesTheAlertThenRunsItsHandler) {
    auto root = UIViewController::make();
    auto alert = UIAlertController::make("Title", "Message", UIAlertController::Style::alert);
    std::vector<std::string> taps;
    alert->addAction(
        UIAlertAction::make("Cancel", UIAlertAction::Style::cancel, [&](const auto& action) {
            EXPECT_EQ(root->presentedViewController(), nullptr)
                << "the handler runs after the dismissal";
            taps.push_back(*action->title());
        }));
    alert->addAction(UIAlertAction::make("OK", UIAlertAction::Style::defaultStyle));

    EXPECT_FALSE(alert->tapAction("OK")) << "not shown yet";
    root->present(alert, true);
    EXPECT_FALSE(alert->tapAction("Missing"));
    EXPECT_TRUE(alert->tapAction("Cancel"));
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
    auto hidden = UIViewController::make();
    hidden->present(
        UIAlertController::make("Unseen", std::nullopt, UIAlertController::Style::alert), false);
    window->makeKeyAndVisible();
    root->present(UIAlertController::make("Session expired", "Sign in again.",
                                          UIAlertController::Style::alert),
                  true);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !appeared.empty(); }));
    drainMainQueue();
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
    root->present(alert, false);
    EXPECT_FALSE(alert->tapAction("OK"));
}

TEST(UIAlertController, ActionSheetsHaveAPopoverAndAlertsTakeTextFields) {
    auto sheet =
        UIAlertController::make("Pick", std::nullopt, UIAlertController::Style::actionSheet);
    EXPECT_NE(sheet->popoverPresentationController(), nullptr);

    auto alert = UIAlertController::make("Log in", std::nullopt, UIAlertController::Style::alert);
    EXPECT_EQ(alert->popoverPresentationController(), nullptr);
    alert->addTextField([](UITextField& field) { field.setPlaceholder("User"); });
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->placeholder(), "User");
}

TEST(UIAlertControllerDeathTest, ActionSheetsTakeNoTextFields) {
    auto sheet =
        UIAlertController::make("Pick", std::nullopt, UIAlertController::Style::actionSheet);
    EXPECT_DEATH(sheet->addTextField(),
                 "Text fields can only be added to an alert controller of style alert");
}

}  // namespace
