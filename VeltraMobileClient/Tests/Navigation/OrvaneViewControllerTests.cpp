/*
 * Checks how an OrvaneViewController turns the actions it is given into bar buttons, a menu and
 * the floating button. The screens sit in a one-tab TabBarOrvaneLayout, and the tests call the
 * appearance methods by hand in the order a navigation stack would. Each test action adds its
 * title to ran, so what was run and in which order can be compared. The floating button, FABItem,
 * is one object shared by the whole process; several tests are about which screen may change it
 * and when.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/UISearchController.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"

namespace {

using Action = OrvaneViewController::Action;

// A screen whose appearance the test drives.
class Screen : public OrvaneViewController {
  public:
    using OrvaneViewController::viewDidAppear;
    using OrvaneViewController::viewWillDisappear;
};

class OrvaneViewControllerTest : public VeltraTest {
  protected:
    // The tab has to exist before the screen is added to it, and the screen must be in the stack
    // for the floating button to follow it.
    OrvaneViewControllerTest() {
        registerClientBundle();
        FABItem::shared().setEnabled(true);
        layout->view()->setFrame(CGRect::make(0, 0, 390, 844));
        layout->initialize({OrvaneNavigationItemView{{0}, "Home", ""}});
        layout->add(screen, {0});
        screen->loadViewIfNeeded();
    }
    // The shared floating button outlives the test, so its action, its configuration and its place
    // in the tab bar are cleared. Draining afterwards runs what is still queued while the
    // fixture's members exist.
    ~OrvaneViewControllerTest() override {
        FABItem::shared().update(std::nullopt);
        FABItem::shared().setConfiguration(std::nullopt);
        FABItem::shared().view()->detach();
        drainMainQueue();
    }

    // The title is captured by value because the handler runs long after this call; this is
    // captured for ran, so an action must not be run after the fixture is gone.
    std::shared_ptr<Action> action(std::string title, std::optional<std::string> icon) {
        return std::make_shared<Action>(
            Action{title, std::move(icon), [this, title] { ran.push_back(title); }});
    }

    std::shared_ptr<TabBarOrvaneLayout> layout =
        makeNativeLayout<TabBarOrvaneLayout>(std::make_shared<RecordingEngine>());
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::vector<std::string> ran;
};

TEST_F(OrvaneViewControllerTest, IconActionsBecomeButtonsAndTheRestOneMenuButtonFirst) {
    // A missing icon and an empty one count the same: "Notes" and "Plain" go to the menu, while
    // "Edit" and "Star" become buttons. With the menu first, the bar holds menu, Edit, Star.
    screen->updateAdditionalActions({action("Notes", std::nullopt), action("Edit", "pi pi-pencil"),
                                     action("Plain", ""), action("Star", "pi pi-star")});
    ASSERT_EQ(screen->additionalMenuActions().size(), 2u);
    EXPECT_EQ(screen->additionalMenuActions()[1]->title, "Plain");
    ASSERT_EQ(screen->additionalRegularActions().size(), 2u);
    const auto buttons = screen->navigationItem()->rightBarButtonItems();
    ASSERT_EQ(buttons.size(), 3u);
    auto menu = screen->menuButton();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(buttons[0], menu);
    EXPECT_EQ(menu->actions().size(), 2u);
    EXPECT_EQ(buttons[2]->action(), OrvaneViewController::handleActionSelector);

    screen->handleAction(buttons[2]);
    screen->handleAction(buttons[0]);  // the menu button has no action of its own
    // A button the screen did not make matches no action and is ignored, so ran holds just "Star".
    screen->handleAction(UIBarButtonItem::make("stray"));
    EXPECT_EQ(ran, (std::vector<std::string>{"Star"}));
    // A tap on an icon button, as the navigation bar sends it, reaches the same action.
    EXPECT_TRUE(buttons[1]->sendAction());
    EXPECT_EQ(ran, (std::vector<std::string>{"Star", "Edit"}));

    // Buttons on the left are matched with the secondary actions, through the same handleAction as
    // those on the right.
    screen->setSecondaryActions({action("Back", std::nullopt)});
    auto left = UIBarButtonItem::make("Back");
    screen->navigationItem()->setLeftBarButtonItems({left});
    screen->handleAction(left);
    EXPECT_EQ(ran, (std::vector<std::string>{"Star", "Edit", "Back"}));
}

TEST_F(OrvaneViewControllerTest, ThePrimaryActionIsTheFloatingButtonWhileTheScreenIsOnTop) {
    screen->updatePrimaryAction(action("Add", "pi pi-plus"));
    EXPECT_FALSE(FABItem::shared().configuration());  // not yet appeared
    screen->viewDidAppear(false);
    ASSERT_TRUE(FABItem::shared().configuration());
    // The button lives in the tab bar, not in the screen's own view, which is why screens have to
    // hand it over to one another.
    EXPECT_EQ(FABItem::shared().view()->superview(),
              layout->layoutController()->managedTabBarController()->tabBar());
    // Called directly, as the button does on a tap.
    screen->fabItemDidSelect(std::nullopt);
    EXPECT_EQ(ran, (std::vector<std::string>{"Add"}));

    // An error view takes the button and the search bar away and gives both back.
    auto search = std::make_shared<UISearchController>();
    screen->navigationItem()->setSearchController(search);
    auto errorView = VKTErrorView::make();
    // The screen has to remember both the search controller and its primary action here, since
    // didDismiss gets nothing but the error view to restore them from.
    screen->willPresent(*errorView);
    EXPECT_FALSE(FABItem::shared().configuration());
    EXPECT_EQ(screen->navigationItem()->searchController(), nullptr);
    screen->didDismiss(*errorView);
    EXPECT_EQ(screen->navigationItem()->searchController(), search);
    EXPECT_TRUE(FABItem::shared().configuration());

    // The floating button needs an icon: a primary action without one takes the button down
    // instead of showing it blank.
    screen->updatePrimaryAction(action("Nothing", std::nullopt));
    EXPECT_FALSE(FABItem::shared().configuration());
    screen->updatePrimaryAction(nullptr);
    screen->fabItemDidSelect(std::nullopt);  // logged, nothing run
    EXPECT_EQ(ran, (std::vector<std::string>{"Add"}));
}

TEST_F(OrvaneViewControllerTest, AScreenPushedOverAnotherShowsNoBackButtonAndNoLargeTitle) {
    const auto item = screen->navigationItem();
    EXPECT_TRUE(item->hidesBackButton());
    EXPECT_EQ(item->largeTitleDisplayMode(), UINavigationItem::LargeTitleDisplayMode::never);

    auto above = std::make_shared<Screen>();
    layout->add(above, {0});
    auto navigation = above->navigationController();
    ASSERT_TRUE(navigation);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    const auto& bar = navigation->navigationBar();
    // There is an item to go back to, so the missing button comes from the upper screen hiding it
    // and not from an empty stack.
    EXPECT_EQ(bar->backItem(), item);
    EXPECT_FALSE(bar->showsBackButton());
    // A plain screen in its place would get one.
    navigation->setViewControllers({screen, UIViewController::make()}, false);
    // The lower screen is the same as before, which shows that the setting of the screen on top
    // decides.
    EXPECT_TRUE(bar->showsBackButton());
}

// A screen under another one in its tab may still hear of its actions or of an error view, late;
// the button stays the one of the screen on top until the covered screen is shown again.
TEST_F(OrvaneViewControllerTest, ACoveredScreenLeavesTheButtonToTheScreenOnTop) {
    // One late change to a covered screen, and whether the button should be there once that screen
    // is shown again.
    struct Case {
        std::string what;
        std::function<void(Screen&)> change;
        bool hasButtonWhenBack;
    };
    const std::vector<Case> cases = {
        {"no primary action", [](Screen& covered) { covered.updatePrimaryAction(nullptr); }, false},
        {"an icon action",
         [this](Screen& covered) { covered.updatePrimaryAction(action("Edit", "pi pi-pencil")); },
         true},
        {"an error view shown",
         [](Screen& covered) {
             auto errorView = VKTErrorView::make();
             covered.willPresent(*errorView);
         },
         true},
        {"an error view dismissed",
         [](Screen& covered) {
             auto errorView = VKTErrorView::make();
             covered.didDismiss(*errorView);
         },
         true},
    };
    // The rounds share one stack and do not pop, so it grows by two screens each time, from one to
    // nine after four rounds.
    for (const auto& [what, change, hasButtonWhenBack] : cases) {
        SCOPED_TRACE(what);
        auto covered = std::make_shared<Screen>();
        auto top = std::make_shared<Screen>();
        layout->add(covered, {0});
        covered->updatePrimaryAction(action("Add", "pi pi-plus"));
        covered->viewDidAppear(false);
        // The covered screen must be told it is going before the top one appears; that is how it
        // learns to leave the button alone.
        covered->viewWillDisappear(false);
        layout->add(top, {0});
        top->updatePrimaryAction(action("Open", "pi pi-folder"));
        top->viewDidAppear(false);
        ASSERT_TRUE(FABItem::shared().configuration());
        // The configuration holds its handler weakly, so it is locked to compare it with the
        // screen.
        ASSERT_EQ(FABItem::shared().configuration()->handler.lock(), top);

        change(*covered);
        ASSERT_TRUE(FABItem::shared().configuration());
        EXPECT_EQ(FABItem::shared().configuration()->handler.lock(), top);
        // An unchanged configuration is not enough: the late change must not hide the button's
        // view either.
        EXPECT_FALSE(FABItem::shared().view()->isHidden());

        // Shown again, the covered screen puts up what it was last given.
        top->viewWillDisappear(false);
        covered->viewDidAppear(false);
        // Just the first case ends without a button, as its action was cleared. The error views
        // change nothing here because they came and went while the screen was covered.
        ASSERT_EQ(FABItem::shared().configuration().has_value(), hasButtonWhenBack);
        if (hasButtonWhenBack) {
            EXPECT_EQ(FABItem::shared().configuration()->handler.lock(), covered);
        }
        // Leaves the round with no screen showing and no queued work that could alter the button
        // during the next one.
        covered->viewWillDisappear(false);
        drainMainQueue();
    }
}

TEST_F(OrvaneViewControllerTest, AScreenOutsideANavigationStackNeverTouchesTheButton) {
    auto modal = std::make_shared<Screen>();
    modal->loadViewIfNeeded();
    modal->updatePrimaryAction(action("Add", "pi pi-plus"));
    modal->viewDidAppear(false);
    EXPECT_FALSE(FABItem::shared().configuration());
    // The screen counts as ready once it has appeared, so readiness alone does not give it the
    // button; it also needs a navigation stack.
    EXPECT_TRUE(modal->isReadyToControlFAB());
}

}  // namespace
