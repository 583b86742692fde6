/*
 * Checks that the native tab bar layout keeps its tabs, stacks and selection in step with an
 * engine, with recorders standing in for the engine and the application shell. A tap travels from
 * the managed tab bar controller to the shell, and the visible tab changes when selectItem comes
 * back to the layout. The fixture wires layout and shell first; a test then calls initialize with
 * its items before it relies on real tabs. The presenter tests at the end cover bootstrap, the
 * locale notification and the limit of one layout per presenter.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"

namespace {

// The engine's application shell: records the selections it is asked for and, when told to,
// selects the item in return as the engine does.
class RecordingShell : public OrvaneLayoutDelegate {
  public:
    void selectNavigationId(const OrvaneNavigationItemId& id) override {
        // Recorded before anything is selected, so a request is noted even when selectsAtOnce is
        // off or the layout is gone.
        asked.push_back(id);
        if (auto target = layout.lock(); target && selectsAtOnce)
            target->selectItem(id);
    }
    // Weak, so that the shell does not keep the layout alive.
    std::weak_ptr<OrvaneLayout> layout;
    // Off by default, so that a test can look at the state between a request and its selection.
    bool selectsAtOnce = false;
    std::vector<OrvaneNavigationItemId> asked;
};

class ComposedScreen : public OrvanePresenter {
  public:
    explicit ComposedScreen(OrvaneNavigationItemId id) : id_(id) {}
    // Hands out the same controller on each call, so a test can find it in a stack by identity.
    std::shared_ptr<UIViewController> rootController() override { return screen; }
    OrvaneViewId presentedId() const override { return OrvaneViewId::root(7, id_); }
    std::shared_ptr<UIViewController> screen = UIViewController::make();

  private:
    OrvaneNavigationItemId id_;
};

OrvaneNavigationItemId item(std::int32_t index) {
    return {index};
}

// Ids run from 0 to count - 1 and so equal the tab indexes: items(3) gives ids 0, 1 and 2, the
// last titled "Item 2". That makes item(99) an unknown item in these tests.
std::vector<OrvaneNavigationItem> items(std::size_t count) {
    std::vector<OrvaneNavigationItem> made;
    for (std::int32_t index = 0; index < static_cast<std::int32_t>(count); ++index)
        made.push_back(
            OrvaneNavigationItemView{item(index), "Item " + std::to_string(index), "pi pi-home"});
    return made;
}

class TabBarOrvaneLayoutTest : public VeltraTest {
  protected:
    TabBarOrvaneLayoutTest() {
        registerClientBundle();
        // Fixed frames make the popover rectangles computable. The bar's top at 795 plus its
        // height of 49 gives 844, the bottom edge of the view.
        layout->view()->setFrame(CGRect::make(0, 0, 390, 844));
        tabBar()->setFrame(CGRect::make(0, 795, 390, 49));
        // Set before the shell is attached, so that the shell can already reach the layout when
        // the first request arrives.
        shell->layout = layout;
        layout->layoutPresenter()->attachApplicationShell(shell);
    }

    std::shared_ptr<UITabBar> tabBar() {
        return layout->layoutController()->managedTabBarController()->tabBar();
    }
    // The navigation stacks, one per item. This list can be longer than the bar's own: with eight
    // items the bar's controller holds five controllers, while tabs()[5] still exists.
    const std::vector<std::shared_ptr<NavigationController>>& tabs() {
        return layout->layoutController()->tabs();
    }
    std::shared_ptr<UIViewController> selectedTab() {
        return layout->layoutController()->managedTabBarController()->selectedViewController();
    }

    // Members are built in this order before the constructor body runs; layout needs engine in its
    // initializer.
    std::shared_ptr<RecordingEngine> engine = std::make_shared<RecordingEngine>();
    std::shared_ptr<TabBarOrvaneLayout> layout = makeNativeLayout<TabBarOrvaneLayout>(engine);
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
};

TEST_F(TabBarOrvaneLayoutTest, OnePlaceholderTabUntilTheEngineGivesItsItemsAndScreensWaitForThem) {
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"bootstrap", "onCreate", "onStart"}));
    ASSERT_EQ(tabs().size(), 1u);
    EXPECT_TRUE(isPlaceholder(tabs()[0]->viewControllers().front()));

    // Tab 1 does not exist yet, so the screen is held back. initialize then places it by the item
    // in its presentedId.
    auto early = std::make_shared<ComposedScreen>(item(1));
    layout->layoutPresenter()->placeComposed(early);
    EXPECT_EQ(layout->layoutPresenter()->deferredCount(), 1u);

    layout->initialize(items(3));
    ASSERT_EQ(tabs().size(), 3u);
    EXPECT_EQ(layout->layoutPresenter()->deferredCount(), 0u);
    // A stack of exactly one screen shows that the placeholder was replaced and not covered.
    EXPECT_EQ(tabs()[1]->viewControllers(),
              (std::vector<std::shared_ptr<UIViewController>>{early->screen}));
    EXPECT_TRUE(isPlaceholder(tabs()[0]->viewControllers().front()));
    EXPECT_EQ(tabs()[2]->tabBarItem()->title(), "Item 2");

    layout->initialize(items(5));  // configured once only
    EXPECT_EQ(tabs().size(), 3u);
}

TEST_F(TabBarOrvaneLayoutTest, ATappedTabSwitchesOnlyWhenTheEngineSelectsIt) {
    layout->initialize(items(3));
    auto managed = layout->layoutController()->managedTabBarController();
    // tapItem returns false because the bar does not switch by itself. The shell only records
    // here, so tab 0 stays visible until selectItem is called.
    EXPECT_FALSE(managed->tapItem(2));
    EXPECT_EQ(shell->asked, (std::vector<OrvaneNavigationItemId>{item(2)}));
    EXPECT_EQ(selectedTab(), tabs()[0]);

    layout->selectItem(item(2));
    EXPECT_EQ(selectedTab(), tabs()[2]);
    EXPECT_EQ(orvane::id(*layout->selectedItem()), item(2));
    // An unknown id clears selectedItem but leaves the visible tab alone, so the two can differ
    // and one must not be derived from the other.
    layout->selectItem(item(99));
    EXPECT_EQ(layout->selectedItem(), std::nullopt);
    EXPECT_EQ(selectedTab(), tabs()[2]);
}

TEST_F(TabBarOrvaneLayoutTest,
       EightItemsGiveAMoreSlotWhoseSecondRowSelectsTabFiveThroughTheEngine) {
    shell->selectsAtOnce = true;
    layout->initialize(items(8));
    auto managed = layout->layoutController()->managedTabBarController();
    // Slots 0 to 3 belong to the first four items and slot 4 is More. The menu continues at item
    // 4, so its row 1 is item 4 + 1 = 5.
    EXPECT_EQ(managed->viewControllers().size(), 5u);
    EXPECT_FALSE(managed->tapItem(4));  // More
    auto menu = layout->layoutController()->moreMenu();
    ASSERT_NE(menu, nullptr);
    menu->menuTable()->tapRow(1);
    EXPECT_EQ(shell->asked, (std::vector<OrvaneNavigationItemId>{item(5)}));
    // The index counts in tabs(), not in the bar's slots, which end at 4.
    EXPECT_EQ(layout->layoutController()->selectedIndex(), 5u);
    EXPECT_EQ(selectedTab(), tabs()[5]);
}

TEST_F(TabBarOrvaneLayoutTest, StackOperationsShowReplaceAndRemoveOnlyTheTopScreen) {
    layout->initialize(items(2));
    auto first = UIViewController::make();
    auto second = UIViewController::make();
    // The first screen takes the placeholder's place; the second one is pushed on top of it.
    layout->add(first, item(0));
    EXPECT_EQ(tabs()[0]->viewControllers(),
              (std::vector<std::shared_ptr<UIViewController>>{first}));
    layout->add(second, item(0));
    EXPECT_EQ(tabs()[0]->viewControllers(),
              (std::vector<std::shared_ptr<UIViewController>>{first, second}));
    // No tab has this item, and the stack of tab 0 keeps its two screens.
    layout->add(UIViewController::make(), item(99));

    layout->remove(first, item(0));  // not on top: refused
    EXPECT_EQ(tabs()[0]->viewControllers().size(), 2u);
    auto replacement = UIViewController::make();
    // The replaced screen is on top; the one below it keeps its place.
    layout->replace(second, replacement, item(0));
    EXPECT_EQ(tabs()[0]->viewControllers(),
              (std::vector<std::shared_ptr<UIViewController>>{first, replacement}));
    layout->remove(replacement, item(0));
    EXPECT_EQ(tabs()[0]->viewControllers(),
              (std::vector<std::shared_ptr<UIViewController>>{first}));
    layout->remove(first, item(0));  // the last one leaves a placeholder
    EXPECT_TRUE(isPlaceholder(tabs()[0]->viewControllers().front()));
}

TEST_F(TabBarOrvaneLayoutTest, ActionSheetsPointAtTheTabTouchedLast) {
    layout->initialize(items(3));
    // The shell does not answer this tap, so tab 0 stays selected. The sheet must therefore follow
    // the touch and not the selection.
    layout->layoutController()->managedTabBarController()->tapItem(2);
    auto sheet =
        layout->createAlertOperation("Create", std::nullopt, UIAlertController::Style::actionSheet);
    auto popover = sheet->popoverPresentationController();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->sourceView(), layout->view());
    // Three tabs share 390 points, 130 each, so the third begins at 2 * 130 = 260.
    EXPECT_EQ(popover->sourceRect(), CGRect::make(260, 795, 130, 49));

    // The plain native layout points at its bottom edge; an alert has no popover.
    auto plain = makeNativeLayout<OrvaneLayout>(std::make_shared<RecordingEngine>());
    plain->view()->setFrame(CGRect::make(0, 0, 390, 844));
    auto bottom =
        plain->createAlertOperation(std::nullopt, "Choose", UIAlertController::Style::actionSheet);
    // A line of no height across the full width at y = 844, the view's bottom edge.
    EXPECT_EQ(bottom->popoverPresentationController()->sourceRect(), CGRect::make(0, 844, 390, 0));
    EXPECT_EQ(plain->createAlertOperation("Note", std::nullopt, UIAlertController::Style::alert)
                  ->popoverPresentationController(),
              nullptr);
}

TEST_F(TabBarOrvaneLayoutTest, LifeCycleReachesTheEngine) {
    // Drops the calls recorded while the layout was made, so that the list below holds only what
    // this test causes.
    engine->calls.clear();
    NotificationCenter::defaultCenter()->post(UIApplicationDidEnterBackgroundNotification);
    NotificationCenter::defaultCenter()->post(UIApplicationWillEnterForegroundNotification);
    layout->dispose();
    // Posted after dispose and expected to add no second "onStop": a disposed layout no longer
    // passes notifications on.
    NotificationCenter::defaultCenter()->post(UIApplicationDidEnterBackgroundNotification);
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"onStop", "onStart", "onDestroy"}));
}

TEST_F(TabBarOrvaneLayoutTest, EmptyLabelsTakeTheTitleOfTheirKind) {
    // A label that is not empty wins over the kind's title, and a plain view item has no title to
    // fall back on, so its empty label stays empty.
    EXPECT_EQ(TabBarOrvaneLayout::displayTitle(OrvaneNavigationItemCreateCase{item(0), ""}),
              "Create");
    EXPECT_EQ(TabBarOrvaneLayout::displayTitle(OrvaneNavigationItemLogOff{item(1), ""}), "Log off");
    EXPECT_EQ(TabBarOrvaneLayout::displayTitle(OrvaneNavigationItemLogOff{item(2), "Cases"}),
              "Cases");
    EXPECT_EQ(TabBarOrvaneLayout::displayTitle(OrvaneNavigationItemView{item(3), ""}), "");
}

class OrvaneLayoutPresenterTest : public VeltraTest {};

TEST_F(OrvaneLayoutPresenterTest, ABootstrapWithoutConfigurationFailsAndOneWithItPostsTheLocale) {
    auto failing = std::make_shared<RecordingEngine>();
    failing->configuration = nullptr;
    EXPECT_EQ(makeLayoutPresenter(failing), nullptr);

    std::optional<std::string> locale;
    // The observer is registered before the presenter is made, because the locale is posted during
    // the bootstrap.
    auto observation = NotificationCenter::defaultCenter()->addObserver(
        OrvaneLayoutPresenter::localeNotification, nullptr, [&locale](const Notification& note) {
            locale = std::any_cast<std::string>(note.userInfo.at(OrvaneLayoutPresenter::localeKey));
        });
    auto engine = std::make_shared<RecordingEngine>();
    OrvaneBootstrapConfiguration configuration;
    configuration.user.locale = "de-DE";
    engine->configuration = std::make_shared<OrvaneBootstrapConfiguration>(configuration);
    auto presenter = makeLayoutPresenter(engine);
    ASSERT_NE(presenter, nullptr);
    EXPECT_EQ(presenter->orvane(), engine);
    EXPECT_EQ(locale, "de-DE");
}

using OrvaneLayoutPresenterDeathTest = NavigationDeathTest;

TEST_F(OrvaneLayoutPresenterDeathTest, ASecondLayoutStops) {
    auto presenter = makeLayoutPresenter(std::make_shared<RecordingEngine>());
    // Kept in a local, so the first layout is still alive when the second one is offered.
    auto first = std::make_shared<OrvaneLayout>();
    presenter->initialize(first);
    // The statement runs in a child process, so the stop does not end the test run.
    EXPECT_DEATH(presenter->initialize(std::make_shared<OrvaneLayout>()),
                 "OrvaneLayoutPresenter already initialized.");
}

}  // namespace
