// The screen's Tab and Escape keys on native fields, as a person at a keyboard presses them: Tab
// goes from field to field in the order they are laid out, past hidden and disabled ones, and
// round to the first; Escape in a field ends its editing and takes the keyboard down, leaving
// the screen where it is; the next Escape leaves the screen.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Program/ScreenCommands.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

class ScreenKeys : public ::testing::Test {
  protected:
    ScreenKeys() {
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        navigation->pushViewController(form, false);
        CGFloat y = 120;
        for (const char* name : {"first", "hidden", "disabled", "second", "third"}) {
            auto field = UITextField::make();
            field->setAccessibilityIdentifier(name);
            field->setFrame(CGRect::make(20, y, 300, 44));
            y += 60;
            form->view()->addSubview(field);
            fields.push_back(field);
        }
        fields[1]->setHidden(true);
        fields[2]->setEnabled(false);
        window->layoutIfNeeded();
    }
    ~ScreenKeys() override {
        if (auto responder = window->firstResponder())
            responder->resignFirstResponder();
        drainMainQueue();
    }

    // The screen's answer to `command`.
    ScreenAnswer run(const boost::json::object& command) {
        std::optional<ScreenAnswer> answered;
        commands.run(boost::json::serialize(command),
                     [&](ScreenAnswer answer) { answered = std::move(answer); });
        EXPECT_TRUE(pumpMainQueueUntil([&] { return answered.has_value(); }));
        return answered.value_or(ScreenAnswer{0, {}, {}});
    }
    ScreenAnswer key(const char* name) { return run({{"action", "key"}, {"key", name}}); }
    std::string editing() const {
        const auto responder = window->firstResponder();
        return responder ? responder->accessibilityIdentifier() : "none";
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> home = UIViewController::make();
    std::shared_ptr<UINavigationController> navigation = UINavigationController::make(home);
    std::shared_ptr<UIViewController> form = UIViewController::make();
    std::vector<std::shared_ptr<UITextField>> fields;
    ScreenCommands commands{ScreenCommands::Device{}};
};

TEST_F(ScreenKeys, TabGoesFromFieldToFieldPastHiddenAndDisabledOnesAndRoundAgain) {
    // With nothing edited, the first field.
    const std::vector<std::string> expected{"first", "second", "third", "first"};
    for (const auto& name : expected) {
        ASSERT_EQ(key("tab").status, 200);
        EXPECT_EQ(editing(), name);
        EXPECT_TRUE(UIKeyboard::frameInScreen()) << name;
    }
}

// Keys that come in one burst, each command sent before the one before it was answered, land
// in the field that has the focus when each is typed, across Tab and across a tap on the next
// field, as they do one by one.
TEST_F(ScreenKeys, AKeyBurstAcrossTabAndATapLandsEachKeyInItsField) {
    const auto third = fields[4]->frame();
    const double x = third.origin.x + third.size.width / 2,
                 y = third.origin.y + third.size.height / 2;
    const std::vector<boost::json::object> burst{
        {{"action", "key"}, {"key", "tab"}},
        {{"action", "type"}, {"text", "qx-user"}},
        {{"action", "key"}, {"key", "tab"}},
        {{"action", "type"}, {"text", "qx-secret"}},
        {{"action", "touch"}, {"phase", "began"}, {"x", x}, {"y", y}},
        {{"action", "touch"}, {"phase", "ended"}, {"x", x}, {"y", y}},
        {{"action", "type"}, {"text", "qx-third"}},
    };
    std::vector<int> statuses;
    for (const auto& command : burst)
        commands.run(boost::json::serialize(command),
                     [&](ScreenAnswer answer) { statuses.push_back(answer.status); });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return statuses.size() == burst.size(); }));
    EXPECT_EQ(statuses, std::vector<int>(burst.size(), 200));
    drainMainQueue();
    EXPECT_EQ(fields[0]->text(), "qx-user");
    EXPECT_EQ(fields[3]->text(), "qx-secret");
    EXPECT_EQ(fields[4]->text(), "qx-third");
    EXPECT_EQ(editing(), "third");
}

TEST_F(ScreenKeys, EscapeInAFieldEndsItsEditingAndTheNextLeavesTheScreen) {
    ASSERT_EQ(key("tab").status, 200);
    ASSERT_EQ(editing(), "first");
    ASSERT_EQ(run({{"action", "type"}, {"text", "qx"}}).status, 200);

    const auto ended = key("escape");
    ASSERT_EQ(ended.status, 200) << ended.body;
    EXPECT_EQ(editing(), "none");
    EXPECT_FALSE(UIKeyboard::frameInScreen());
    EXPECT_EQ(fields[0]->text(), "qx") << "what was typed stays";
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the screen stays";

    const auto left = key("escape");
    ASSERT_EQ(left.status, 200) << left.body;
    EXPECT_NE(left.body.find(R"("back":"stack")"), std::string::npos) << left.body;
    EXPECT_TRUE(pumpMainQueueUntil([&] { return navigation->viewControllers().size() == 1; }));
}

}  // namespace
