// The composed screen of a case, as the engine drives it through the layout presenter: the case
// screen with "Summary" and its tabs, a deferred tab loaded once, an unsupported widget's tab on
// the web, the navigation bar following the case, the web fall-back, and the menu button's sheet.

#include <gtest/gtest.h>

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/ViewModels/WidgetViewModelImpl.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/FastForward.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ProgramIcons.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseDetails.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseViewProxy.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/UserDetailsController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachmentsHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/CollapsingBarController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ComposedPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ToolbarActions.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplication.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/CopyableLabel.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

namespace view = orvane::view;
using orvane::testing::WidgetHarness;
using orvane::widgets::WidgetTreeRef;

// Each deferred section's fetch gives it one text field.
class CountingFetch final : public orvane::FetchDeferLoad {
  public:
    explicit CountingFetch(WidgetHarness& harness) : harness_(harness) {}
    orvane::Task<Result> invoke(std::shared_ptr<view::WidgetViewModel> viewModel) const override {
        ++calls;
        return answer(viewModel->id(), harness_.injector,
                      harness_.field<view::TextState>("qxLate"));
    }
    mutable int calls = 0;

  private:
    static orvane::Task<Result> answer(view::IdRef section,
                                       std::shared_ptr<orvane::Injector> injector,
                                       WidgetTreeRef content) {
        co_return Result{view::buildWidgetTree(*injector, *content, section), {}, {}};
    }
    WidgetHarness& harness_;
};

const std::string caseUrl = "https://qx.example/case?id=QX-CLAIM%20Q-9&view=";

class CaseViewTest : public VeltraTest {
  protected:
    CaseViewTest() {
        registerClientBundle();
        orvane::UseCaseFactories factories;
        factories.fetchDeferLoad = [fetch = fetch] { return fetch; };
        harness.injector->useCaseFactories = std::make_shared<orvane::UseCaseFactories>(factories);
        auto home = makeHomeTab();
        layout = home.layout;
        composed = home.composed;
    }
    ~CaseViewTest() override {
        VKTWebViewProxy::shared()->removeResourceHandler(WebAttachmentsHandler::shared());
    }

    WidgetTreeRef view(std::vector<WidgetTreeRef> children, bool visible = true) {
        auto tree = harness.container<view::ViewWidgetState>(
            std::move(children), {view::delegates::container()}, "qxView");
        auto state = std::make_shared<view::ViewWidgetState>(
            static_cast<const view::ViewWidgetState&>(*tree->state));
        state->visible = visible;
        tree->state = state;
        return tree;
    }
    WidgetTreeRef unsupported(std::string type) {
        auto state = std::make_shared<view::UnsupportedState>();
        state->type = std::move(type);
        state->name = "qxWidget";
        auto tree = std::make_shared<orvane::widgets::WidgetTree>();
        tree->id = harness.nextId();
        tree->state = std::move(state);
        return tree;
    }
    WidgetTreeRef deferred() {
        return harness.container<view::DeferLoadState>(
            {}, {view::delegates::deferLoad(), view::delegates::container()}, "qxLater");
    }

    // A case "Claim" with a summary that is no tab, and the tabs Details, History (an unknown
    // widget) and Later (deferred).
    std::shared_ptr<view::CaseViewWidget> caseWidget(bool allowEdit = true) {
        auto summary = view({harness.field<view::TextState>("qxStatus", "Open")});
        auto details = view({harness.field<view::TextState>("qxAmount", "12")});
        auto history = view({unsupported("Chart")});
        auto later = view({deferred()});
        auto state = std::make_shared<view::CaseViewState>();
        state->header = "Claim";
        state->subheader = "Claim nine";
        state->allowEdit = allowEdit;
        state->summaryTab = {summary->id};
        state->tabs = {{"Details", caseUrl + "qyDetails", details->id},
                       {"History", caseUrl + "qyHistory", history->id},
                       {"Later", caseUrl + "qyLater", later->id}};
        auto tree = std::make_shared<orvane::widgets::WidgetTree>();
        tree->id = harness.nextId();
        tree->state = state;
        tree->children = std::vector<WidgetTreeRef>{summary, details, history, later};
        auto widget = std::dynamic_pointer_cast<view::CaseViewWidget>(harness.open(tree));
        harness.dispatchers->drain();
        return widget;
    }
    // A to-do of an assignment the user can open and one of a child case.
    WidgetTreeRef todo() {
        view::TodoState::Assignment own;
        own.id = own.name = "qxReview";
        own.mainActionId = "qxReview";
        own.canPerform = true;
        own.parentName = "Q-9";
        own.assignee = {"op@qx.example", "Ada Lovelace", "worklist"};
        view::TodoState::Assignment child;
        child.id = child.name = "qxFix";
        child.parentName = "S-3";
        child.openCaseActionId = "qxChild";
        child.assignee = {"qxQueue", std::nullopt, "workbasket"};
        auto state = std::make_shared<view::TodoState>();
        state->assignments = {own, child};
        auto tree = std::make_shared<orvane::widgets::WidgetTree>();
        tree->id = harness.nextId();
        tree->state = std::move(state);
        tree->delegates = {view::delegates::todo()};
        view::TodoSubState intents;
        intents.assignmentIntents.insertOrAssign(
            "qxReview", std::make_shared<view::widgethost::OpenAssignment>("/assignments/qxR"));
        intents.childCaseIntents.insertOrAssign(
            "qxChild", std::make_shared<view::application::OpenCase>("qxChild"));
        tree->internalState.todo = std::move(intents);
        return tree;
    }
    std::shared_ptr<view::CaseViewWidget> caseWithTodo() {
        auto summary = view({harness.field<view::TextState>("qxStatus", "Open")});
        auto region = view({todo()});
        auto details = view({harness.field<view::TextState>("qxAmount", "12")});
        auto state = std::make_shared<view::CaseViewState>();
        state->header = "Claim";
        state->subheader = "Claim nine";
        state->summaryTab = {summary->id};
        state->todoWidget = region->id;
        state->tabs = {{"Details", caseUrl + "qyDetails", details->id}};
        auto tree = std::make_shared<orvane::widgets::WidgetTree>();
        tree->id = harness.nextId();
        tree->state = state;
        tree->children = std::vector<WidgetTreeRef>{summary, region, details};
        auto widget = std::dynamic_pointer_cast<view::CaseViewWidget>(harness.open(tree));
        harness.dispatchers->drain();
        return widget;
    }
    std::shared_ptr<view::HeaderWidget> header(bool back, std::vector<view::Action> actions) {
        auto state = std::make_shared<view::HeaderState>();
        state->backAvailable = back;
        state->title = "qxTitle";
        state->actions = std::move(actions);
        auto tree = std::make_shared<orvane::widgets::WidgetTree>();
        tree->id = harness.nextId();
        tree->state = std::move(state);
        return std::dynamic_pointer_cast<view::HeaderWidget>(
            view::buildWidgetTree(*harness.injector, *tree));
    }
    orvane::ComposedState ready(view::WidgetPtr root, std::optional<std::string> url,
                                std::shared_ptr<view::HeaderWidget> head = nullptr) {
        return orvane::makeComposedModel(
            std::move(url), orvane::ComposedTaskInitialize{composed->id(), "T"},
            head ? head : header(false, {}), [root](orvane::ViewModel&) { return root; });
    }
    std::shared_ptr<UIViewController> topOfTab() {
        return layout->layoutController()->tabs()[0]->viewControllers().back();
    }
    void render(const orvane::ComposedState& state) {
        composed->internalRender(state);
        harness.dispatchers->drain();
    }

    WidgetHarness harness;
    std::shared_ptr<CountingFetch> fetch = std::make_shared<CountingFetch>(harness);
    std::shared_ptr<TabBarOrvaneLayout> layout;
    std::shared_ptr<ComposedPresenter> composed;
};

TEST_F(CaseViewTest, TheCaseOpensNativelyWithSummaryFirstAndTheSecondTabSelected) {
    auto widget = caseWidget();
    render(ready(widget, caseUrl));
    auto screen = std::dynamic_pointer_cast<CaseViewController>(composed->rootController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(topOfTab(), screen);
    const auto& proxy = composed->caseViewProxy();
    EXPECT_EQ(proxy->knownTabNames(),
              (std::vector<std::string>{"Summary", "Details", "History", "Later"}));
    EXPECT_EQ(screen->selectedIndex(), 1u);
    EXPECT_EQ(screen->headerView()->titleLabel()->text(), "Claim nine");
    ASSERT_EQ(screen->tabs().size(), 4u);
    auto details = std::dynamic_pointer_cast<CaseDetailsViewController>(screen->tabs()[1]);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->itemCount(), 1u);
    EXPECT_EQ(screen->tabsContainer()->viewControllers().front(), details);
    // The unknown widget's tab shows its URL in a web view, loaded when first shown.
    auto web = std::dynamic_pointer_cast<WebViewController>(screen->tabs()[2]);
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(web->pendingUrl());
    EXPECT_EQ(web->pendingUrl()->absoluteString(), caseUrl + "qyHistory");
    EXPECT_FALSE(web->isRefreshControlEnabled());
    EXPECT_EQ(web->delegate(), composed);
    // The toolbar follows the case: its copyable title and the pencil.
    auto title = std::dynamic_pointer_cast<CopyableLabel>(screen->navigationItem()->titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Claim");
    ASSERT_NE(screen->primaryAction(), nullptr);
    EXPECT_EQ(screen->primaryAction()->veltraIcon, "pi pi-pencil-solid");

    // A later state updates the same screen; same names keep the selection.
    screen->tabSwitcher()->tapTab(2);
    render(ready(widget, caseUrl));
    EXPECT_EQ(composed->rootController(), screen);
    EXPECT_EQ(screen->selectedIndex(), 2u);
}

TEST_F(CaseViewTest, TheCasesToDoFillsTheAssignmentsWhoseRowsOpenTheAssignmentAndTheChildCase) {
    auto widget = caseWithTodo();
    render(ready(widget, caseUrl));
    auto screen = std::dynamic_pointer_cast<CaseViewController>(composed->rootController());
    ASSERT_NE(screen, nullptr);
    auto card = screen->assignments()->card();
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->items().size(), 2u);
    const auto rows = card->fieldsStack()->arrangedSubviews();
    ASSERT_EQ(rows.size(), 3u);  // two rows and their separator
    auto own = std::dynamic_pointer_cast<CaseAssignmentView>(rows[0]);
    auto child = std::dynamic_pointer_cast<CaseAssignmentView>(rows[2]);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(own->titleView()->text(), "qxReview");
    EXPECT_TRUE(child->initialView()->fromWorkbasket);
    EXPECT_EQ(child->openAssignmentButton(), nullptr);

    // "Go" opens the assignment through the screen's host; the parent link the child case.
    ASSERT_NE(own->openAssignmentButton(), nullptr);
    own->openAssignmentButton()->sendActions(UIControlEvent::touchUpInside);
    harness.dispatchers->drain();
    ASSERT_EQ(harness.host->intents.size(), 1u);
    EXPECT_NE(harness.host->intents.front().find("/assignments/qxR"), std::string::npos)
        << harness.host->intents.front();
    const auto at = child->detailsView()->text().find("S-3");
    ASSERT_NE(at, std::string::npos);
    EXPECT_FALSE(child->detailsView()->delegate()->textViewShouldInteractWithURL(
        *child->detailsView(), "", {at, 3}));
    harness.dispatchers->drain();
    ASSERT_FALSE(harness.application->intents.empty());
    EXPECT_NE(harness.application->intents.back().find("qxChild"), std::string::npos)
        << harness.application->intents.back();

    // The to-do is no row of the summary; a new state rebuilds the area once.
    auto summary = std::dynamic_pointer_cast<CaseDetailsViewController>(screen->tabs()[0]);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->itemCount(), 1u);
    render(ready(widget, caseUrl));
    EXPECT_EQ(screen->assignments()->gadgetsStack()->arrangedSubviews().size(), 3u);
    ASSERT_NE(screen->assignments()->card(), nullptr);
    EXPECT_EQ(screen->assignments()->card()->items().size(), 2u);
}

TEST_F(CaseViewTest, TheCaseDrawsItsAssignmentsOverItsTabsInTheTheme) {
    registerSDKBundle();
    // The icons in the font the program's bundle maps them to: the group's caret, the work
    // queue's avatar, the tab and the floating button.
    ProgramIcons icons;
    UIAppearance::resetAll();
    MobileTheme::apply(std::nullopt);
    UserDefaults::standard()->removeObject(VKAApplication::assignmentsCollapsedKey);
    render(ready(caseWithTodo(), caseUrl));
    auto screen = std::dynamic_pointer_cast<CaseViewController>(composed->rootController());
    ASSERT_NE(screen, nullptr);
    auto window = UIWindow::make(CGRect{{0, 0}, {390, 844}});
    TestPictures::PictureOnFailure guard(*window, "case-with-tabs");
    window->setRootViewController(layout);
    window->makeKeyAndVisible();
    // The areas take their heights on the turns after the layout that measured them.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        window->layoutIfNeeded();
        return screen->assignmentsHeight()->constant() > 0 &&
               screen->assignmentsHeight()->constant() == screen->assignments()->contentHeight();
    }));
    window->layoutIfNeeded();
    const auto area = screen->assignments()->view()->frame();
    EXPECT_EQ(area.size.height, screen->assignments()->contentHeight());
    EXPECT_EQ(screen->tabSwitcher()->frame().origin.y, area.origin.y + area.size.height + 8);
    // The selection bar lies under the selected second tab.
    const auto tabs = screen->tabSwitcher()->tabs();
    ASSERT_EQ(tabs.size(), 2u);
    const auto bar = screen->tabSwitcher()->selectionBar()->frame();
    EXPECT_EQ(bar.origin.x, tabs[1]->frame().origin.x);
    EXPECT_EQ(bar.size.width, tabs[1]->frame().size.width);
    EXPECT_TRUE(TestPictures::matchesGolden(
        TestPictures::picture(*window), "VeltraMobileClient/Tests/Case/Pictures/case-with-tabs.png",
        {16, 0.003}));
    window->setRootViewController(nullptr);
    UIAppearance::resetAll();
}

// In a tab bar of two tabs a status-bar tap brings the collapsed tab bar and header back and
// scrolls the case up; with one tab, or outside a tab bar, the case stays where it is.
TEST_F(CaseViewTest, AStatusBarTapScrollsTheCaseUpOnlyUnderCollapsingBarsWhichComeBackFirst) {
    struct Case {
        std::size_t tabs;  // 0: no tab bar
        bool collapses;
    };
    for (const auto& c : {Case{2, true}, Case{1, false}, Case{0, false}}) {
        SCOPED_TRACE(c.tabs);
        auto screen = CaseViewController::make();
        auto window = UIWindow::make(CGRect{{0, 0}, {390, 844}});
        if (c.tabs == 0) {
            window->setRootViewController(screen);
        } else {
            auto tabs = UITabBarController::make();
            std::vector<std::shared_ptr<UIViewController>> stacks{
                NavigationController::make(screen)};
            if (c.tabs > 1)
                stacks.push_back(NavigationController::make(UIViewController::make()));
            tabs->setViewControllers(stacks);
            window->setRootViewController(tabs);
        }
        window->makeKeyAndVisible();
        screen->setTabs({"Details", "Notes"}, 0);
        window->layoutIfNeeded();
        screen->setBottomInset(20);
        window->layoutIfNeeded();
        const auto bars = screen->collapsingBarController();
        ASSERT_EQ(bars != nullptr, c.collapses);
        EXPECT_EQ(screen->scrollView()->scrollDelegate(), screen);
        screen->scrollView()->setContentOffset({0, 30});
        if (!bars) {
            EXPECT_FALSE(UIScrollView::scrollToTopInWindow(*window));
            EXPECT_EQ(screen->scrollView()->contentOffset().y, 30);
            window->setRootViewController(nullptr);
            continue;
        }
        ASSERT_TRUE(bars->extensionContainer());
        EXPECT_EQ(bars->extensionContainer()->view(), screen->headerView());
        EXPECT_TRUE(bars->extensionContainer()->contractsUpwards());
        const CGFloat headerTop = screen->headerView()->frame().origin.y;
        const CGFloat headerHeight = screen->headerView()->frame().size.height;
        ASSERT_GT(headerHeight, 0);
        bars->tabBarContainer().animate(true);
        bars->extensionContainer()->animate(true);
        window->layoutIfNeeded();
        ASSERT_TRUE(bars->tabBarContainer().isContracted());
        // The header slides up out of sight with the bars, and the case follows it.
        EXPECT_EQ(screen->headerView()->frame().origin.y, headerTop - headerHeight);
        EXPECT_EQ(screen->scrollView()->frame().origin.y, headerTop);
        EXPECT_TRUE(UIScrollView::scrollToTopInWindow(*window));
        window->layoutIfNeeded();
        EXPECT_TRUE(bars->tabBarContainer().isExpanded());
        EXPECT_EQ(screen->headerView()->frame().origin.y, headerTop);
        EXPECT_EQ(screen->scrollView()->contentOffset().y,
                  screen->scrollView()->minimumContentOffset().y);
        window->setRootViewController(nullptr);
    }
}

TEST_F(CaseViewTest, ADeferredTabLoadsOnceWhenFirstSelected) {
    render(ready(caseWidget(), caseUrl));
    auto screen = std::dynamic_pointer_cast<CaseViewController>(composed->rootController());
    ASSERT_NE(screen, nullptr);
    auto later = std::dynamic_pointer_cast<CaseDetailsViewController>(screen->tabs()[3]);
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->showsPlaceholder());
    EXPECT_EQ(fetch->calls, 0);
    EXPECT_EQ(composed->caseViewProxy()->deferredCount(), 1u);

    screen->tabSwitcher()->tapTab(3);
    harness.dispatchers->drain();
    EXPECT_EQ(fetch->calls, 1);
    EXPECT_FALSE(later->showsPlaceholder());
    EXPECT_EQ(later->itemCount(), 1u);
    EXPECT_EQ(screen->tabsContainer()->lastDirection(),
              UIPageViewController::NavigationDirection::forward);

    screen->tabSwitcher()->tapTab(0);
    EXPECT_EQ(screen->tabsContainer()->lastDirection(),
              UIPageViewController::NavigationDirection::reverse);
    screen->tabSwitcher()->tapTab(3);
    harness.dispatchers->drain();
    EXPECT_EQ(fetch->calls, 1);
}

TEST_F(CaseViewTest, SupportedWidgets) {
    struct Case {
        const char* name;
        WidgetTreeRef tree;
        bool supported;
    };
    const std::vector<Case> cases = {
        {"a field", harness.field<view::TextState>("qxField"), true},
        {"a reference in a hidden view", view({unsupported("REFERENCE")}, false), true},
        {"a reference in a visible view", view({unsupported("Reference")}), false},
        {"another unknown widget", view({unsupported("Chart")}, false), false},
        {"an empty view", view({}), true},
    };
    for (const auto& c : cases) {
        auto widget = harness.open(c.tree);
        EXPECT_EQ(CaseViewProxy::isSupported(*widget, true), c.supported) << c.name;
    }
}

TEST_F(CaseViewTest, WithoutTabsThePageAreaIsEmpty) {
    auto state = std::make_shared<view::CaseViewState>();
    state->header = "Claim";
    auto tree = std::make_shared<orvane::widgets::WidgetTree>();
    tree->id = harness.nextId();
    tree->state = state;
    tree->children = std::vector<WidgetTreeRef>{};
    auto widget = std::dynamic_pointer_cast<view::CaseViewWidget>(harness.open(tree));
    render(ready(widget, caseUrl));
    auto screen = std::dynamic_pointer_cast<CaseViewController>(composed->rootController());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->tabs().empty());
    EXPECT_EQ(screen->selectedIndex(), std::nullopt);
    EXPECT_EQ(screen->selectedViewController(), nullptr);
    ASSERT_EQ(screen->tabsContainer()->viewControllers().size(), 1u);
    EXPECT_TRUE(isPlaceholder(screen->tabsContainer()->viewControllers().front()));
    screen->tabSwitcher()->tapTab(0);  // nothing to select
}

// One tab, no separate summary: it is shown, and the strip's selection is left unset.
TEST_F(CaseViewTest, WithASingleTabTheStripSelectsNothing) {
    auto details = view({harness.field<view::TextState>("qxAmount", "12")});
    auto state = std::make_shared<view::CaseViewState>();
    state->header = "Claim";
    state->tabs = {{"Details", caseUrl + "qyDetails", details->id}};
    auto tree = std::make_shared<orvane::widgets::WidgetTree>();
    tree->id = harness.nextId();
    tree->state = state;
    tree->children = std::vector<WidgetTreeRef>{details};
    auto widget = std::dynamic_pointer_cast<view::CaseViewWidget>(harness.open(tree));
    render(ready(widget, caseUrl));
    auto screen = std::dynamic_pointer_cast<CaseViewController>(composed->rootController());
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->tabs().size(), 1u);
    EXPECT_EQ(screen->selectedIndex(), 0u);
    EXPECT_EQ(screen->selectedViewController(), screen->tabs()[0]);
    EXPECT_EQ(screen->tabSwitcher()->selectedItem(), nullptr);
}

TEST_F(CaseViewTest, TheSelectionBarLiesUnderTheSelectedTabAndThePagesTakeItsHeight) {
    render(ready(caseWidget(), caseUrl));
    auto screen = std::dynamic_pointer_cast<CaseViewController>(composed->rootController());
    ASSERT_NE(screen, nullptr);
    auto window = UIWindow::make(CGRect{{0, 0}, {390, 844}});
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    screen->layoutViewIfNeeded();
    screen->layoutViewIfNeeded();
    const auto tabs = screen->tabSwitcher()->tabs();
    ASSERT_EQ(tabs.size(), 4u);
    const auto bar = screen->tabSwitcher()->selectionBar()->frame();
    EXPECT_FALSE(screen->tabSwitcher()->selectionBar()->isHidden());
    EXPECT_EQ(bar.origin.x, tabs[1]->frame().origin.x);
    EXPECT_EQ(bar.size.width, tabs[1]->frame().size.width);
    EXPECT_EQ(bar.origin.y + bar.size.height, screen->tabSwitcher()->frame().size.height);
    // The selected tab is short: the pages fill the area under the strip, once the heights
    // the layout measured have been applied.
    const auto expected = [&] {
        return std::max(screen->emptyHeight(), std::dynamic_pointer_cast<CaseChildController>(
                                                   screen->selectedViewController())
                                                   ->contentHeight());
    };
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        screen->layoutViewIfNeeded();
        return screen->tabsContainer()->view()->frame().size.height == expected();
    }));
    EXPECT_GT(screen->tabsContainer()->view()->frame().size.height, 0);
}

TEST_F(CaseViewTest, TheSelectionBarFollowsAFingerDraggingThePagesAndSettlesOnTheNextTab) {
    render(ready(caseWidget(), caseUrl));
    auto screen = std::dynamic_pointer_cast<CaseViewController>(composed->rootController());
    ASSERT_NE(screen, nullptr);
    auto window = UIWindow::make(CGRect{{0, 0}, {390, 844}});
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    screen->layoutViewIfNeeded();
    screen->layoutViewIfNeeded();
    // The pages take their height on the turns after the layouts that measured them.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        screen->layoutViewIfNeeded();
        return screen->tabsContainer()->view()->frame().size.height > 0;
    }));
    const auto& switcher = screen->tabSwitcher();
    const auto tabs = switcher->tabs();
    ASSERT_EQ(tabs.size(), 4u);
    ASSERT_EQ(screen->selectedIndex(), 1u);
    const CGRect details = tabs[1]->frame(), history = tabs[2]->frame();
    ASSERT_GT(history.origin.x, details.origin.x);
    // A finger on the empty part of the details page, under its gadgets.
    const auto pagesView = screen->tabsContainer()->view();
    const CGRect pages = pagesView->convertRect(pagesView->bounds(), nullptr);
    const CGFloat y = std::min<CGFloat>(pages.origin.y + pages.size.height, 844) - 10;
    const CGFloat width = pages.size.width;
    auto touch = std::make_shared<UITouch>();
    const auto send = [&](UITouchPhase phase, CGFloat x) {
        touch->setPhase(phase);
        touch->setLocationInWindow({x, y});
        window->sendEvent(UIEvent{{touch}});
        window->layoutIfNeeded();
    };
    struct Step {
        CGFloat moved;  // the finger's share of a page to the left
        CGFloat progress;
    };
    const Step steps[] = {{0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}};
    send(UITouchPhase::began, width - 20);
    for (const auto& step : steps) {
        send(UITouchPhase::moved, width - 20 - step.moved * width);
        EXPECT_NEAR(switcher->partialScrollProgress(), step.progress, 1e-9) << step.moved;
        EXPECT_FALSE(switcher->isPerformingPostSelectionAnimation());
        // The bar's constraints place it exactly; its frame lies on the screen's pixels.
        const CGFloat x = details.origin.x + step.progress * (history.origin.x - details.origin.x);
        const CGFloat w =
            details.size.width + step.progress * (history.size.width - details.size.width);
        EXPECT_NEAR(switcher->selectionBarLeftConstraint()->constant(), x, 1e-9) << step.moved;
        EXPECT_NEAR(switcher->selectionBarWidthConstraint()->constant(), w, 1e-9) << step.moved;
        const CGRect bar = switcher->selectionBar()->frame();
        EXPECT_NEAR(bar.origin.x, x, 0.5) << step.moved;
        EXPECT_NEAR(bar.size.width, w, 0.5) << step.moved;
    }
    // Lifted past half a page: the next page shows and its tab is selected.
    send(UITouchPhase::ended, width - 20 - 0.75 * width);
    EXPECT_EQ(screen->selectedIndex(), 2u);
    EXPECT_EQ(screen->tabsContainer()->viewControllers().front(), screen->tabs()[2]);
    EXPECT_EQ(switcher->partialScrollProgress(), 0);
    EXPECT_EQ(switcher->lastSelectedIndexPath(), IndexPath::forItem(2, 0));
    const CGRect bar = switcher->selectionBar()->frame();
    EXPECT_EQ(bar.origin.x, switcher->tabs()[2]->frame().origin.x);
    EXPECT_EQ(bar.size.width, switcher->tabs()[2]->frame().size.width);
    EXPECT_TRUE(switcher->tabs()[2]->isActive());
    EXPECT_FALSE(switcher->tabs()[1]->isActive());
    window->setRootViewController(nullptr);
}

TEST_F(CaseViewTest, DestroyTakesTheScreenOutAndDropsLaterEngineCalls) {
    auto widget = caseWidget();
    render(ready(widget, caseUrl));
    auto screen = composed->rootController();
    composed->internalDestroy();
    EXPECT_TRUE(composed->isDestroyed());
    EXPECT_EQ(composed->rootController(), nullptr);
    EXPECT_NE(topOfTab(), screen);
    composed->render(ready(widget, caseUrl));
    composed->destroy();
    ASSERT_TRUE(fastForwardBy(std::chrono::seconds(1)));
    EXPECT_EQ(composed->rootController(), nullptr);
    EXPECT_NE(topOfTab(), screen);
}

TEST_F(CaseViewTest, RootsWithoutANativeScreenFallBackToTheWeb) {
    for (const std::optional<std::string>& url :
         {std::optional<std::string>(), std::optional<std::string>("about:blank"),
          std::optional<std::string>("not a url")}) {
        auto presenter = std::dynamic_pointer_cast<ComposedPresenter>(
            layout->layoutPresenter()->composedView(OrvaneViewId::root(5, {0})));
        presenter->internalRender(orvane::makeComposedModel(
            url, orvane::ComposedTaskInitialize{presenter->id(), "T"}, header(false, {}),
            [](orvane::ViewModel&) { return view::WidgetPtr(); }));
        EXPECT_EQ(presenter->webViewController(), nullptr);
        auto root = presenter->rootController();
        ASSERT_FALSE(root->view()->subviews().empty());
        auto error = std::dynamic_pointer_cast<VKTErrorView>(root->view()->subviews().back());
        ASSERT_NE(error, nullptr) << url.value_or("<none>");
        EXPECT_EQ(error->message(), "Internal error");
        presenter->internalDestroy();
    }
    render(ready(nullptr, "https://qx.example/page"));
    auto web = composed->webViewController();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(composed->rootController(), web);
    EXPECT_FALSE(web->isRefreshControlEnabled());
    EXPECT_EQ(topOfTab(), web);
}

TEST_F(CaseViewTest, TheHeaderGivesTheToolbar) {
    auto head = header(true, {view::ActionIcon{7, "pi pi-flag", "Flag", std::nullopt},
                              view::ActionFollow{8, true, std::nullopt}});
    auto model = ToolbarAction::toolbar(head, std::nullopt, true, std::nullopt);
    EXPECT_EQ(model.title, "qxTitle");
    EXPECT_FALSE(model.usesCopyableTitle);
    ASSERT_TRUE(model.backAction);
    EXPECT_EQ(model.backAction->icon.value, "pi pi-arrow-left");
    ASSERT_EQ(model.actions.size(), 2u);
    EXPECT_EQ(model.actions[0].label, "Flag");
    EXPECT_EQ(model.actions[1].icon.value, "pi pi-star-filled");
    EXPECT_EQ(model.actions[1].label, "Unfollow");
    auto plain = ToolbarAction::toolbar(header(false, {}), std::nullopt, false, std::nullopt);
    EXPECT_FALSE(plain.backAction);
    EXPECT_TRUE(plain.actions.empty());

    // The empty screen shows the header's title and its back button.
    composed->internalRender(
        std::make_shared<orvane::ComposedModelEmpty>(nullptr, header(true, {})));
    auto root = std::dynamic_pointer_cast<OrvaneViewController>(composed->rootController());
    EXPECT_EQ(root->navigationItem()->title(), "qxTitle");
    ASSERT_EQ(root->navigationItem()->leftBarButtonItems().size(), 1u);
    // Its arrow turns round in a right-to-left layout, to point the way back there too.
    const auto& arrow = root->navigationItem()->leftBarButtonItems()[0]->image();
    ASSERT_TRUE(arrow);
    EXPECT_TRUE(arrow->flipsForRightToLeftLayoutDirection());
    EXPECT_EQ(root->primaryAction(), nullptr);
}

}  // namespace
