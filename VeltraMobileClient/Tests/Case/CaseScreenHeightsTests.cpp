// The case screen's actions sheet and its height trackers: the selected tab's height on the next
// turn, a page that grows after a swipe, the blank part of a short page and the assignments'
// animation.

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

TEST(ActionsBarButtonItemTest, TheSheetOffersTheActionsInOrderThenCancel) {
    std::vector<std::string> ran;
    auto item = ActionsBarButtonItem::make(
        {{"Notes", [&] { ran.push_back("Notes"); }}, {"Print", [&] { ran.push_back("Print"); }}});
    item->operationQueue()->setSuspended(true);
    item->showMenu(nullptr);
    EXPECT_EQ(item->operationQueue()->operationCount(), 0u);
    EXPECT_EQ(item->action(), ActionsBarButtonItem::showMenuSelector);
    EXPECT_TRUE(item->sendAction());
    ASSERT_EQ(item->operationQueue()->operationCount(), 1u);
    auto alert =
        std::dynamic_pointer_cast<VKTAlertOperation>(item->operationQueue()->operations().front());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Actions");
    ASSERT_EQ(alert->actions().size(), 3u);
    EXPECT_EQ(alert->actions()[0]->title(), "Notes");
    EXPECT_EQ(alert->actions()[1]->title(), "Print");
    EXPECT_EQ(alert->actions()[2]->title(), "Cancel");
    EXPECT_EQ(alert->actions()[2]->style(), UIAlertAction::Style::cancel);
    EXPECT_EQ(alert->popoverPresentationController()->barButtonItem(), item);
    // The held alert would otherwise keep later alerts of the process waiting behind it.
    item->operationQueue()->cancelAllOperations();
    item->operationQueue()->setSuspended(false);
    drainMainQueue();
}

// A tab page that reports its content height.
class MeasuredTab final : public UIViewController, public CaseChildController {
  public:
    std::shared_ptr<CaseChildControllerDelegate> caseChildDelegate() const override {
        return delegate_.lock();
    }
    void setCaseChildDelegate(std::weak_ptr<CaseChildControllerDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }
    CGFloat contentHeight() const override { return height_; }
    void setContentHeight(CGFloat height) {
        height_ = height;
        if (auto delegate = caseChildDelegate())
            delegate->caseChildControllerDidChangeContentHeight(*this);
    }

  private:
    std::weak_ptr<CaseChildControllerDelegate> delegate_;
    CGFloat height_ = 0;
};

// The case screen alone in a window, with two measured tabs.
class CaseScreenHeightsTest : public VeltraTest {
  protected:
    CaseScreenHeightsTest() {
        registerClientBundle();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        screen->setTabs({"Qx", "Qy"}, 0);
        screen->setTabControllers({tabs[0], tabs[1]});
        screen->layoutViewIfNeeded();
    }
    ~CaseScreenHeightsTest() override {
        UIView::clearRecordedAnimations();
        window->setRootViewController(nullptr);
        drainMainQueue();
    }
    CGFloat pagesHeight() { return screen->tabsHeight()->constant(); }
    // Drains the turns the trackers apply their heights on.
    void settle() {
        for (int turn = 0; turn < 4; ++turn) {
            drainMainQueue();
            screen->layoutViewIfNeeded();
        }
    }
    bool animatedHeight() {
        for (const auto& animation : UIView::recordedAnimations())
            if (animation.duration == CaseChildHeightTracker::animationDuration)
                return true;
        return false;
    }
    void swipeTo(std::size_t index) {
        auto& pager = *screen->tabsContainer();
        screen->pageViewControllerWillTransitionTo(pager, {tabs[index]});
        screen->pageViewControllerDidFinishAnimating(pager, true, true);
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<CaseViewController> screen = CaseViewController::make();
    std::vector<std::shared_ptr<MeasuredTab>> tabs{std::make_shared<MeasuredTab>(),
                                                   std::make_shared<MeasuredTab>()};
};

// The pages take the selected tab's content height (at least the room under the strip) on the
// turn after the layout that measured it, not in it.
TEST_F(CaseScreenHeightsTest, TheSelectedTabsHeightArrivesOnTheNextTurn) {
    settle();
    const CGFloat room = screen->emptyHeight();
    ASSERT_GT(room, 100);
    EXPECT_EQ(pagesHeight(), room);
    EXPECT_EQ(screen->blankHeight(), room);

    tabs[0]->setContentHeight(room + 500);
    EXPECT_EQ(pagesHeight(), room) << "not in the reporting turn";
    settle();
    EXPECT_EQ(pagesHeight(), room + 500);
    EXPECT_EQ(screen->blankHeight(), 0);
    // The room is the view's height below the header, less what lies above the pages.
    const auto header = screen->headerView()->frame();
    EXPECT_EQ(room, 844 - (header.origin.y + header.size.height) -
                        screen->tabsContainer()->view()->frame().origin.y);
}

// A page that grows is not animated until the user has swiped once; after a swipe it is.
TEST_F(CaseScreenHeightsTest, APageGrowsInSightOnlyAfterASwipe) {
    settle();
    const CGFloat room = screen->emptyHeight();
    UIView::clearRecordedAnimations();
    tabs[0]->setContentHeight(room + 100);
    settle();
    EXPECT_FALSE(animatedHeight());
    EXPECT_FALSE(screen->tabsHeightTracker()->animatesLayout());

    screen->tabSwitcherDidSelectTabAt(*screen->tabSwitcher(), 1);
    settle();
    UIView::clearRecordedAnimations();
    tabs[1]->setContentHeight(room + 200);
    settle();
    EXPECT_FALSE(animatedHeight()) << "a tapped tab is not animated either";

    swipeTo(0);
    EXPECT_EQ(screen->selectedIndex(), 0u);
    settle();
    EXPECT_TRUE(screen->tabsHeightTracker()->animatesLayout());
    UIView::clearRecordedAnimations();
    tabs[0]->setContentHeight(room + 300);
    settle();
    EXPECT_TRUE(animatedHeight());
    EXPECT_EQ(pagesHeight(), room + 300);
}

// The bottom inset shrinks by the blank part of a short page (the other edges kept), down to no
// insets at all, at any edge, when the blank part is at least the bars' height.
TEST_F(CaseScreenHeightsTest, TheBlankPartOfAShortPageTakesTheBottomInsetsPlace) {
    settle();
    const CGFloat room = screen->emptyHeight();
    struct Case {
        CGFloat content;
        CGFloat bottomInset;
        UIEdgeInsets insets;
    };
    const Case cases[] = {
        {room + 200, 49, {20, 4, 49, 4}},
        {room - 20, 49, {20, 4, 29, 4}},
        {room - 60, 49, {}},
        {room - 49, 49, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        screen->setBottomInset(c.bottomInset);
        screen->scrollView()->setContentInset({20, 4, 7, 4});
        // The new height's refresh sets the insets.
        tabs[0]->setContentHeight(c.content);
        settle();
        EXPECT_EQ(screen->scrollView()->contentInset(), c.insets);
    }
}

// The assignments area grows in sight once the screen has appeared, not before.
TEST_F(CaseScreenHeightsTest, TheAssignmentsAnimateOnceTheScreenHasAppeared) {
    auto fresh = CaseViewController::make();
    fresh->loadViewIfNeeded();
    ASSERT_NE(fresh->assignmentsHeightTracker(), nullptr);
    EXPECT_FALSE(fresh->assignmentsHeightTracker()->animatesLayout());
    EXPECT_EQ(fresh->assignmentsHeightTracker()->targetHeight(), fresh->assignmentsHeight());
    EXPECT_TRUE(screen->assignmentsHeightTracker()->animatesLayout());
}

}  // namespace
