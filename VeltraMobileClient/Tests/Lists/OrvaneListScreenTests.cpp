// The native list on its screen: placeholder, taps, paging, refresh, the error view and the empty
// views, search, swipe buttons and the collapsing bars outside and inside a tab bar.

#include <gtest/gtest.h>
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Lists/OrvaneListTestSupport.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ProgramIcons.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListItems.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/CollapsingBarController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ComposedPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayoutPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ErrorViewPresenter.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

using namespace orvane_list_testing;

// The screen over the model: the placeholder until the first data, rows, taps, paging, refresh,
// search and the empty views.
class OrvaneListScreenTest : public OrvaneListTest {
  protected:
    // In these tests `shown` is the number of rows the table has afterwards, so show(4, 2, false)
    // leaves two of four items for a later publish to bring in.
    std::shared_ptr<OrvaneListController> show(std::size_t items, std::size_t shown, bool loading) {
        list(names(items), shown, loading);
        return present();
    }
    // The screen of the list shown last, in a navigation controller in the window.
    std::shared_ptr<OrvaneListController> present(std::optional<std::string> title = {}) {
        screen = OrvaneListController::make(OrvaneListModel::make(widget));
        if (title)
            screen->setTitle(*title);
        // One drain before the screen enters the window and one after, so that work queued by
        // either step has run before the layout pass creates the cells that the tests read.
        drain();
        navigation = UINavigationController::make(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        drain();
        window->layoutIfNeeded();
        return screen;
    }
    // The list as the program shows it: the composed screen of a page whose root widget is the
    // list, in the first tab of the native layout, titled by the page's header; the layout in the
    // window.
    std::shared_ptr<OrvaneListController> presentInTab(const std::string& title) {
        auto home = makeHomeTab();
        layout = home.layout;
        composed = home.composed;
        // A null result means the tab could not be set up, so callers assert on it before they use
        // the screen.
        if (!composed)
            return nullptr;
        auto headerState = std::make_shared<view::HeaderState>();
        headerState->title = title;
        auto headerTree = std::make_shared<WidgetTree>();
        headerTree->id = harness.nextId();
        headerTree->state = std::move(headerState);
        // Kept in the fixture because pageOfTheList() puts the same header into each state it
        // makes.
        header = std::dynamic_pointer_cast<view::HeaderWidget>(
            view::buildWidgetTree(*harness.injector, *headerTree));
        // Rendered and drained before the layout enters the window, so the list is already the
        // tab's content when the window first lays out.
        composed->internalRender(pageOfTheList());
        drain();
        window->setRootViewController(layout);
        window->makeKeyAndVisible();
        drain();
        window->layoutIfNeeded();
        // The list is looked for on top of the first tab's stack. If another kind of controller is
        // there, the cast gives null and the caller's assertion fails.
        screen = std::dynamic_pointer_cast<OrvaneListController>(
            layout->layoutController()->tabs()[0]->viewControllers().back());
        return screen;
    }
    // A new state of the page whose root widget is the list.
    orvane::ComposedState pageOfTheList() {
        // Needs `composed` and `header` to be set, which presentInTab() does before its own call.
        // The widget pointer is captured by copy, so a state keeps its root even if the fixture is
        // given another list later.
        return orvane::makeComposedModel(
            std::nullopt, orvane::ComposedTaskInitialize{composed->id(), "T"}, header,
            [root = widget](orvane::ViewModel&) { return root; });
    }
    // Null both when the table has no background view and when that view is of another kind, so a
    // test can use it as a yes or no for the empty view.
    std::shared_ptr<EmptyListControllerView> emptyView() const {
        return std::dynamic_pointer_cast<EmptyListControllerView>(
            screen->tableView()->backgroundView());
    }
    // The error view over the screen, if one shows.
    std::shared_ptr<VKTErrorView> errorView() const {
        for (const auto& subview : screen->view()->subviews())
            if (auto error = std::dynamic_pointer_cast<VKTErrorView>(subview))
                return error;
        return nullptr;
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    // present() sets this one, and presentInTab() sets `layout`, `composed` and `header`; both set
    // `screen`. Whatever the chosen path does not set stays null.
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<OrvaneListController> screen;
    std::shared_ptr<TabBarOrvaneLayout> layout;
    std::shared_ptr<ComposedPresenter> composed;
    std::shared_ptr<view::HeaderWidget> header;
};

TEST_F(OrvaneListScreenTest, ThePlaceholderShowsUntilTheFirstDataAndATapClicksItsItem) {
    // Three items with none shown and the load still running: the table has to report zero rows
    // behind the placeholder, not three.
    show(3, 0, true);
    ASSERT_TRUE(screen->placeholder());
    EXPECT_EQ(screen->placeholder()->parentViewController(), screen);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0u);
    publish(3, false);
    EXPECT_FALSE(screen->placeholder());
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 3u);
    const auto row =
        std::dynamic_pointer_cast<DefaultListCellView>(screen->tableView()->cellForRow(1));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->titleLabel()->text(), "qx case 1");
    EXPECT_EQ(row->reuseIdentifier(), "titleWithImage");
    intents->clear();
    screen->tableView()->tapRow(1);
    ASSERT_EQ(count("Click"), 1u);
    // The tap sends its click and leaves no lasting highlight on the row.
    EXPECT_FALSE(screen->tableView()->cellForRow(1)->isSelected());
}

TEST_F(OrvaneListScreenTest, AListEmptyBeforeItsScreenShowsNoItemsAtOnce) {
    // Not loading and without rows is a finished, empty load, so the placeholder is skipped. The
    // same state with loading set to true would show it instead.
    show(1, 0, false);
    EXPECT_FALSE(screen->placeholder());
    ASSERT_TRUE(emptyView());
    EXPECT_EQ(emptyView()->listKind(), EmptyListControllerView::Kind::noItems);
    publish(1, false);
    EXPECT_FALSE(emptyView());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1u);
}

TEST_F(OrvaneListScreenTest, ARowTapReachesItsOwnItemWhenAnItemBeforeItGivesNoRow) {
    // The first item holds only an inner container and gives no row, so row 0 belongs to widget
    // item 1. Using the row number as the item index would click the wrong item.
    list({item(region({harness.container<view::RegionState>({}, {}, "qxInner")})),
          item(field<view::TextState>("Name", "qx second"))},
         2, false);
    auto listModel = OrvaneListModel::make(widget);
    drain();
    ASSERT_EQ(listModel->items().size(), 1u);
    EXPECT_EQ(listModel->rowItem(0), widget->items()[1]);
    // Two items but one row: a row number past the last row gives no item, even though the widget
    // has an item at that index.
    EXPECT_FALSE(listModel->rowItem(1));
}

TEST_F(OrvaneListScreenTest, EachRowKnowsItsItemWhenItemsBetweenRowsGiveNone) {
    const auto noRow = [&] {
        return item(region({harness.container<view::RegionState>({}, {}, "qxInner")}));
    };
    // Items 0, 3 and 5 give rows 0, 1 and 2. The gaps differ in length, two items and then one, so
    // neither a fixed offset nor skipping a single item would pass.
    list({item(field<view::TextState>("Name", "qx first")), noRow(), noRow(),
          item(field<view::TextState>("Name", "qx second")), noRow(),
          item(field<view::TextState>("Name", "qx third"))},
         6, false);
    auto listModel = OrvaneListModel::make(widget);
    drain();
    ASSERT_EQ(listModel->items().size(), 3u);
    EXPECT_EQ(listModel->items()[2].title, "qx third");
    EXPECT_EQ(listModel->rowItem(0), widget->items()[0]);
    EXPECT_EQ(listModel->rowItem(1), widget->items()[3]);
    EXPECT_EQ(listModel->rowItem(2), widget->items()[5]);
    EXPECT_FALSE(listModel->rowItem(3));
}

TEST_F(OrvaneListScreenTest, TheLastRowLoadsMoreOnceUntilTheEchoArrives) {
    show(4, 2, false);
    // The third argument says that more items exist. Without it the last row would ask for
    // nothing, as the end of this test shows.
    publish(2, false, true);
    intents->clear();
    screen->willDisplayRow(0);
    EXPECT_EQ(count("LoadMore"), 0u) << "not the last row";
    // Shown twice before any new state arrives, as happens when a user scrolls back and forth; the
    // second display must not send a second request.
    screen->willDisplayRow(1);
    screen->willDisplayRow(1);
    EXPECT_EQ(count("LoadMore"), 1u);
    // The echo of the request: still two rows, now loading, which puts the spinner into the
    // table's footer.
    publish(2, true, true);
    EXPECT_TRUE(screen->loadMoreIndicator()->spinner()->isAnimating());
    EXPECT_EQ(screen->tableView()->tableFooterView(), screen->loadMoreIndicator()->footerView());
    publish(4, false, false);
    EXPECT_FALSE(screen->loadMoreIndicator()->spinner()->isAnimating());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 4u);
    // Row 3 is the last of the four rows now, so only the missing "more" flag holds the request
    // back and the count stays at 1.
    screen->willDisplayRow(3);
    EXPECT_EQ(count("LoadMore"), 1u) << "no more items";
}

TEST_F(OrvaneListScreenTest, PullToRefreshStopsOnlyWhenTheLoadEnds) {
    show(2, 2, false);
    intents->clear();
    screen->refreshControl()->pullToRefresh();
    // A pull asks the engine to load again through a ParamChange intent, the same one the error
    // view's retry sends.
    EXPECT_EQ(count("ParamChange"), 1u);
    // The echo that the load has started must not stop the control; only the state with loading
    // set to false does.
    publish(2, true);
    EXPECT_TRUE(screen->refreshControl()->isRefreshing());
    publish(2, false);
    EXPECT_FALSE(screen->refreshControl()->isRefreshing());
}

// A load that failed shows why, with a retry that loads again, and never "No items": that is for a
// load that succeeded without rows. A later success takes the error view away, whether the retry
// or the engine loaded again.
TEST_F(OrvaneListScreenTest, AFailedLoadShowsTheErrorViewWhoseRetryLoadsAgain) {
    // `firstLoad` starts the case on the placeholder instead of a loaded list, `tapsRetry` chooses
    // between the user and the engine starting the second load, and the two counts are the rows
    // before the failure and after the recovery.
    struct Case {
        const char* name;
        std::size_t shownBefore;
        bool firstLoad;
        bool tapsRetry;
        std::size_t shownAfter;
    };
    for (const auto& c : {Case{"first load, then rows", 0, true, true, 2},
                          Case{"first load, then none", 0, true, true, 0},
                          Case{"refresh, then rows", 1, false, true, 2},
                          Case{"first load, reloaded by the engine", 0, true, false, 2}}) {
        SCOPED_TRACE(c.name);
        show(2, c.shownBefore, c.firstLoad);
        // A refresh fails from a list that already has rows, so the pull and its loading echo come
        // first. In the first-load cases show() has already left the list loading.
        if (!c.firstLoad) {
            screen->refreshControl()->pullToRefresh();
            publish(c.shownBefore, true);
        }
        fail(std::make_shared<orvane::OrvaneException::Communication::Network>(503, std::nullopt));
        EXPECT_FALSE(screen->placeholder());
        EXPECT_FALSE(screen->refreshControl()->isRefreshing());
        EXPECT_FALSE(emptyView()) << "a failed load is no empty list";
        EXPECT_FALSE(screen->isEmptyViewVisible());
        // Rows loaded earlier survive the failure: the refresh case still has its one row under
        // the error view.
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), c.shownBefore);
        const auto error = errorView();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), "Network error");
        ASSERT_TRUE(error->action());
        EXPECT_EQ(error->action()->name(), "Try again");

        intents->clear();
        // Without the tap the error view stays up and no intent goes out, so the states published
        // below stand for a load the engine began on its own.
        if (c.tapsRetry)
            error->invokeAction();
        EXPECT_EQ(count("ParamChange"), c.tapsRetry ? 1u : 0u) << "the retry loads again";
        publish(c.shownBefore, true);
        publish(c.shownAfter, false);
        // The error view leaves only after a delay, so the test clock is moved past it; checking
        // straight after the publish would still find the view.
        clock().advance(ErrorViewPresenter::dismissDelay);
        drain();
        EXPECT_FALSE(errorView());
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), c.shownAfter);
        // Zero rows after a load that succeeded do bring the empty view, in the second case only,
        // so the failure has not suppressed it for good.
        EXPECT_EQ(bool(emptyView()), c.shownAfter == 0);
        if (emptyView()) {
            EXPECT_EQ(emptyView()->listKind(), EmptyListControllerView::Kind::noItems);
        }
    }
}

TEST_F(OrvaneListScreenTest, AnEmptySearchShowsNoResultsAndCancellingShowsNoItems) {
    show(2, 2, false);
    const auto search =
        std::dynamic_pointer_cast<SearchController>(screen->navigationItem()->searchController());
    ASSERT_TRUE(search);
    intents->clear();
    search->searchBar()->searchTextField()->setText("qx none");
    // Setting the text from code sends no editing event in UIKit, so the event a typing user would
    // cause is sent by hand.
    search->searchBar()->searchTextField()->sendActions(UIControlEvent::editingChanged);
    ASSERT_EQ(count("Filter"), 1u);
    EXPECT_NE(intents->back().find("qx none"), std::string::npos) << intents->back();
    publish(2, true);
    // The indicator exists only while the filtered load runs; the next state, which ends the load,
    // removes it.
    ASSERT_TRUE(screen->filterIndicator()->activityIndicator());
    EXPECT_TRUE(screen->filterIndicator()->activityIndicator()->superview());
    publish(0, false);
    EXPECT_FALSE(screen->filterIndicator()->activityIndicator());
    ASSERT_TRUE(emptyView());
    EXPECT_EQ(emptyView()->listKind(), EmptyListControllerView::Kind::noResults);
    EXPECT_TRUE(screen->isEmptyViewVisible());

    // Cancelling sends a second Filter intent. The engine's answer is again zero rows, but with no
    // search active the same count now reads as no items, not as no results.
    screen->didDismissSearchController(*search);
    EXPECT_EQ(count("Filter"), 2u);
    publish(0, true);
    publish(0, false);
    ASSERT_TRUE(emptyView());
    EXPECT_EQ(emptyView()->listKind(), EmptyListControllerView::Kind::noItems);
    publish(2, false);
    EXPECT_FALSE(emptyView());
    EXPECT_FALSE(screen->isEmptyViewVisible());
}

TEST_F(OrvaneListScreenTest, SwipeButtonsFollowTheItemsActionsAndCycleTheSkinStyles) {
    // The skin manager is shared by the whole process, so the test changes a copy and applies the
    // previous skin again at the end. There may be no skin yet, in which case the copy starts from
    // a default one.
    const auto previous = VKTSkinManager::shared()->skin();
    auto skin = std::make_shared<VKTSkin>(previous ? *previous : VKTSkin{});
    const UIColor primary = UIColor::rgba(0.1, 0.2, 0.3);
    const UIColor secondary = UIColor::rgba(0.4, 0.5, 0.6);
    skin->buttons[VKTSkinButtonFormat::Key::primarySwipeAction].defaultStyle.backgroundColor =
        primary;
    skin->buttons[VKTSkinButtonFormat::Key::secondarySwipeAction].defaultStyle.backgroundColor =
        secondary;
    // Removing the third style shows what a button gets when its turn in the cycle falls on a
    // style the skin lacks.
    skin->buttons.erase(VKTSkinButtonFormat::Key::tertiarySwipeAction);
    VKTSkinManager::shared()->apply(skin);
    // The first number of each action is its index, which the intent carries when the button is
    // tapped. A follow action whose flag is true is titled "Unfollow".
    list({item(field<view::TextState>("Name", "qx row"),
               {view::ActionFollow{0, true, std::nullopt},
                view::ActionIcon{1, "pi pi-eye", "Open", std::nullopt},
                view::ActionIcon{2, "pi pi-trash", "Drop", std::nullopt},
                view::ActionIcon{3, "pi pi-pencil", "Edit", std::nullopt}})},
         1, false);
    screen = OrvaneListController::make(OrvaneListModel::make(widget));
    drain();
    // Only rows on screen have cells, and only they can be swiped.
    screen->view()->setFrame(CGRect::make(0, 0, 390, 844));
    screen->view()->layoutIfNeeded();
    const auto configuration = screen->tableView()->swipeActions({0, 0}, true);
    ASSERT_TRUE(configuration);
    EXPECT_FALSE(configuration->performsFirstActionWithFullSwipe);
    ASSERT_EQ(configuration->actions.size(), 4u);
    EXPECT_EQ(configuration->actions[0]->title(), "Unfollow");
    EXPECT_EQ(configuration->actions[0]->backgroundColor(), primary);
    EXPECT_EQ(configuration->actions[1]->title(), "Open");
    EXPECT_EQ(configuration->actions[1]->backgroundColor(), secondary);
    // The styles go round in threes by button position: 0 primary, 1 secondary, 2 tertiary, which
    // is missing here, and 3 primary again.
    EXPECT_EQ(configuration->actions[2]->backgroundColor(), UIColor::white(1, 0))
        << "no style: transparent white";
    EXPECT_EQ(configuration->actions[3]->backgroundColor(), primary) << "the fourth cycles back";
    // The flag picks the trailing side when true. The leading side of a real row gives a
    // configuration without actions, whereas a row that does not exist gives no configuration at
    // all.
    const auto leading = screen->tableView()->swipeActions({0, 0}, false);
    ASSERT_TRUE(leading);
    EXPECT_TRUE(leading->actions.empty());
    EXPECT_FALSE(screen->tableView()->swipeActions({0, 5}, true)) << "no such row";
    intents->clear();
    EXPECT_TRUE(screen->tableView()->tapSwipeAction({0, 0}, true, "Drop"));
    ASSERT_EQ(count("RunAction"), 1u);
    // "Drop" was declared with index 2, so the intent's text has to contain that number.
    EXPECT_NE(intents->back().find("2"), std::string::npos) << intents->back();
    VKTSkinManager::shared()->apply(previous);
}

// In the cloud the theme's swipe colours replace the skin's.
TEST_F(OrvaneListScreenTest, InTheCloudSwipeButtonsWearTheThemesSwipeColours) {
    // A process-wide switch, needed while the buttons are built. It is turned off before the first
    // assertion, since a failing ASSERT returns from the test and would leave it on for the tests
    // that follow.
    VKTVeltra::shared()->setSkyrampMode(true);
    list({item(field<view::TextState>("Name", "qx row"),
               {view::ActionIcon{0, "pi pi-eye", "Open", std::nullopt},
                view::ActionIcon{1, "pi pi-pencil", "Edit", std::nullopt},
                view::ActionIcon{2, "pi pi-trash", "Drop", std::nullopt}})},
         1, false);
    present();
    const auto configuration = screen->tableView()->swipeActions({0, 0}, true);
    VKTVeltra::shared()->setSkyrampMode(false);
    ASSERT_TRUE(configuration);
    ASSERT_EQ(configuration->actions.size(), 3u);
    const auto& colours = MobileTheme::current()->lists.swipeActions;
    const std::vector<UIColor> expected = {colours.primaryBackgroundColor,
                                           colours.secondaryBackgroundColor,
                                           colours.tertiaryBackgroundColor};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto shown = configuration->actions[i]->backgroundColor();
        // A fully transparent theme colour counts as no colour and comes out as transparent white,
        // so the expected value depends on the alpha of each theme entry.
        EXPECT_EQ(shown, expected[i].alpha() > 0 ? expected[i] : UIColor::white(1, 0)) << i;
    }
}

TEST_F(OrvaneListScreenTest, AnActiveSearchBarWearsTheThemesHeaderColourAndClearsAfter) {
    show(1, 1, false);
    const auto search =
        std::dynamic_pointer_cast<SearchController>(screen->navigationItem()->searchController());
    ASSERT_TRUE(search);
    // The delegate methods are called directly, which checks the colour change without a real
    // presentation of the search controller.
    screen->willPresentSearchController(*search);
    EXPECT_EQ(search->searchBar()->backgroundColor(),
              MobileTheme::current()->search.activeBarInHeaderBGColor);
    screen->didDismissSearchController(*search);
    EXPECT_EQ(search->searchBar()->backgroundColor(), UIColor::clearColor());
}

TEST_F(OrvaneListScreenTest, CollapsingBarsComeOnlyInsideATabBarAndOnlyOnce) {
    show(2, 2, false);
    EXPECT_FALSE(screen->collapsingBarController()) << "no tab bar";
    auto tabs = UITabBarController::make();
    auto inTab = OrvaneListController::make();
    auto stack = UINavigationController::make();
    tabs->setViewControllers({stack, UINavigationController::make(UIViewController::make())});
    // Pushed only after its stack is already a tab, so the screen can find the tab bar when its
    // view loads below, which is the moment the bars are installed.
    stack->pushViewController(inTab, false);
    window->setRootViewController(tabs);
    drain();
    inTab->loadViewIfNeeded();
    ASSERT_TRUE(inTab->collapsingBarController());
    EXPECT_FALSE(inTab->collapsingBarController()->view()->isUserInteractionEnabled())
        << "the rows take the taps";
    // Loading the view has already installed the bars, so this second call has to find them and
    // add nothing; the loop then counts one such child.
    installCollapsingBars(inTab, inTab->tableView());
    std::size_t bars = 0;
    for (const auto& child : inTab->children())
        bars += std::dynamic_pointer_cast<CollapsingBarController>(child) ? 1 : 0;
    EXPECT_EQ(bars, 1u);
}

TEST_F(OrvaneListScreenTest, AStatusBarTapBringsTheCollapsedBarsBackOnlyInsideATabBar) {
    show(2, 2, false);
    EXPECT_FALSE(screen->scrollViewShouldScrollToTop(*screen->tableView())) << "no tab bar";
    auto tabs = UITabBarController::make();
    auto inTab = OrvaneListController::make();
    auto stack = UINavigationController::make();
    tabs->setViewControllers({stack, UINavigationController::make(UIViewController::make())});
    stack->pushViewController(inTab, false);
    window->setRootViewController(tabs);
    drain();
    inTab->loadViewIfNeeded();
    window->layoutIfNeeded();
    const auto bars = inTab->collapsingBarController();
    ASSERT_TRUE(bars);
    // The screen must be the table's scroll delegate, or a status bar tap would never reach the
    // method called below.
    EXPECT_EQ(inTab->tableView()->scrollDelegate(), inTab);
    bars->tabBarContainer().animate(true);
    EXPECT_TRUE(bars->tabBarContainer().isContracted());
    // The call does two things: it allows the scroll to the top, and it expands the bars that were
    // contracted just before.
    EXPECT_TRUE(inTab->scrollViewShouldScrollToTop(*inTab->tableView()));
    EXPECT_TRUE(bars->tabBarContainer().isExpanded());
}

TEST_F(OrvaneListScreenTest, TheBottomInsetKeepsTheOtherInsets) {
    show(1, 1, false);
    // The order is top, left, bottom, right, so 7 is the value being replaced, and 5, 6 and 8 have
    // to survive the call.
    screen->tableView()->setContentInset({5, 6, 7, 8});
    screen->setBottomInset(80);
    EXPECT_EQ(screen->bottomInset(), 80);
    const auto insets = screen->tableView()->contentInset();
    EXPECT_EQ(insets.top, 5);
    EXPECT_EQ(insets.left, 6);
    EXPECT_EQ(insets.right, 8);
}

// The composed screen of a page whose root widget is a list shows this screen in its tab, once.
TEST_F(OrvaneListScreenTest, AComposedScreenWhoseRootIsAListShowsTheNativeList) {
    // The list must exist before presentInTab(), which takes the fixture's current widget as the
    // root of its page.
    list(names(2), 2, false);
    const auto shown = presentInTab("My cases");
    ASSERT_TRUE(shown);
    EXPECT_EQ(composed->rootController(), shown);
    EXPECT_EQ(shown->tableView()->numberOfRowsInSection(0), 2u);
    // A second state with the same root widget must keep the controller already installed. A new
    // one would lose the scroll position and the search, so the check compares the controllers
    // themselves.
    composed->internalRender(pageOfTheList());
    drain();
    EXPECT_EQ(composed->rootController(), shown) << "installed once";
}

TEST_F(OrvaneListScreenTest, AListOfCasesDrawsTitlesLabelledValuesAndStatusTags) {
    // Appearance settings are global, so what earlier tests set is cleared before the picture is
    // drawn, and this test's own settings are cleared at its end.
    UIAppearance::resetAll();
    MobileTheme::apply(std::nullopt);
    using Type = view::ListTemplateLegacy::Type;
    view::ListTemplateLegacy legacy;
    // Gives each column its role by position: 0 is the title, 1 and 2 become the labelled values
    // under it, and 3 is the status tag.
    for (const auto& [position, type] : {std::pair{0, Type::PRIMARY}, std::pair{1, Type::SECONDARY},
                                         std::pair{2, Type::SECONDARY}, std::pair{3, Type::STATUS}})
        legacy.columnIndexType.append(position, type);
    std::vector<WidgetTreeRef> items;
    for (const auto& [title, id, due, status] :
         {std::tuple{"Claim nine", "Q-9", "2024-03-05", "Open"},
          std::tuple{"Roof repair", "Q-10", "2024-04-11", "Pending"},
          std::tuple{"Water damage", "Q-11", "", "Resolved"}})
        items.push_back(item(region(
            {field<view::TextState>("Case", title), field<view::TextState>("ID", id),
             field<view::DateState>("Due", due), field<view::TextState>("Status", status)})));
    list(std::move(items), 3, false, legacy);
    ProgramIcons icons;
    ASSERT_TRUE(presentInTab("My cases"));
    TestPictures::PictureOnFailure guard(*window, "engine-list");
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 3u);
    const auto first =
        std::dynamic_pointer_cast<DefaultListCellView>(screen->tableView()->cellForRow(0));
    ASSERT_TRUE(first);
    // With secondary columns the row uses the cell kind that has a subtitle; the plain named rows
    // of the first test use "titleWithImage".
    EXPECT_EQ(first->reuseIdentifier(), "titleAndSubtitleWithImage");
    // Both secondary columns in column order, each as label and value, joined by a middle dot. The
    // date 2024-03-05 is drawn in the short form 3/5/24.
    EXPECT_EQ(first->descriptionLabel()->text(), "ID: Q-9 \u00B7 Due: 3/5/24");
    EXPECT_TRUE(TestPictures::matchesGolden(
        TestPictures::picture(*window), "VeltraMobileClient/Tests/Lists/Pictures/engine-list.png",
        {16, 0.003}));
    UIAppearance::resetAll();
}

}  // namespace
