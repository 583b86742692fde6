// A navigation bar's buttons take the taps of a finger at the places they are drawn: the back
// button pops the stack, an item sends its action, a custom view takes its own touches, a
// disabled item takes none; a right-to-left layout mirrors the places.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

class NavigationBarButtons : public ::testing::Test {
  protected:
    static constexpr CGFloat width = 390;

    NavigationBarButtons() {
        auto home = UIViewController::make();
        home->navigationItem()->setTitle("Home");
        navigation = UINavigationController::make(home);
        const auto item = screen->navigationItem();
        item->setLeftItemsSupplementBackButton(true);
        item->setLeftBarButtonItems({button("Edit")});
        auto off = button("Off");
        off->setEnabled(false);
        custom->setTitle("Pin");
        custom->addTarget(window, "pin", UIControlEvent::touchUpInside,
                          [this](UIControl&) { fired.push_back("Pin"); });
        item->setRightBarButtonItems(
            {button("Save"), std::move(off), UIBarButtonItem::withCustomView(custom)});
        navigation->pushViewController(screen, false);
        window->setRootViewController(navigation);
    }
    ~NavigationBarButtons() override {
        UIApplication::shared()->setUserInterfaceLayoutDirection(
            UIUserInterfaceLayoutDirection::leftToRight);
    }

    std::shared_ptr<UIBarButtonItem> button(const std::string& title) {
        auto item = UIBarButtonItem::make(title);
        item->setTarget(window, "tap:", [this](UIBarButtonItem& sender) {
            fired.push_back(sender.title().value_or(""));
        });
        return item;
    }

    // The bar's button named by its title ("Back" for the back button, "Pin" for the custom view).
    UINavigationBarButton placed(const std::string& name) {
        for (const auto& button : navigation->navigationBar()->buttons()) {
            const std::string title = button.isBack()             ? "Back"
                                      : button.item->customView() ? "Pin"
                                                                  : *button.item->title();
            if (title == name)
                return button;
        }
        ADD_FAILURE() << "no button " << name;
        return {};
    }

    void tap(CGPoint at) {
        auto touch = std::make_shared<UITouch>();
        for (auto phase : {UITouchPhase::began, UITouchPhase::ended}) {
            touch->setPhase(phase);
            touch->setLocationInWindow(at);
            window->sendEvent(UIEvent{{touch}});
        }
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, width, 844));
    std::shared_ptr<UIButton> custom = UIButton::make(CGRect::make(0, 0, 60, 44));
    std::shared_ptr<UIViewController> screen = UIViewController::make();
    std::shared_ptr<UINavigationController> navigation;
    std::vector<std::string> fired;
};

TEST_F(NavigationBarButtons, AFingerOnAButtonDoesWhatTheButtonDoesWhereItIsDrawn) {
    struct Case {
        const char* button;
        bool rightToLeft;
        // Where the button's frame starts (or, `fromTrailingEdge`, ends) in the bar.
        CGFloat edge;
        bool fromTrailingEdge;
        std::vector<std::string> fired;
        std::size_t screensLeft;
    };
    const CGFloat margin = UINavigationBar::buttonMargin;
    const CGFloat back = UINavigationBar::backButtonWidth;
    const Case cases[] = {
        {"Back", false, margin, false, {}, 1},
        {"Edit", false, margin + back, false, {"Edit"}, 2},
        {"Save", false, width - margin, true, {"Save"}, 2},
        {"Pin", false, 0, false, {"Pin"}, 2},
        {"Off", false, 0, false, {}, 2},
        {"Back", true, width - margin, true, {}, 1},
        {"Edit", true, width - margin - back, true, {"Edit"}, 2},
        {"Save", true, margin, false, {"Save"}, 2},
        {"Pin", true, 0, false, {"Pin"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.rightToLeft ? " right to left" : ""));
        fired.clear();
        UIApplication::shared()->setUserInterfaceLayoutDirection(
            c.rightToLeft ? UIUserInterfaceLayoutDirection::rightToLeft
                          : UIUserInterfaceLayoutDirection::leftToRight);
        if (navigation->viewControllers().size() < 2)
            navigation->pushViewController(screen, false);
        navigation->navigationBar()->setNeedsLayout();
        window->layoutIfNeeded();
        const auto bar = navigation->navigationBar();
        const UINavigationBarButton button = placed(c.button);
        const CGRect frame = button.frame;
        if (c.edge > 0) {
            EXPECT_EQ(c.fromTrailingEdge ? frame.origin.x + frame.size.width : frame.origin.x,
                      c.edge);
        }
        EXPECT_GT(frame.size.width, 0);
        EXPECT_EQ(frame.size.height, UINavigationController::barHeight);
        if (button.item && button.item->customView()) {
            EXPECT_EQ(button.item->customView()->frame(), frame) << "the view sits in its place";
        }
        const CGRect onScreen = bar->convertRect(frame, nullptr);
        tap({onScreen.origin.x + onScreen.size.width / 2,
             onScreen.origin.y + onScreen.size.height / 2});
        EXPECT_EQ(fired, c.fired);
        EXPECT_EQ(navigation->viewControllers().size(), c.screensLeft);
    }
}

TEST_F(NavigationBarButtons, AFingerThatLeavesItsButtonTapsNothingAndTheBackButtonGoesWithItsItem) {
    window->layoutIfNeeded();
    const auto bar = navigation->navigationBar();
    const CGRect edit = bar->convertRect(placed("Edit").frame, nullptr);
    const CGRect save = bar->convertRect(placed("Save").frame, nullptr);
    auto touch = std::make_shared<UITouch>();
    const auto send = [&](UITouchPhase phase, CGRect at) {
        touch->setPhase(phase);
        touch->setLocationInWindow(
            {at.origin.x + at.size.width / 2, at.origin.y + at.size.height / 2});
        window->sendEvent(UIEvent{{touch}});
    };
    send(UITouchPhase::began, edit);
    send(UITouchPhase::ended, save);
    EXPECT_TRUE(fired.empty());

    // Back on the first screen, the bar has no buttons and the custom view has left it.
    navigation->popViewController(false);
    window->layoutIfNeeded();
    EXPECT_TRUE(bar->buttons().empty());
    EXPECT_EQ(custom->superview(), nullptr);
    // With the back button hidden, the leading item takes its place and its taps.
    navigation->pushViewController(screen, false);
    screen->navigationItem()->setHidesBackButton(true);
    window->layoutIfNeeded();
    EXPECT_EQ(custom->superview(), bar);
    const CGRect shown = bar->convertRect(bar->bounds(), nullptr);
    tap({shown.origin.x + UINavigationBar::buttonMargin + 1, shown.origin.y + 22});
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(fired, std::vector<std::string>{"Edit"});
}

}  // namespace
