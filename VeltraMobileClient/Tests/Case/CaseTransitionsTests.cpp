// The push from a list to the case screen and the pop back, as the tab's navigation controller
// hands them to the handler the application plug-in installs; and the keyboard tracker that
// keeps a web tab's focused input above the keyboard.

#include <gtest/gtest.h>

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Shell/ClientPluginLaunchReset.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTransitions.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"

namespace {

class ListScreen final : public UIViewController, public CaseTransitionParticipant {
  public:
    CaseTransitionRole caseTransitionRole() const override { return CaseTransitionRole::list; }
};

class CaseTransitionsTest : public VeltraTest {
  protected:
    CaseTransitionsTest() {
        registerClientBundle();
        UIView::setDefersAnimationCompletions(true);
    }
    ~CaseTransitionsTest() override {
        UIView::completePendingAnimations();
        UIView::setDefersAnimationCompletions(false);
        window->setRootViewController(nullptr);
        resetClientPluginLaunch();
    }

    static std::vector<std::shared_ptr<UIView>> headerContent(const CaseViewController& screen) {
        std::vector<std::shared_ptr<UIView>> views;
        std::vector<std::shared_ptr<UIView>> pending{screen.headerView()};
        while (!pending.empty()) {
            auto view = pending.back();
            pending.pop_back();
            for (const auto& subview : view->subviews()) {
                views.push_back(subview);
                pending.push_back(subview);
            }
        }
        return views;
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
};

TEST_F(CaseTransitionsTest, ThePushGrowsTheHeaderOutOfABandAndThePopSlidesTheCaseAway) {
    auto plugin = std::make_shared<VeltraMobileClient::ApplicationPlugin>();
    ASSERT_TRUE(plugin->applicationWillFinishLaunching(*UIApplication::shared(), {}));
    auto layout = makeNativeLayout<TabBarOrvaneLayout>(std::make_shared<RecordingEngine>());
    layout->loadViewIfNeeded();
    layout->initialize({OrvaneNavigationItemView{{0}, "Home", ""}});
    auto tab = layout->layoutController()->tabs()[0];
    ASSERT_EQ(tab->transitionHandlers().size(), 1u);
    auto handler =
        std::dynamic_pointer_cast<CaseViewTransitionHandler>(tab->transitionHandlers().front());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->transitionDuration(), UINavigationControllerHideShowBarDuration);

    auto list = std::make_shared<ListScreen>();
    tab->setViewControllers({list}, false);
    window->setRootViewController(tab);
    window->makeKeyAndVisible();
    tab->view()->layoutIfNeeded();
    auto screen = CaseViewController::make();
    screen->setSubtitle("Claim nine");

    UIView::clearRecordedAnimations();
    const auto earlier = tab->view()->subviews();
    tab->pushViewController(screen, true);
    ASSERT_EQ(tab->lastTransitionAnimator(), handler);
    auto context = tab->lastTransitionContext();
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->isCompleted());
    const auto container = context->containerView();
    EXPECT_EQ(screen->view()->superview(), container);
    // The band covers the gap between the two screens' tops until the push ends.
    const auto subviews = container->subviews();
    const auto band = std::find_if(subviews.begin(), subviews.end(), [&](const auto& view) {
        return view != screen->view() &&
               std::find(earlier.begin(), earlier.end(), view) == earlier.end();
    });
    ASSERT_NE(band, subviews.end());
    EXPECT_EQ((*band)->frame().size.width, tab->navigationBar()->frame().size.width);
    // The animation brings the header's content in and the screen to its place.
    const auto animations = UIView::recordedAnimations();
    EXPECT_TRUE(std::any_of(animations.begin(), animations.end(), [&](const auto& animation) {
        return animation.duration == handler->duration;
    }));
    EXPECT_EQ(screen->view()->frame(), context->finalFrame(*screen));
    const auto content = headerContent(*screen);
    ASSERT_FALSE(content.empty());
    for (const auto& view : content)
        EXPECT_EQ(view->alpha(), 1);

    UIView::completePendingAnimations();
    EXPECT_EQ(context->completedFlag(), true);
    EXPECT_EQ((*band)->superview(), nullptr);
    EXPECT_EQ(list->view()->superview(), nullptr) << "the list leaves once the push is done";

    // The pop: the header fades out and the case screen moves right by its width.
    tab->popViewController(true);
    auto pop = tab->lastTransitionContext();
    ASSERT_NE(pop, context);
    EXPECT_EQ(list->view()->frame(), pop->finalFrame(*list));
    EXPECT_EQ(screen->view()->frame().origin.x, screen->view()->frame().size.width);
    for (const auto& view : headerContent(*screen))
        EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(screen->view()->superview(), container) << "the case stays until the pop ends";
    UIView::completePendingAnimations();
    EXPECT_EQ(pop->completedFlag(), true);
    EXPECT_EQ(screen->view()->superview(), nullptr);
    EXPECT_EQ(tab->topViewController(), list);
}

TEST_F(CaseTransitionsTest, WithoutItsControllersOrACaseScreenTheTransitionEndsUnanimated) {
    auto handler = CaseViewTransitionHandler::make();
    const auto container = UIView::make();
    struct Case {
        const char* name;
        std::shared_ptr<UIViewController> from;
        std::shared_ptr<UIViewController> to;
    };
    auto navigation = NavigationController::make(UIViewController::make());
    auto inNavigation = std::make_shared<ListScreen>();
    navigation->pushViewController(inNavigation, false);
    const std::vector<Case> cases = {
        {"no controllers", nullptr, nullptr},
        {"no navigation bar", UIViewController::make(), CaseViewController::make()},
        {"no case screen", inNavigation, UIViewController::make()},
    };
    for (const auto& c : cases) {
        UIView::clearRecordedAnimations();
        auto context = std::make_shared<UIViewControllerContextTransitioning>(
            container, c.from, c.to, CGRect{}, CGRect{}, nullptr);
        handler->animateTransition(context);
        EXPECT_EQ(context->completedFlag(), true) << c.name;
        EXPECT_TRUE(UIView::recordedAnimations().empty()) << c.name;
        EXPECT_TRUE(container->subviews().empty()) << c.name;
    }
}

TEST(CaseKeyboardTrackerTest, TheFocusedElementsBottomHoldsItsHeightBetween70And150) {
    struct Case {
        std::optional<std::string> answer;
        std::optional<CGFloat> bottom;
    };
    const std::vector<Case> cases = {
        {"100;40", 100 + 100 + 70},    {"100;20", 100 + 100 + 70},
        {"100;70", 100 + 100 + 70},    {"100;120.5", 100 + 100 + 120.5},
        {"100;150", 100 + 100 + 150},  {"100;400", 100 + 100 + 150},
        {";100;;40;", 100 + 100 + 70}, {"-20.5;80", 100 - 20.5 + 80},
        {std::nullopt, std::nullopt},  {"", std::nullopt},
        {"100", std::nullopt},         {"1;2;3", std::nullopt},
        {"qx;40", std::nullopt},       {"100;40px", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaseKeyboardTracker::fieldBottom(c.answer, 100), c.bottom)
            << c.answer.value_or("<none>");
}

TEST(CaseKeyboardTrackerTest, TheScrollViewMovesOnlyForAFieldUnderTheKeyboardAndMovesBack) {
    auto caseView = UIView::make();
    auto scrollView = UIScrollView::make();
    scrollView->setContentInset({0, 0, 30, 0});
    scrollView->setContentOffset({0, 50});
    auto tracker = std::make_shared<CaseKeyboardTracker>(caseView, scrollView);
    tracker->attach(nullptr);
    EXPECT_FALSE(tracker->isObserving());
    EXPECT_EQ(tracker->initialBottomInset(), 30);

    // Above the keyboard's top: only the inset changes, hiding does not scroll.
    tracker->applyFocusedRect("100;40", 0, 280, 508);
    EXPECT_EQ(scrollView->contentInset(), (UIEdgeInsets{0, 0, 280, 0}));
    EXPECT_EQ(tracker->lastDeltaOffset(), std::nullopt);
    tracker->keyboardWillHide();
    EXPECT_EQ(scrollView->contentOffset().y, 50);
    EXPECT_EQ(scrollView->contentInset().bottom, 30);

    // Under it: the scroll view moves by the overlap and back when the keyboard goes.
    tracker->applyFocusedRect("500;20", 0, 280, 508);
    EXPECT_EQ(tracker->lastDeltaOffset(), 500 + 70 - 508);
    EXPECT_EQ(scrollView->contentOffset().y, 50 + 62);
    tracker->keyboardDidShow();
    EXPECT_TRUE(tracker->isKeyboardPresented());
    tracker->keyboardWillHide();
    tracker->keyboardWillHide();  // the did-hide after it
    EXPECT_EQ(scrollView->contentOffset().y, 50);
    EXPECT_EQ(scrollView->contentInset().bottom, 30);
    EXPECT_FALSE(tracker->isKeyboardPresented());

    // No answer from the page: nothing changes.
    tracker->applyFocusedRect(std::nullopt, 0, 280, 508);
    EXPECT_EQ(scrollView->contentInset().bottom, 30);
}

}  // namespace
