// The engine's case search as the composed screen shows it: the phrase sent once typing pauses,
// the model's updates, the engine filters of the sheet's choices, the rows, header and empty
// state, the filters sheet in the drawer, a chosen row handed to the engine, and its pictures.

#include <gtest/gtest.h>

#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Orvane/ViewModels/WidgetViewModelImpl.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormIntegrationSupport.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ProgramIcons.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSwitchCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachmentsHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/CollapsingBarController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ComposedPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/OrvaneSearchController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneDateFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

namespace view = orvane::view;
using namespace std::chrono_literals;
using Filters = OrvaneSearchViewStateFilters;

// Keeps the search intents the widget is sent, in order, and handles none.
class CaseSearchIntentSpy final : public view::WidgetViewModelDelegate {
  public:
    // Kept apart from the spy and shared with the fixture, so a test can read it whatever becomes
    // of the spy the widget tree creates.
    struct Seen {
        std::vector<view::widget::search::Filter> filters;
        std::vector<std::string> clicks;
    };
    explicit CaseSearchIntentSpy(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
    bool canHandle(const view::Intent& intent) const override {
        // Intents are recorded while the widget asks whether they can be handled, since an intent
        // that is declined here has no reason to reach handle(). The method is const, yet it may
        // append because the lists lie behind a pointer. The tests' exact counts rely on one
        // question per intent.
        if (const auto* filter = intent.as<view::widget::search::Filter>())
            seen_->filters.push_back(*filter);
        if (const auto* click = intent.as<view::widget::search::ClickResult>())
            seen_->clicks.push_back(click->id);
        return false;
    }
    orvane::Task<void> handle(std::shared_ptr<view::WidgetViewModel>, view::IntentPtr,
                              view::StateUpdate) override {
        // The co_return makes this a coroutine that finishes without doing anything, which the
        // return type asks for.
        co_return;
    }

  private:
    std::shared_ptr<Seen> seen_;
};

OrvaneSearchViewStateResult caseSearchResult(
    std::string id, std::vector<std::pair<std::string, std::string>> columns) {
    OrvaneSearchViewStateResult result;
    result.id = std::move(id);
    // The columns are the function's own copy, so their values can be moved out. They are appended
    // in the order given.
    for (auto& [name, value] : columns)
        result.data.append(name, {std::move(value), orvane::LabelFormat::Plain});
    return result;
}

OrvaneBootstrapConfigurationCaseType caseSearchType(std::string name) {
    OrvaneBootstrapConfigurationCaseType type;
    type.workTypeName = std::move(name);
    // For "Order" this gives the class name "QX-Order". The name has already been moved into the
    // type, so it is read from there.
    type.workTypeImplementationClassName = "QX-" + type.workTypeName;
    type.isSearchActive = true;
    return type;
}

// The screen is built under the theme applied afresh, as the program builds it, whatever an
// earlier test of the process applied.
class CaseSearchTest : public VeltraTest, private form_test::WithClientResources {
  protected:
    CaseSearchTest() {
        registerClientBundle();
        layout = makeNativeLayout<TabBarOrvaneLayout>(std::make_shared<RecordingEngine>());
        // The drawer lies over the native layout that the window's root holds.
        layout->view()->setFrame(window->bounds());
        root->addChild(layout);
        root->view()->addSubview(layout->view());
        layout->didMove(root);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Called for what it sets up and not for its result, before the layout is given its
        // navigation items.
        layout->layoutPresenter()->applicationShellView();
        layout->initialize({OrvaneNavigationItemView{{0}, "Search", ""}});
        // The view id carries the same {0} as the navigation item above, which ties the composed
        // view to the "Search" tab.
        composed = std::dynamic_pointer_cast<ComposedPresenter>(
            layout->layoutPresenter()->composedView(OrvaneViewId::root(4, {0})));
        widget = searchWidget({caseSearchType("Order"), caseSearchType("Claim")});
        // The builder hands back the widget already opened through the harness, so the screen and
        // the tests work on the same view model.
        composed->internalRender(orvane::makeComposedModel(
            std::nullopt, orvane::ComposedTaskInitialize{composed->id(), "Search"}, nullptr,
            [w = widget](orvane::ViewModel&) { return view::WidgetPtr(w); }));
        drain();
        // The cast gives null if the composed view did not become a search screen. Tests that use
        // the screen therefore assert it first.
        screen = std::dynamic_pointer_cast<OrvaneSearchController>(composed->rootController());
        window->layoutIfNeeded();
    }
    ~CaseSearchTest() override {
        // The drawer is one shared object. It is closed and its queued work run while the
        // fixture's window and screen still exist.
        DrawerViewController::shared()->close();
        drain();
        // Hidden, the window is no longer key for the tests after this one.
        window->setHidden(true);
        // The handler and the proxy are shared by the process too, so a registration left here
        // would reach later tests.
        VKTWebViewProxy::shared()->removeResourceHandler(WebAttachmentsHandler::shared());
    }

    std::shared_ptr<view::SearchViewWidget> searchWidget(
        std::vector<OrvaneBootstrapConfigurationCaseType> caseTypes) {
        auto state = std::make_shared<OrvaneSearchViewState>();
        state->filters.caseTypes = std::move(caseTypes);
        auto tree = std::make_shared<orvane::widgets::WidgetTree>();
        tree->id = harness.nextId();
        tree->state = state;
        // The factory captures the shared record by value, so a spy it makes writes to the list
        // that the tests read. The member is already initialised when the constructor's body calls
        // this function.
        tree->delegates.push_back({"CaseSearchIntentSpy", [s = seen] {
                                       return std::make_shared<CaseSearchIntentSpy>(s);
                                   }});
        auto made = std::dynamic_pointer_cast<view::SearchViewWidget>(harness.open(tree));
        drain();
        return made;
    }
    void drain() {
        // The dispatchers are drained twice because work on the main queue can hand new work back
        // to them.
        harness.dispatchers->drain();
        drainMainQueue();
        harness.dispatchers->drain();
    }
    void advance(Clock::Duration delta) {
        // Moving the test's clock makes a pause of half a second cost no real time; the drain then
        // runs whatever has come due.
        clock().advance(delta);
        drain();
    }
    // The engine reports a search state.
    void publish(bool loading, std::vector<OrvaneSearchViewStateResult> results) {
        // Starts from a copy of the current state, which keeps the case types in its filters, and
        // leaves the state already published unchanged.
        auto state = std::make_shared<OrvaneSearchViewState>(*widget->state());
        state->loading = loading;
        state->results = std::move(results);
        widget->viewModel()->update(state);
        drain();
    }
    UITextField& field() { return *screen->searchController()->searchBar()->searchTextField(); }
    void type(const std::string& text) {
        // Text goes in through the field as typing does, so the search bar notices the change and
        // the pause before the query starts.
        field().insertText(text);
        drain();
    }
    // The first result has all the columns a row shows. The second has just a label and an id, for
    // the cases where columns are missing.
    std::vector<OrvaneSearchViewStateResult> twoResults() {
        return {caseSearchResult("QX-ORDER O-1", {{"qyLabel", "Order one"},
                                                  {"qyID", "O-1"},
                                                  {"qxUpdateDateTime", "2026-01-05T10:15:30.000Z"},
                                                  {"qxCreateOpName", "Ann"},
                                                  {"qzWorkStatus", "Open"}}),
                caseSearchResult("QX-ORDER O-2", {{"qyLabel", "Order two"}, {"qyID", "O-2"}})};
    }
    // "qx" typed and its two results shown; the section's header.
    std::shared_ptr<FilterHeaderView> showResults() {
        type("qx");
        // Half a second is the whole pause, so the query for "qx" has gone out before the results
        // arrive. Tests that count queries have to include this one.
        advance(500ms);
        publish(false, twoResults());
        // Null if the section has no such header, so callers assert the result before using it.
        return std::dynamic_pointer_cast<FilterHeaderView>(
            screen->tableView()->headerViewInSection(0));
    }
    // The header's "Filter" tapped: the sheet the drawer shows.
    std::shared_ptr<OrvaneSearchFiltersController> tapFilter(FilterHeaderView& header) {
        header.filterButton()->sendActions(UIControlEvent::touchUpInside);
        drain();
        return sheet();
    }
    std::shared_ptr<OrvaneSearchFiltersController> sheet() {
        // The open sheet is the drawer's delegate. The cast gives null when the delegate is
        // missing or of another kind.
        return std::dynamic_pointer_cast<OrvaneSearchFiltersController>(
            DrawerViewController::shared()->delegate());
    }

    // Declared first and so destroyed last: the widget, the presenter and the screen go before the
    // harness that runs them.
    orvane::testing::WidgetHarness harness;
    std::shared_ptr<CaseSearchIntentSpy::Seen> seen = std::make_shared<CaseSearchIntentSpy::Seen>();
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect{{0, 0}, {390, 844}});
    std::shared_ptr<UIViewController> root = UIViewController::make();
    std::shared_ptr<TabBarOrvaneLayout> layout;
    std::shared_ptr<ComposedPresenter> composed;
    std::shared_ptr<view::SearchViewWidget> widget;
    std::shared_ptr<OrvaneSearchController> screen;
};

TEST_F(CaseSearchTest, TheSearchWidgetShowsTheNativeCaseSearchWithItsBar) {
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(layout->layoutController()->tabs()[0]->viewControllers().back(), screen);
    auto search = screen->searchController();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->searchBar()->placeholder(), "Search");
    EXPECT_TRUE(search->hidesNavigationBarDuringPresentation());
    // The results appear in the screen's own table, so the search must not cover it.
    EXPECT_FALSE(search->obscuresBackgroundDuringPresentation());
    // The navigation bar shows it under its title.
    const auto navigation = layout->layoutController()->tabs()[0];
    // Layout is forced here, since the search bar's place in the navigation bar is checked
    // straight afterwards.
    navigation->view()->layoutIfNeeded();
    EXPECT_EQ(search->searchBar()->superview(), navigation->navigationBar());
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0u);
    EXPECT_EQ(screen->model()->caseTypeList().size(), 2u);
    // In a tab, the tab bar slides away as the results scroll, as it does over the engine's lists.
    const auto bars = screen->collapsingBarController();
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->parentViewController(), screen);
    // The gesture must sit on the results table, because scrolling that table is what moves the
    // bars.
    EXPECT_EQ(bars->panGesture()->view(), screen->tableView());
}

TEST_F(CaseSearchTest, OutsideATabTheCaseSearchHasNoCollapsingBars) {
    // The same widget under a plain navigation controller: the screen's parent is then the
    // navigation itself, and no controller for collapsing bars is made.
    auto alone = OrvaneSearchController::make(OrvaneSearchModel::make(widget));
    auto navigation = UINavigationController::make(alone);
    navigation->loadViewIfNeeded();
    EXPECT_EQ(alone->parentViewController(), navigation);
    EXPECT_EQ(alone->collapsingBarController(), nullptr);
}

TEST_F(CaseSearchTest, FivePhrasesTypedApartSendOneQueryForTheLastHalfASecondLater) {
    ASSERT_NE(screen, nullptr);
    for (const char* letter : {"q", "x", "o", "r", "d"}) {
        type(letter);
        // At 200 ms apart, each letter restarts the half-second pause before it can end.
        advance(200ms);
    }
    // Typing has taken a second in all, but the last letter is only 200 ms old, so nothing has
    // been sent.
    EXPECT_TRUE(seen->filters.empty());
    EXPECT_TRUE(screen->searchController()->isActive());
    // 200 ms and 300 ms complete the half second after the last letter.
    advance(300ms);
    ASSERT_EQ(seen->filters.size(), 1u);
    EXPECT_EQ(seen->filters[0].phrase, "qxord");
    EXPECT_EQ(seen->filters[0].filters, OrvaneSearch::engineFilters({}, {}));
    // Further time sends nothing more: the pause fires once per change and does not repeat.
    advance(2s);
    EXPECT_EQ(seen->filters.size(), 1u);

    // Clearing the bar within the pause empties the screen, but the waiting query still goes.
    type("z");
    advance(100ms);
    // The "z" made the phrase "qxordz", six characters long, so six deletions empty it.
    for (int i = 0; i < 6; ++i)
        field().deleteBackward();
    drain();
    EXPECT_EQ(screen->lastPhrase(), "");
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0u);
    advance(1s);
    ASSERT_EQ(seen->filters.size(), 2u);
    // The deletions pass through "qxord", "qxor" and so on down to "q", the last phrase that was
    // not empty, and its query is the one left waiting.
    EXPECT_EQ(seen->filters[1].phrase, "q");
    // The late query must not bring back a section on a screen that has been emptied.
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0u);

    // The model itself drops a waiting query for an empty phrase.
    screen->model()->search("qy", {});
    advance(100ms);
    screen->model()->search("", {});
    advance(1s);
    // The count is still 2, so neither "qy" nor the empty phrase was sent.
    EXPECT_EQ(seen->filters.size(), 2u);
}

TEST_F(CaseSearchTest, TheModelReportsLoadingAndResultsAsTheEngineMovesOn) {
    // The state the engine publishes, and the updates the model must report for it, in that order.
    struct Step {
        bool loading;
        std::size_t results;
        std::vector<OrvaneSearchModel::Update> updates;
    };
    using U = OrvaneSearchModel::Update;
    auto model = OrvaneSearchModel::make(widget);
    std::vector<U> updates;
    model->setModelDidChange([&](U update) { updates.push_back(update); });
    // The steps build on one another. Results that arrive during loading are held but not
    // announced; when loading ends, both updates come, loading first. With loading unchanged at
    // false, the results are reported alone, and a new start of loading is reported alone again.
    for (const Step& step : std::vector<Step>{{true, 2, {U::loading}},
                                              {false, 2, {U::loading, U::results}},
                                              {false, 1, {U::results}},
                                              {true, 1, {U::loading}}}) {
        // Cleared for each step, so that the comparison sees the updates of this publish and no
        // earlier ones.
        updates.clear();
        auto results = twoResults();
        results.resize(step.results);
        publish(step.loading, results);
        EXPECT_EQ(updates, step.updates) << step.loading << " " << step.results;
        EXPECT_EQ(model->results().size(), step.results);
    }
    // Clearing while loading reports only the end of loading.
    updates.clear();
    // The last step left the model loading with one result. The result goes too, without an update
    // of its own.
    model->clear();
    EXPECT_EQ(updates, std::vector<U>{U::loading});
    EXPECT_TRUE(model->results().empty());
    EXPECT_FALSE(model->isLoading());
}

TEST(CaseSearchFilters, TheSheetsChoicesBecomeTheEngineFilters) {
    const std::vector<OrvaneBootstrapConfigurationCaseType> types{caseSearchType("Order"),
                                                                  caseSearchType("Claim")};
    // The selections hold row numbers: statuses, then the update period, then the type of work,
    // then case types, the same order in which the filters sheet reports them.
    struct Case {
        OrvaneSearchSelections selections;
        Filters::TypeOfWork typeOfWork;
        Filters::UpdatedOn updatedOn;
        std::vector<Filters::Status> status;
        std::vector<std::string> caseTypes;
    };
    using S = Filters::Status;
    // No choice means the widest filter: all work, any time, and empty lists. In the second case,
    // statuses 3 and 0 give OPEN and then BLOCKED, so the order chosen is kept and not sorted.
    // Period 4 is TODAY, type of work 0 is UNRESOLVED, and case type 1 is the second of the types,
    // "Claim".
    for (const Case& c : std::vector<Case>{
             {{}, Filters::TypeOfWork::ALL, Filters::UpdatedOn::ANYTIME, {}, {}},
             {{{3, 0}, 4, 0, {1}},
              Filters::TypeOfWork::UNRESOLVED,
              Filters::UpdatedOn::TODAY,
              {S::OPEN, S::BLOCKED},
              {"Claim"}},
             {{{1, 2, 4}, 0, 2, {0, 1}},
              Filters::TypeOfWork::UPDATED_BY_ME,
              Filters::UpdatedOn::LAST_90_DAYS,
              {S::PENDING, S::NEW, S::RESOLVED},
              {"Order", "Claim"}},
         }) {
        const auto filters = OrvaneSearch::engineFilters(c.selections, types);
        EXPECT_EQ(filters.typeOfWork, c.typeOfWork);
        EXPECT_EQ(filters.updatedOn, c.updatedOn);
        EXPECT_EQ(filters.status, c.status);
        std::vector<std::string> names;
        // Names are gathered because they are enough to tell the two case types apart.
        for (const auto& type : filters.caseTypes)
            names.push_back(type.workTypeName);
        EXPECT_EQ(names, c.caseTypes);
    }
    const auto& lists = OrvaneSearch::filters();
    EXPECT_EQ(lists.status.size(), 5u);
    // The ends of the lists pin down the row numbers used above: period 0 is the 90 days, and the
    // last type of work is row 2.
    EXPECT_EQ(lists.updateOn.front().title, "Last 90 days");
    EXPECT_EQ(lists.typeOfWork.back().title, "Work last updated by me");
}

TEST_F(CaseSearchTest, ResultsShowRowsUnderACountingHeaderAndNoneTheEmptyState) {
    ASSERT_NE(screen, nullptr);
    type("qx");
    advance(500ms);
    // Loading without results is what the refresh control shows; the next publish ends it.
    publish(true, {});
    EXPECT_TRUE(screen->tableView()->refreshControl()->isRefreshing());
    publish(false, twoResults());
    EXPECT_FALSE(screen->tableView()->refreshControl()->isRefreshing());
    const auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfSections(), 1u);
    ASSERT_EQ(table.numberOfRowsInSection(0), 2u);
    EXPECT_EQ(table.heightOfRow(0), 76);
    auto first = std::dynamic_pointer_cast<OrvaneSearchResultCell>(table.cellForRow(0));
    auto second = std::dynamic_pointer_cast<OrvaneSearchResultCell>(table.cellForRow(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->titleLabel()->text(), "Order one");
    // The expected date comes from the same formatter as the row's, so the test does not depend on
    // how a date is written where it runs.
    const auto shownDate =
        OrvaneFormatter::shared().dateTime()->displayString("2026-01-05T10:15:30.000Z");
    ASSERT_TRUE(shownDate);
    // The id, the update time and the creator are joined by a middle dot. The label is the row's
    // title, and the status "Open" is shown apart, in capitals.
    EXPECT_EQ(first->descriptionLabel()->text(), "O-1 \u00B7 " + *shownDate + " \u00B7 Ann");
    EXPECT_EQ(first->statusView()->shownText(), "OPEN");
    // Missing columns leave no separator behind, and no status shows the placeholder.
    EXPECT_EQ(second->descriptionLabel()->text(), "O-2");
    EXPECT_EQ(second->statusView()->shownText(), "\u2014\u2014");
    auto header = std::dynamic_pointer_cast<FilterHeaderView>(table.headerViewInSection(0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->countLabel()->text(), "2 result(s)");
    EXPECT_EQ(header->shownIcon(), FilterHeaderView::filterVeltraIcon);
    EXPECT_EQ(table.backgroundView(), nullptr);

    publish(false, {});
    ASSERT_NE(table.backgroundView(), nullptr);
    EXPECT_EQ(screen->emptyBackground()->superview(), table.backgroundView());
    // The header fetched earlier is still the one on show: its count is updated in place.
    EXPECT_EQ(header->countLabel()->text(), "0 result(s)");
}

TEST_F(CaseSearchTest, AChosenResultGoesToTheEngine) {
    ASSERT_NE(screen, nullptr);
    showResults();
    // Row 1 is the second result, so the engine must be sent the id ending in O-2.
    screen->tableView()->tapRow(1);
    drain();
    EXPECT_EQ(seen->clicks, std::vector<std::string>{"QX-ORDER O-2"});
    EXPECT_TRUE(screen->tableView()->cellForRow(1)->isSelected());
    // Shown again (back from the case), no row is selected.
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    EXPECT_FALSE(screen->tableView()->cellForRow(1)->isSelected());
    // Coming back clears the selection but keeps the results.
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2u);
}

TEST_F(CaseSearchTest, TheSheetSubmitsItsChoicesAndTheIconTellsFiltersAreOn) {
    ASSERT_NE(screen, nullptr);
    auto header = showResults();
    ASSERT_NE(header, nullptr);
    auto filters = tapFilter(*header);
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(filters->title(), "Filters");
    EXPECT_EQ(filters->statusCheckboxes().size(), 5u);
    EXPECT_EQ(filters->casesCheckboxes().size(), 2u);
    // Three types of work and five periods, matching the lists that engineFilters() reads its row
    // numbers from.
    EXPECT_EQ(filters->typeOfWorkView()->buttons().size(), 3u);
    EXPECT_EQ(filters->updateOnView()->buttons().size(), 5u);
    const auto& drawerHeader = DrawerViewController::shared()->header();
    EXPECT_EQ(drawerHeader->primaryActionButton()->title(), "Submit");
    EXPECT_TRUE(drawerHeader->primaryActionButton()->isEnabled());

    // Ticked out of order, reported in order; a marked one-of-many row stays marked.
    filters->toggleStatus(3);
    filters->toggleStatus(1);
    filters->toggleCase(1);
    // Row 4 is chosen twice: a second tap on a one-of-many row does not unmark it, so the result
    // still holds 4.
    filters->updateOnView()->toggleSelection(4);
    filters->updateOnView()->toggleSelection(4);
    filters->drawerDidTapPrimaryAction(*DrawerViewController::shared());
    drain();
    // Statuses 1 and 3, period 4, no type of work, and case type 1.
    const OrvaneSearchSelections chosen{{1, 3}, 4, std::nullopt, {1}};
    EXPECT_EQ(screen->selectedFilters(), chosen);
    EXPECT_EQ(header->shownIcon(), FilterHeaderView::selectedFilterVeltraIcon);
    advance(500ms);
    // The first query came from showResults(). Submitting sends the second after the same
    // half-second pause, with the phrase unchanged.
    ASSERT_EQ(seen->filters.size(), 2u);
    EXPECT_EQ(seen->filters[1].phrase, "qx");
    // Rows 1 and 3 of the status list, in the order the sheet reported them.
    EXPECT_EQ(seen->filters[1].filters.status,
              (std::vector<Filters::Status>{Filters::Status::PENDING, Filters::Status::OPEN}));
    EXPECT_EQ(seen->filters[1].filters.updatedOn, Filters::UpdatedOn::TODAY);

    // The sheet opens with those choices; Clear then Submit submits none.
    filters = tapFilter(*header);
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(filters->currentSelections(), chosen);
    filters->clear();
    drain();
    // Clear empties the sheet at once, before Submit passes the empty choice on to the screen.
    EXPECT_FALSE(filters->updateOnView()->buttons()[4]->isSelected());
    filters->drawerDidTapPrimaryAction(*DrawerViewController::shared());
    drain();
    EXPECT_EQ(screen->selectedFilters(), OrvaneSearchSelections{});
    // The icon depends on the choices in force, so it goes back to the plain one on the same
    // header.
    EXPECT_EQ(header->shownIcon(), FilterHeaderView::filterVeltraIcon);
}

TEST_F(CaseSearchTest, CancellingTheSearchForgetsThePhraseResultsAndFilters) {
    ASSERT_NE(screen, nullptr);
    auto header = showResults();
    ASSERT_NE(header, nullptr);
    tapFilter(*header);
    ASSERT_NE(sheet(), nullptr);
    sheet()->toggleStatus(0);
    // Submitted, so that the screen has a filter in force for the cancellation to forget.
    sheet()->drawerDidTapPrimaryAction(*DrawerViewController::shared());
    drain();
    // Opened again, so that the search is cancelled with the sheet on show and the drawer has
    // something to leave.
    tapFilter(*header);
    screen->searchController()->cancelSearch();
    drain();
    EXPECT_FALSE(screen->searchController()->isActive());
    EXPECT_EQ(screen->lastPhrase(), "");
    EXPECT_EQ(screen->selectedFilters(), OrvaneSearchSelections{});
    EXPECT_TRUE(screen->model()->results().empty());
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0u);
    // Checks that the drawer has left its expanded state, without requiring which state it has
    // reached.
    EXPECT_NE(DrawerViewController::shared()->state(), DrawerViewController::State::expanded);
    // Pull to refresh without a phrase stops at once.
    screen->tableView()->refreshControl()->pullToRefresh();
    // Without a phrase there is no query whose end could stop the control, so it must stop by
    // itself before any time passes.
    EXPECT_FALSE(screen->tableView()->refreshControl()->isRefreshing());
}

TEST_F(CaseSearchTest, TheCaseSearchWithResultsAndItsSheetDraw) {
    ASSERT_NE(screen, nullptr);
    // Appearance settings belong to the process. They are dropped before the theme is applied, so
    // the pictures do not depend on earlier tests, and dropped again at the end.
    UIAppearance::resetAll();
    MobileTheme::apply(std::nullopt);
    ProgramIcons icons;
    TestPictures::PictureOnFailure guard(*window, "case-search");
    auto header = showResults();
    ASSERT_NE(header, nullptr);
    // The picture is taken from the window, so the new rows have to be laid out first.
    window->layoutIfNeeded();
    // As the program shows them: the results in their tab under the search bar, then the sheet
    // that "Filter" opens in the drawer over them.
    EXPECT_TRUE(TestPictures::matchesGolden(
        TestPictures::picture(*window),
        "VeltraMobileClient/Tests/Search/Pictures/case-search-results.png", {16, 0.003}));
    ASSERT_NE(tapFilter(*header), nullptr);
    // The drawer opens over time. A picture taken before it is fully expanded would show the sheet
    // partway up and not match.
    ASSERT_TRUE(pumpMainQueueUntil([] {
        return DrawerViewController::shared()->state() == DrawerViewController::State::expanded;
    }));
    // Work queued by the end of the opening still runs, and the window is laid out again, before
    // the second picture.
    drain();
    window->layoutIfNeeded();
    EXPECT_TRUE(TestPictures::matchesGolden(
        TestPictures::picture(*window),
        "VeltraMobileClient/Tests/Search/Pictures/case-search-filters.png", {16, 0.003}));
    UIAppearance::resetAll();
}

}  // namespace
