/*
 * Checks how the tab bar controller spreads its tabs over a bar with few slots and a menu for the
 * rest. A compact width has room for five; with more tabs the last slot carries the More item, and
 * the menu lists the tabs from that slot on. The tests select tabs by call, by a tap on the bar or
 * by a tap on a menu row, then compare the bar, the selection and the menu. Tabs are named by
 * their index throughout, because a bar slot and a tab index part ways once a tab has moved into
 * the More slot. Menu animations end only when the test clock is advanced.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/UIKit/UITabBar.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarLayoutController.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

// Writes down the index of each tab it is asked about, before it answers and whatever the answer
// is, so refused taps are on record too.
class RecordingDelegate : public TabBarLayoutControllerDelegate {
  public:
    bool controllerShouldSelect(TabBarLayoutController& controller,
                                const std::shared_ptr<UIViewController>& tab) override {
        const auto& tabs = controller.tabs();
        // A tab that the controller does not hold would be noted as the number of tabs, one past
        // the last index.
        asked.push_back(
            static_cast<std::size_t>(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin()));
        return allows;
    }
    bool allows = true;
    std::vector<std::size_t> asked;
};

class TabBarLayoutControllerTest : public VeltraTest {
  protected:
    TabBarLayoutControllerTest() { prepare(); }

    // A phone screen with the tab bar at its bottom.
    void prepare() {
        // The bar's 49 points end exactly at the screen's lower edge: 795 + 49 = 844. The checks
        // of heights and item frames below count on these numbers.
        controller->view()->setFrame(CGRect::make(0, 0, 390, 844));
        controller->managedTabBarController()->tabBar()->setFrame(CGRect::make(0, 795, 390, 49));
    }

    std::vector<std::shared_ptr<NavigationController>> makeTabs(std::size_t count) {
        std::vector<std::shared_ptr<NavigationController>> tabs;
        for (std::size_t index = 0; index < count; ++index) {
            // The placeholder serves merely as a root for the stack. These are ordinary tabs,
            // since they are handed over with setTabs.
            auto tab = NavigationController::make(PlaceholderViewController::make());
            tab->setTabBarItem(std::make_shared<UITabBarItem>("Tab " + std::to_string(index),
                                                              UIImage::make({30, 30})));
            tabs.push_back(tab);
        }
        return tabs;
    }

    void showTabs(std::size_t count,
                  UIUserInterfaceSizeClass sizeClass = UIUserInterfaceSizeClass::compact) {
        // The size class comes before the tabs, so that their first arrangement already uses the
        // right limit.
        controller->setOverrideTraitCollection(UITraitCollection{sizeClass});
        controller->loadViewIfNeeded();
        controller->setTabs(makeTabs(count));
        controller->layoutViewIfNeeded();
    }

    // The tabs in the bar, by their index among the tabs.
    std::vector<std::size_t> barTabs() {
        // Read from the bar's controllers in slot order, so {0, 1, 2, 3, 6} says that the fifth
        // slot holds tab 6.
        std::vector<std::size_t> shown;
        const auto& tabs = controller->tabs();
        for (const auto& child : controller->managedTabBarController()->viewControllers())
            shown.push_back(static_cast<std::size_t>(std::find(tabs.begin(), tabs.end(), child) -
                                                     tabs.begin()));
        return shown;
    }
    // This is what the bar highlights. While the menu is open it can differ from the tab the user
    // was on.
    std::shared_ptr<UIViewController> selectedTab() {
        return controller->managedTabBarController()->selectedViewController();
    }
    // Takes a slot in the bar, not a tab index. The result tells whether the bar itself made the
    // switch, which is false for a refused tap and for More.
    bool tapBarItem(std::size_t slot) {
        return controller->managedTabBarController()->tapItem(slot);
    }
    std::vector<std::string> menuTitles() {
        std::vector<std::string> titles;
        // The names come from the accessibility labels, and a cell without one shows up as a
        // question mark instead of being skipped.
        for (const auto& cell : controller->moreMenu()->menuTable()->visibleCells())
            titles.push_back(cell->accessibilityLabel().value_or("?"));
        return titles;
    }

    std::shared_ptr<TabBarLayoutController> controller =
        TabBarLayoutController::make(UITabBarController::make());
};

TEST_F(TabBarLayoutControllerTest, TheItemLimitDecidesWhetherTheLastSlotBecomesMore) {
    struct Case {
        std::size_t tabs;
        UIUserInterfaceSizeClass sizeClass;
        std::vector<std::size_t> bar;
        bool more;
    };
    // Five tabs just fit a compact bar, the sixth brings More, and a regular width shows all six
    // without it.
    const Case cases[] = {
        {5, UIUserInterfaceSizeClass::compact, {0, 1, 2, 3, 4}, false},
        {6, UIUserInterfaceSizeClass::compact, {0, 1, 2, 3, 4}, true},
        {6, UIUserInterfaceSizeClass::regular, {0, 1, 2, 3, 4, 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs);
        // A fresh controller for each case, so that no arrangement is left over from the one
        // before; its frames have to be set again with it.
        controller = TabBarLayoutController::make(UITabBarController::make());
        prepare();
        showTabs(c.tabs, c.sizeClass);
        EXPECT_EQ(barTabs(), c.bar);
        EXPECT_EQ(controller->hasMoreItem(), c.more);
        // The tab in the last slot wears the More item exactly when there is one; otherwise it
        // keeps its own.
        EXPECT_EQ(controller->tabs()[c.bar.back()]->tabBarItem() == controller->moreTabBarItem(),
                  c.more);
        // Six tabs with four fixed slots leave tabs 4 and 5 to the menu, hence two rows.
        EXPECT_EQ(controller->numberOfMoreMenuRows(), c.more ? 2u : 0u);
    }
}

TEST_F(TabBarLayoutControllerTest, ATabBeyondTheBarMovesIntoTheMoreSlotWhileSelected) {
    showTabs(8);
    // Tab 4 sits in the fifth slot and wears the More item at this point, so its own item is taken
    // from the controller's list.
    auto ownItemOfFour = controller->tabBarItems()[4];
    controller->selectTab(6, false);
    EXPECT_EQ(barTabs(), (std::vector<std::size_t>{0, 1, 2, 3, 6}));
    EXPECT_EQ(controller->tabs()[6]->tabBarItem(), controller->moreTabBarItem());
    // Pushed out of the slot, tab 4 gets its own title back, while tab 6 now wears the More item.
    EXPECT_EQ(controller->tabs()[4]->tabBarItem()->title(), ownItemOfFour->title());
    EXPECT_EQ(selectedTab(), controller->tabs()[6]);

    // Selecting a tab with a slot of its own does not clear the More slot: tab 6 stays there and
    // only the selection moves.
    controller->selectTab(2, false);
    EXPECT_EQ(barTabs(), (std::vector<std::size_t>{0, 1, 2, 3, 6}));
    EXPECT_EQ(selectedTab(), controller->tabs()[2]);
}

TEST_F(TabBarLayoutControllerTest, MoreOpensAndClosesTheMenuAndItsSecondRowSelectsTabFive) {
    // A setting for all views, not just this controller's, which is why the test turns it off
    // again at its end.
    UIView::setCompletesAnimationsOnClock(true);
    showTabs(8);
    controller->selectTab(1, false);

    // More opens the menu instead of switching, so the bar is told not to select. Tab 1 remains
    // the one to go back to.
    EXPECT_FALSE(tapBarItem(4));  // More
    ASSERT_NE(controller->moreMenu(), nullptr);
    // Eight tabs less the four fixed slots leave four rows, so row n stands for tab 4 + n.
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"Tab 4", "Tab 5", "Tab 6", "Tab 7"}));
    // The constraint has its final value as soon as the menu opens; only the movement towards it
    // waits for the clock.
    EXPECT_EQ(controller->moreMenu()->menuTopConstraint()->constant(), 0);
    clock().advance(std::chrono::milliseconds(200));
    drainMainQueue();
    EXPECT_EQ(selectedTab(), controller->tabs()[4]);  // the More item is highlighted

    EXPECT_FALSE(tapBarItem(4));  // More again closes and goes back
    // The selection goes back at once, but the menu leaves only when its 200 ms have run.
    EXPECT_EQ(selectedTab(), controller->tabs()[1]);
    clock().advance(std::chrono::milliseconds(200));
    drainMainQueue();
    EXPECT_EQ(controller->moreMenu(), nullptr);

    // Set only now, so that the record starts empty. The tap on More that follows asks nobody,
    // which leaves the 5 from the menu row as the only entry.
    auto delegate = std::make_shared<RecordingDelegate>();
    controller->setDelegate(delegate);
    EXPECT_FALSE(tapBarItem(4));
    // Held here so that the menu can still be examined after the controller has closed it.
    auto menu = controller->moreMenu();
    // Row 1 is tab 4 + 1 = 5. It passes the delegate like a tap on the bar and then takes the More
    // slot.
    menu->menuTable()->tapRow(1);
    EXPECT_EQ(delegate->asked, (std::vector<std::size_t>{5}));
    EXPECT_EQ(controller->selectedIndex(), 5u);
    EXPECT_EQ(selectedTab(), controller->tabs()[5]);
    EXPECT_EQ(barTabs(), (std::vector<std::size_t>{0, 1, 2, 3, 5}));
    EXPECT_TRUE(menu->menuTable()->cellForRow(1)->isSelected());
    clock().advance(std::chrono::milliseconds(200));
    drainMainQueue();
    EXPECT_EQ(menu->superview(), nullptr);
    UIView::setCompletesAnimationsOnClock(false);
}

TEST_F(TabBarLayoutControllerTest, MenuRowsMarkTheTabSelectedWhenTheMenuOpened) {
    showTabs(8);
    // Moves tab 5 into the More slot, so the menu opens with its second row as the current tab and
    // tab 4 before it as an inactive one.
    controller->selectTab(5, false);
    tapBarItem(4);
    const auto& cells = controller->moreMenu()->menuTable()->visibleCells();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_NE(std::dynamic_pointer_cast<InactiveMoreMenuTableViewCell>(cells[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ActiveMoreMenuTableViewCell>(cells[1]), nullptr);
    EXPECT_EQ(controller->moreMenu()->menuTable()->heightOfRow(1), 60);
}

TEST_F(TabBarLayoutControllerTest, TapsGoToTheDelegateWhichDecidesTheSwitch) {
    showTabs(3);
    auto delegate = std::make_shared<RecordingDelegate>();
    controller->setDelegate(delegate);
    delegate->allows = false;
    // Refused: the first tab stays selected, yet the question is recorded, which is why the list
    // below holds 2 twice.
    EXPECT_FALSE(tapBarItem(2));
    EXPECT_EQ(selectedTab(), controller->tabs()[0]);
    delegate->allows = true;
    EXPECT_TRUE(tapBarItem(2));
    EXPECT_EQ(selectedTab(), controller->tabs()[2]);
    EXPECT_EQ(delegate->asked, (std::vector<std::size_t>{2, 2}));
    EXPECT_EQ(controller->lastSelectedTabBarItem(), 2u);
    // Three items share the 390 points, 130 each, so the third begins at 2 × 130 = 260 and has the
    // bar's own top and height.
    EXPECT_EQ(controller->lastSelectedTabBarItemFrame(), CGRect::make(260, 795, 130, 49));
}

TEST_F(TabBarLayoutControllerTest, APlaceholderTabPushesTheBarAwayAndIgnoresTouches) {
    controller->loadViewIfNeeded();
    // Before there are tabs the bar takes no touches, and a placeholder does not change that.
    EXPECT_FALSE(controller->managedTabBarController()->tabBar()->isUserInteractionEnabled());
    auto placeholder = NavigationController::make(PlaceholderViewController::make());
    controller->setPlaceholderController(placeholder);
    EXPECT_EQ(controller->tabs(),
              (std::vector<std::shared_ptr<NavigationController>>{placeholder}));
    EXPECT_FALSE(controller->managedTabBarController()->tabBar()->isUserInteractionEnabled());
    // The view grows by the bar's height to 893 points, which puts the bar just below the screen's
    // edge.
    EXPECT_EQ(controller->managedTabBarController()->view()->frame().size.height, 844 + 49);

    // Real tabs undo all of it: the placeholder is dropped, the height is back to the screen's,
    // the bar takes touches again and the first tab is selected.
    controller->setTabs(makeTabs(2));
    EXPECT_EQ(controller->placeholderController(), nullptr);
    EXPECT_TRUE(controller->managedTabBarController()->tabBar()->isUserInteractionEnabled());
    EXPECT_EQ(controller->managedTabBarController()->view()->frame().size.height, 844);
    EXPECT_EQ(controller->selectedIndex(), 0u);
}

TEST_F(TabBarLayoutControllerTest, HiddenTitlesLeaveTheBarBareButTheMenuNamed) {
    // Set before the tabs arrive, so their items go into the bar without titles.
    controller->setHidesTabBarTitles(true);
    showTabs(6);
    for (const auto& item : controller->managedTabBarController()->tabBar()->items())
        EXPECT_EQ(item->title(), std::nullopt);
    tapBarItem(4);
    // The menu still needs names to tell its rows apart, so the hidden titles must survive
    // somewhere other than on the bar's items.
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"Tab 4", "Tab 5"}));
}

TEST_F(TabBarLayoutControllerTest, TheMoreIconFollowsTheServerVersion) {
    // The version belongs to a shared object that outlives this test, so it is kept and put back
    // before the checks.
    const auto previous = VKTVeltra::shared()->targetServerVersion();
    VKTVeltra::shared()->setTargetServerVersion(VKTVersion(8, 2, 9));
    auto legacy = TabBarLayoutController::make(UITabBarController::make())->moreTabBarItem();
    // The item is made under the version in force when its controller is created, so each version
    // needs a controller of its own. 8.2.9 and 8.3.0 are neighbours on either side of a minor
    // release, and both must yield a picture.
    VKTVeltra::shared()->setTargetServerVersion(VKTVersion(8, 3, 0));
    auto named = TabBarLayoutController::make(UITabBarController::make())->moreTabBarItem();
    VKTVeltra::shared()->setTargetServerVersion(previous);
    EXPECT_EQ(legacy->title(), "More");
    EXPECT_NE(legacy->image(), nullptr);
    EXPECT_NE(named->image(), nullptr);
}

TEST_F(TabBarLayoutControllerTest, ASizeClassChangeRearrangesTheBar) {
    showTabs(6);
    controller->selectTab(2, false);
    EXPECT_EQ(barTabs().size(), 5u);
    // With a regular width the sixth tab fits, so the bar takes in tab 5 and the selection stays
    // on tab 2.
    controller->setOverrideTraitCollection(UITraitCollection{UIUserInterfaceSizeClass::regular});
    controller->layoutViewIfNeeded();
    EXPECT_EQ(barTabs(), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(selectedTab(), controller->tabs()[2]);
}

using TabBarLayoutControllerDeathTest = NavigationDeathTest;

TEST_F(TabBarLayoutControllerDeathTest, ANavigationControllerThatIsNoTabStops) {
    auto controller = TabBarLayoutController::make(UITabBarController::make());
    controller->loadViewIfNeeded();
    // Never handed to the controller as a tab, so being asked to select it means that the bar and
    // the tabs no longer agree.
    auto stranger = NavigationController::make(UIViewController::make());
    // The call runs in a child process, which is expected to end with this message on its error
    // output; the test itself goes on.
    EXPECT_DEATH(
        controller->tabBarControllerShouldSelect(*controller->managedTabBarController(), stranger),
        "Selected controller have to be TabBarController child!");
}

}  // namespace
