// The engine's native list over widgets of a small engine: rows from items (default and legacy
// templates, typed field texts), the model's updates for first data, paging, refresh and filter,
// the screen's intents, indicators, error view and empty views, swipe buttons from engine actions,
// and the collapsing bars outside and inside a tab bar.

#include <gtest/gtest.h>

#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/VeltraTest.h"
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

namespace view = orvane::view;
using orvane::widgets::WidgetTree;
using orvane::widgets::WidgetTreeRef;
using Update = OrvaneListModel::Update;

// Records the intents that reach the list and its items, handling none of them.
class OrvaneListIntentSpy final : public view::WidgetViewModelDelegate {
  public:
    explicit OrvaneListIntentSpy(std::shared_ptr<std::vector<std::string>> seen)
        : seen_(std::move(seen)) {}
    bool canHandle(const view::Intent& intent) const override {
        seen_->push_back(intent.toString());
        return false;
    }
    orvane::Task<void> handle(std::shared_ptr<view::WidgetViewModel>, view::IntentPtr,
                              view::StateUpdate) override {
        co_return;
    }

  private:
    std::shared_ptr<std::vector<std::string>> seen_;
};

const std::string dash = "\u2014\u2014";

class OrvaneListTest : public VeltraTest {
  protected:
    OrvaneListTest() {
        registerClientBundle();
        DeviceLocale::setCurrent("en_US", "UTC");
        ApplicationLocaleManager::shared()->resetToDeviceSettings();
    }

    template <class S>
    WidgetTreeRef field(const std::string& label, const std::string& value,
                        const std::function<void(S&)>& change = nullptr) {
        auto tree = harness.field<S>("qx" + label, value);
        auto state = std::make_shared<S>(static_cast<const S&>(*tree->state));
        state->label = label;
        if (change)
            change(*state);
        tree->state = state;
        return tree;
    }
    WidgetTreeRef region(std::vector<WidgetTreeRef> children) {
        return harness.container<view::RegionState>(std::move(children), {}, "qxColumns");
    }
    std::shared_ptr<WidgetTree> spied(std::shared_ptr<WidgetTree> tree) {
        tree->delegates.push_back({"OrvaneListIntentSpy", [seen = intents] {
                                       return std::make_shared<OrvaneListIntentSpy>(seen);
                                   }});
        return tree;
    }
    // A list item over `content`, with swipe actions.
    WidgetTreeRef item(WidgetTreeRef content, std::vector<view::Action> right = {},
                       std::vector<view::Action> left = {}) {
        auto state = std::make_shared<view::ListItemState>();
        state->content = content->id;
        state->rightActions = std::move(right);
        state->leftActions = std::move(left);
        state->clickable = true;
        auto tree = std::make_shared<WidgetTree>();
        tree->id = harness.nextId();
        tree->state = std::move(state);
        tree->children = std::vector<WidgetTreeRef>{std::move(content)};
        return spied(tree);
    }
    // The list over all `items`, showing the first `shown` of them.
    std::shared_ptr<view::ListViewWidget> list(std::vector<WidgetTreeRef> items, std::size_t shown,
                                               bool loading,
                                               view::ListViewState::Template kind = {}) {
        auto state = std::make_shared<view::ListViewState>();
        state->title = "qxCases";
        state->loading = loading;
        state->templateKind = std::move(kind);
        for (std::size_t i = 0; i < shown && i < items.size(); ++i)
            state->items.push_back(items[i]->id);
        allItems = orvane::widgets::ids(items);
        auto tree = std::make_shared<WidgetTree>();
        tree->id = harness.nextId();
        tree->state = std::move(state);
        tree->children = std::move(items);
        widget = std::dynamic_pointer_cast<view::ListViewWidget>(harness.open(spied(tree)));
        return widget;
    }
    // The engine publishing the list's next state; a load that ends has succeeded.
    void publish(std::size_t shown, bool loading, bool moreItems = false) {
        const auto current = widget->state();
        auto next = std::make_shared<view::ListViewState>(*current);
        next->items.assign(allItems.begin(), allItems.begin() + std::ptrdiff_t(shown));
        next->loading = loading;
        next->moreItemsAvailable = moreItems;
        if (!loading)
            next->error.reset();
        widget->viewModel()->update(std::move(next));
        drain();
    }
    // The engine publishing a failed load: the items shown stay.
    void fail(orvane::OrvaneExceptionPtr error) {
        auto next = std::make_shared<view::ListViewState>(*widget->state());
        next->loading = false;
        next->error = view::ListViewState::LoadError{std::move(error)};
        widget->viewModel()->update(std::move(next));
        drain();
    }
    void drain() {
        harness.dispatchers->drain();
        drainMainQueue();
    }
    std::vector<WidgetTreeRef> names(std::size_t count) {
        std::vector<WidgetTreeRef> items;
        for (std::size_t i = 0; i < count; ++i)
            items.push_back(item(field<view::TextState>("Name", "qx case " + std::to_string(i))));
        return items;
    }
    std::shared_ptr<OrvaneListModel> model() {
        auto made = OrvaneListModel::make(widget);
        made->setModelDidChange([this](Update update) { updates.push_back(update); });
        drain();
        return made;
    }
    std::size_t count(const std::string& prefix) const {
        return std::size_t(std::count_if(intents->begin(), intents->end(), [&](const auto& text) {
            return text.starts_with(prefix);
        }));
    }

    orvane::testing::WidgetHarness harness;
    std::shared_ptr<std::vector<std::string>> intents =
        std::make_shared<std::vector<std::string>>();
    std::shared_ptr<view::ListViewWidget> widget;
    std::vector<view::IdRef> allItems;
    std::vector<Update> updates;
};

// The rows of one item each, in the default template.
TEST_F(OrvaneListTest, DefaultRowsTakeTheStatusTheTitleAndLabelledValues) {
    list({item(region({field<view::TextState>("Priority", "High"),
                       field<view::StatusState>("Status", "Open"),
                       field<view::TextState>("Name", "qx roof"),
                       field<view::TextState>("City", "")})),
          item(region({field<view::TextState>("Name", "qx one")})),
          item(region({field<view::TextState>("Name", "qx gone"),
                       harness.container<view::RegionState>({}, {}, "qxInner")})),
          item(region({}))},
         4, false);
    const auto rows = OrvaneListItems::listItems(widget->records(), widget->state()->templateKind);
    ASSERT_EQ(rows.size(), 3u) << "a region with a non-field child gives no row";
    EXPECT_EQ(rows[0].status, "Open");
    EXPECT_EQ(rows[0].title, "High");
    ASSERT_TRUE(rows[0].attributedSubtitle);
    EXPECT_EQ(rows[0].attributedSubtitle->string(), "Name: qx roof \u00B7 City: " + dash);
    EXPECT_FALSE(rows[0].subtitle);
    EXPECT_FALSE(rows[0].image);
    EXPECT_EQ(rows[1].title, "qx one");
    EXPECT_FALSE(rows[1].attributedSubtitle);
    EXPECT_FALSE(rows[1].status);
    EXPECT_EQ(rows[2].title, dash) << "no columns";
    EXPECT_FALSE(rows[2].attributedSubtitle);
    EXPECT_FALSE(rows[2].status);
}

TEST_F(OrvaneListTest, LegacyRowsTakeTheirColumnsRolesByPosition) {
    using Type = view::ListTemplateLegacy::Type;
    struct Case {
        const char* name;
        std::vector<Type> roles;
        std::string title;
        std::optional<std::string> subtitle;
        std::optional<std::string> status;
        bool icon;
    };
    const std::vector<Case> cases = {
        {"all roles",
         {Type::PRIMARY, Type::SECONDARY, Type::STATUS, Type::IMAGE},
         "qx roof",
         "City: " + dash,
         "Open",
         true},
        {"no primary",
         {Type::SECONDARY, Type::SECONDARY},
         dash,
         "Name: qx roof \u00B7 City: " + dash,
         std::nullopt,
         false},
        {"later primary wins",
         {Type::PRIMARY, Type::STATUS, Type::PRIMARY},
         "Open",
         std::nullopt,
         dash,
         false},
        {"unmapped columns", {Type::PRIMARY}, "qx roof", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view::ListTemplateLegacy legacy;
        for (std::size_t i = 0; i < c.roles.size(); ++i)
            legacy.columnIndexType.append(std::int32_t(i), c.roles[i]);
        list({item(region({field<view::TextState>("Name", "qx roof"),
                           field<view::TextState>("City", ""),
                           field<view::TextState>("Status", c.roles.size() > 2 ? "Open" : ""),
                           field<view::TextState>("Icon", "pi pi-star")}))},
             1, false, legacy);
        const auto rows = OrvaneListItems::listItems(widget->records(), legacy);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].title, c.title);
        EXPECT_EQ(rows[0].attributedSubtitle ? std::optional(rows[0].attributedSubtitle->string())
                                             : std::nullopt,
                  c.subtitle);
        EXPECT_EQ(rows[0].status, c.status);
        EXPECT_EQ(rows[0].image != nullptr, c.icon);
    }
}

// Typed columns show their list display texts; empty values show the dash.
TEST_F(OrvaneListTest, TypedColumnsShowTheirFormattedTexts) {
    struct Case {
        const char* name;
        WidgetTreeRef column;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"text", field<view::TextState>("T", "qx plain"), "qx plain"},
        {"integer", field<view::IntegerState>("I", "1234567"), "1234567"},
        {"grouped integer",
         field<view::IntegerState>("Ig", "1234567",
                                   [](view::IntegerState& s) { s.groupSeparator = true; }),
         "1,234,567"},
        {"decimal",
         field<view::DecimalState>("D", "1234.5",
                                   [](view::DecimalState& s) { s.groupSeparator = true; }),
         "1,234.5"},
        {"currency",
         field<view::CurrencyState>("C", "99.9", [](view::CurrencyState& s) { s.isoCode = "USD"; }),
         "$99.90"},
        {"date", field<view::DateState>("Da", "2024-03-05"), "3/5/24"},
        {"empty date", field<view::DateState>("De", ""), dash},
        {"empty text", field<view::TextState>("Te", ""), dash},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list({item(c.column)}, 1, false);
        const auto rows =
            OrvaneListItems::listItems(widget->records(), widget->state()->templateKind);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].title, c.title);
    }
}

TEST_F(OrvaneListTest, AListFieldTypeDecodesFromItsFiveRawValuesOnly) {
    struct Case {
        const char* raw;
        std::optional<ListFieldContentType> type;
    };
    for (const auto& c : {Case{"datetime", ListFieldContentType::datetime},
                          Case{"date", ListFieldContentType::date},
                          Case{"timeofday", ListFieldContentType::timeofday},
                          Case{"integer", ListFieldContentType::integer},
                          Case{"decimal", ListFieldContentType::decimal}, Case{"Date", {}},
                          Case{"currency", {}}, Case{"", {}}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(listFieldContentType(c.raw), c.type);
        if (c.type) {
            EXPECT_EQ(rawValue(*c.type), c.raw);
        }
    }
}

TEST_F(OrvaneListTest, TheFirstDataArrivesOnceWithItsItemsOrWithout) {
    for (const std::size_t shown : {std::size_t(2), std::size_t(0)}) {
        SCOPED_TRACE(shown);
        updates.clear();
        list(names(2), 0, true);
        const auto listModel = model();
        EXPECT_TRUE(updates.empty()) << "a loading list reports nothing";
        EXPECT_TRUE(listModel->isWaitingForInitialData());
        publish(shown, false);
        const std::vector<Update> expected = {
            Update::didLoadInitialData, shown ? Update::didChangeItems : Update::didStopLoading};
        EXPECT_EQ(updates, expected);
        EXPECT_FALSE(listModel->isWaitingForInitialData());
        EXPECT_EQ(listModel->items().size(), shown);
        publish(shown, true);
        publish(shown, false);
        EXPECT_EQ(updates.size(), 3u);
        EXPECT_EQ(updates.back(), Update::didStopLoading) << "never a second first load";
    }
}

// In a read-only view a list view is one row of a record-list value: its title, up to three of its
// items as records and their count; building the row reloads the list, and only an observed row
// follows the list's visibility.
TEST_F(OrvaneListTest, AReadOnlyListViewIsARecordListRowThatReloadsTheList) {
    for (const bool observes : {true, false}) {
        SCOPED_TRACE(observes);
        list(names(4), 4, false);
        drain();
        const std::size_t refreshes = count("ParamChange");
        std::vector<FieldValueListItemModel> items;
        // On the engine's main queue, where the screens build their rows.
        harness.dispatchers->onMain(
            [&] { items = FieldValueListItemModel::dispatch(widget, observes, nullptr); });
        drain();
        ASSERT_EQ(items.size(), 1u);
        ASSERT_NE(items[0].field(), nullptr);
        EXPECT_EQ(items[0].field()->name, "qxCases");
        const auto* value = std::get_if<RecordListValueViewConfig>(&items[0].field()->value);
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(value->showLabel);
        EXPECT_EQ(value->visibleRecordsCount, 3u);
        EXPECT_EQ(value->allChangedSource, nullptr);
        EXPECT_EQ(count("ParamChange"), refreshes + 1) << "reloaded once";
        EXPECT_EQ(value->changeSources.has_value(), observes);
        if (observes) {
            EXPECT_NE(value->changeSources->visibilityChangedSource, nullptr);
        }
    }
}

TEST_F(OrvaneListTest, ARequestIsEchoedWhenLoadingStartsAndEndsWithItsOutcome) {
    struct Case {
        Update request;
        std::size_t after;
        Update outcome;
    };
    for (const auto& c : {Case{Update::refreshing, 2, Update::didStopLoading},
                          Case{Update::refreshing, 3, Update::didChangeItems},
                          Case{Update::loadingMore, 3, Update::didChangeItems},
                          Case{Update::filtering, 1, Update::didChangeItems}}) {
        SCOPED_TRACE(int(c.request));
        list(names(3), 2, false);
        const auto listModel = model();
        updates.clear();
        listModel->setPendingUpdate(c.request);
        publish(2, true);
        ASSERT_EQ(updates, std::vector<Update>{c.request});
        EXPECT_FALSE(listModel->pendingUpdate()) << "echoed once";
        publish(c.after, false);
        EXPECT_EQ(updates, (std::vector<Update>{c.request, c.outcome}));
        EXPECT_EQ(listModel->items().size(), c.after);
    }
}

TEST_F(OrvaneListTest, ARequestOvertakenByNewItemsIsClearedWithoutItsEcho) {
    list(names(3), 2, false);
    const auto listModel = model();
    updates.clear();
    listModel->setPendingUpdate(Update::loadingMore);
    publish(3, true, true);
    EXPECT_EQ(updates, std::vector<Update>{Update::didChangeItems});
    EXPECT_FALSE(listModel->pendingUpdate());
}

TEST_F(OrvaneListTest, TheLayoutFollowsTheFirstRowOfTheFirstLoad) {
    list({item(field<view::TextState>("Name", "qx alone")),
          item(region({field<view::TextState>("Name", "qx with"),
                       field<view::TextState>("City", "qx city")}))},
         2, false);
    EXPECT_EQ(model()->cellLayout(), CellLayout::titleWithImage);
    list({item(region({field<view::TextState>("Name", "qx with"),
                       field<view::TextState>("City", "qx city")}))},
         1, false);
    EXPECT_EQ(model()->cellLayout(), CellLayout::titleAndSubtitleWithImage);
    view::ListTemplateLegacy legacy;
    legacy.columnIndexType.append(0, view::ListTemplateLegacy::Type::PRIMARY);
    legacy.columnIndexType.append(1, view::ListTemplateLegacy::Type::IMAGE);
    list({item(field<view::TextState>("Name", "qx plain"))}, 1, false, legacy);
    EXPECT_TRUE(model()->reserveSpaceForEmptyImage());
}

// The screen over the model: the placeholder until the first data, rows, taps, paging, refresh,
// search and the empty views.
class OrvaneListScreenTest : public OrvaneListTest {
  protected:
    std::shared_ptr<OrvaneListController> show(std::size_t items, std::size_t shown, bool loading) {
        list(names(items), shown, loading);
        return present();
    }
    // The screen of the list shown last, in a navigation controller in the window.
    std::shared_ptr<OrvaneListController> present(std::optional<std::string> title = {}) {
        screen = OrvaneListController::make(OrvaneListModel::make(widget));
        if (title)
            screen->setTitle(*title);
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
        if (!composed)
            return nullptr;
        auto headerState = std::make_shared<view::HeaderState>();
        headerState->title = title;
        auto headerTree = std::make_shared<WidgetTree>();
        headerTree->id = harness.nextId();
        headerTree->state = std::move(headerState);
        header = std::dynamic_pointer_cast<view::HeaderWidget>(
            view::buildWidgetTree(*harness.injector, *headerTree));
        composed->internalRender(pageOfTheList());
        drain();
        window->setRootViewController(layout);
        window->makeKeyAndVisible();
        drain();
        window->layoutIfNeeded();
        screen = std::dynamic_pointer_cast<OrvaneListController>(
            layout->layoutController()->tabs()[0]->viewControllers().back());
        return screen;
    }
    // A new state of the page whose root widget is the list.
    orvane::ComposedState pageOfTheList() {
        return orvane::makeComposedModel(
            std::nullopt, orvane::ComposedTaskInitialize{composed->id(), "T"}, header,
            [root = widget](orvane::ViewModel&) { return root; });
    }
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
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<OrvaneListController> screen;
    std::shared_ptr<TabBarOrvaneLayout> layout;
    std::shared_ptr<ComposedPresenter> composed;
    std::shared_ptr<view::HeaderWidget> header;
};

TEST_F(OrvaneListScreenTest, ThePlaceholderShowsUntilTheFirstDataAndATapClicksItsItem) {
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
    EXPECT_FALSE(screen->tableView()->cellForRow(1)->isSelected());
}

TEST_F(OrvaneListScreenTest, AListEmptyBeforeItsScreenShowsNoItemsAtOnce) {
    show(1, 0, false);
    EXPECT_FALSE(screen->placeholder());
    ASSERT_TRUE(emptyView());
    EXPECT_EQ(emptyView()->listKind(), EmptyListControllerView::Kind::noItems);
    publish(1, false);
    EXPECT_FALSE(emptyView());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1u);
}

TEST_F(OrvaneListScreenTest, ARowTapReachesItsOwnItemWhenAnItemBeforeItGivesNoRow) {
    list({item(region({harness.container<view::RegionState>({}, {}, "qxInner")})),
          item(field<view::TextState>("Name", "qx second"))},
         2, false);
    auto listModel = OrvaneListModel::make(widget);
    drain();
    ASSERT_EQ(listModel->items().size(), 1u);
    EXPECT_EQ(listModel->rowItem(0), widget->items()[1]);
    EXPECT_FALSE(listModel->rowItem(1));
}

TEST_F(OrvaneListScreenTest, TheLastRowLoadsMoreOnceUntilTheEchoArrives) {
    show(4, 2, false);
    publish(2, false, true);
    intents->clear();
    screen->willDisplayRow(0);
    EXPECT_EQ(count("LoadMore"), 0u) << "not the last row";
    screen->willDisplayRow(1);
    screen->willDisplayRow(1);
    EXPECT_EQ(count("LoadMore"), 1u);
    publish(2, true, true);
    EXPECT_TRUE(screen->loadMoreIndicator()->spinner()->isAnimating());
    EXPECT_EQ(screen->tableView()->tableFooterView(), screen->loadMoreIndicator()->footerView());
    publish(4, false, false);
    EXPECT_FALSE(screen->loadMoreIndicator()->spinner()->isAnimating());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 4u);
    screen->willDisplayRow(3);
    EXPECT_EQ(count("LoadMore"), 1u) << "no more items";
}

TEST_F(OrvaneListScreenTest, PullToRefreshStopsOnlyWhenTheLoadEnds) {
    show(2, 2, false);
    intents->clear();
    screen->refreshControl()->pullToRefresh();
    EXPECT_EQ(count("ParamChange"), 1u);
    publish(2, true);
    EXPECT_TRUE(screen->refreshControl()->isRefreshing());
    publish(2, false);
    EXPECT_FALSE(screen->refreshControl()->isRefreshing());
}

// A load that failed shows why, with a retry that loads again, and never "No items": that is for a
// load that succeeded without rows. A later success takes the error view away, whether the retry
// or the engine loaded again.
TEST_F(OrvaneListScreenTest, AFailedLoadShowsTheErrorViewWhoseRetryLoadsAgain) {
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
        if (!c.firstLoad) {
            screen->refreshControl()->pullToRefresh();
            publish(c.shownBefore, true);
        }
        fail(std::make_shared<orvane::OrvaneException::Communication::Network>(503, std::nullopt));
        EXPECT_FALSE(screen->placeholder());
        EXPECT_FALSE(screen->refreshControl()->isRefreshing());
        EXPECT_FALSE(emptyView()) << "a failed load is no empty list";
        EXPECT_FALSE(screen->isEmptyViewVisible());
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), c.shownBefore);
        const auto error = errorView();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), "Network error");
        ASSERT_TRUE(error->action());
        EXPECT_EQ(error->action()->name(), "Try again");

        intents->clear();
        if (c.tapsRetry)
            error->invokeAction();
        EXPECT_EQ(count("ParamChange"), c.tapsRetry ? 1u : 0u) << "the retry loads again";
        publish(c.shownBefore, true);
        publish(c.shownAfter, false);
        clock().advance(ErrorViewPresenter::dismissDelay);
        drain();
        EXPECT_FALSE(errorView());
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), c.shownAfter);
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
    search->searchBar()->searchTextField()->sendActions(UIControlEvent::editingChanged);
    ASSERT_EQ(count("Filter"), 1u);
    EXPECT_NE(intents->back().find("qx none"), std::string::npos) << intents->back();
    publish(2, true);
    ASSERT_TRUE(screen->filterIndicator()->activityIndicator());
    EXPECT_TRUE(screen->filterIndicator()->activityIndicator()->superview());
    publish(0, false);
    EXPECT_FALSE(screen->filterIndicator()->activityIndicator());
    ASSERT_TRUE(emptyView());
    EXPECT_EQ(emptyView()->listKind(), EmptyListControllerView::Kind::noResults);
    EXPECT_TRUE(screen->isEmptyViewVisible());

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
    const auto previous = VKTSkinManager::shared()->skin();
    auto skin = std::make_shared<VKTSkin>(previous ? *previous : VKTSkin{});
    const UIColor primary = UIColor::rgba(0.1, 0.2, 0.3);
    const UIColor secondary = UIColor::rgba(0.4, 0.5, 0.6);
    skin->buttons[VKTSkinButtonFormat::Key::primarySwipeAction].defaultStyle.backgroundColor =
        primary;
    skin->buttons[VKTSkinButtonFormat::Key::secondarySwipeAction].defaultStyle.backgroundColor =
        secondary;
    skin->buttons.erase(VKTSkinButtonFormat::Key::tertiarySwipeAction);
    VKTSkinManager::shared()->apply(skin);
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
    EXPECT_EQ(configuration->actions[2]->backgroundColor(), UIColor::white(1, 0))
        << "no style: transparent white";
    EXPECT_EQ(configuration->actions[3]->backgroundColor(), primary) << "the fourth cycles back";
    const auto leading = screen->tableView()->swipeActions({0, 0}, false);
    ASSERT_TRUE(leading);
    EXPECT_TRUE(leading->actions.empty());
    EXPECT_FALSE(screen->tableView()->swipeActions({0, 5}, true)) << "no such row";
    intents->clear();
    EXPECT_TRUE(screen->tableView()->tapSwipeAction({0, 0}, true, "Drop"));
    ASSERT_EQ(count("RunAction"), 1u);
    EXPECT_NE(intents->back().find("2"), std::string::npos) << intents->back();
    VKTSkinManager::shared()->apply(previous);
}

// In the cloud the theme's swipe colours replace the skin's.
TEST_F(OrvaneListScreenTest, InTheCloudSwipeButtonsWearTheThemesSwipeColours) {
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
        EXPECT_EQ(shown, expected[i].alpha() > 0 ? expected[i] : UIColor::white(1, 0)) << i;
    }
}

TEST_F(OrvaneListScreenTest, AnActiveSearchBarWearsTheThemesHeaderColourAndClearsAfter) {
    show(1, 1, false);
    const auto search =
        std::dynamic_pointer_cast<SearchController>(screen->navigationItem()->searchController());
    ASSERT_TRUE(search);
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
    stack->pushViewController(inTab, false);
    window->setRootViewController(tabs);
    drain();
    inTab->loadViewIfNeeded();
    ASSERT_TRUE(inTab->collapsingBarController());
    EXPECT_FALSE(inTab->collapsingBarController()->view()->isUserInteractionEnabled())
        << "the rows take the taps";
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
    EXPECT_EQ(inTab->tableView()->scrollDelegate(), inTab);
    bars->tabBarContainer().animate(true);
    EXPECT_TRUE(bars->tabBarContainer().isContracted());
    EXPECT_TRUE(inTab->scrollViewShouldScrollToTop(*inTab->tableView()));
    EXPECT_TRUE(bars->tabBarContainer().isExpanded());
}

TEST_F(OrvaneListScreenTest, TheBottomInsetKeepsTheOtherInsets) {
    show(1, 1, false);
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
    list(names(2), 2, false);
    const auto shown = presentInTab("My cases");
    ASSERT_TRUE(shown);
    EXPECT_EQ(composed->rootController(), shown);
    EXPECT_EQ(shown->tableView()->numberOfRowsInSection(0), 2u);
    composed->internalRender(pageOfTheList());
    drain();
    EXPECT_EQ(composed->rootController(), shown) << "installed once";
}

TEST_F(OrvaneListScreenTest, AListOfCasesDrawsTitlesLabelledValuesAndStatusTags) {
    UIAppearance::resetAll();
    MobileTheme::apply(std::nullopt);
    using Type = view::ListTemplateLegacy::Type;
    view::ListTemplateLegacy legacy;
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
    EXPECT_EQ(first->reuseIdentifier(), "titleAndSubtitleWithImage");
    EXPECT_EQ(first->descriptionLabel()->text(), "ID: Q-9 \u00B7 Due: 3/5/24");
    EXPECT_TRUE(TestPictures::matchesGolden(
        TestPictures::picture(*window), "VeltraMobileClient/Tests/Lists/Pictures/engine-list.png",
        {16, 0.003}));
    UIAppearance::resetAll();
}

}  // namespace
