/*
 * Checks how the navigation controller keeps its stack, picks a transition animator and moves the
 * bars as a page scrolls. The stack tests need only plain controllers; the bar tests build a
 * window, a tab bar and a web page, set the page's content height and drag the controller's own
 * pan recognizer. Whether bars may hide is a class-wide flag that a controller copies when it is
 * made, so it has to be set before that.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"

namespace {

// A screen with a fixed role. The controller picks an animator by the roles of the two screens in
// a transition, and a plain UIViewController has none.
class Screen : public UIViewController, public CaseTransitionParticipant {
  public:
    explicit Screen(CaseTransitionRole role) : role_(role) {}
    CaseTransitionRole caseTransitionRole() const override { return role_; }

  private:
    CaseTransitionRole role_;
};

class Animator : public TransitionHandler {};

class NavigationControllerTest : public VeltraTest {
  protected:
    // The flag outlives the test, and controllers made later would copy it.
    ~NavigationControllerTest() override { NavigationController::setShouldHideBarsOnScroll(false); }
};

TEST_F(NavigationControllerTest, PopsNeverLeaveAnEmptyStack) {
    auto root = UIViewController::make();
    auto top = UIViewController::make();
    auto navigation = NavigationController::make(root);
    navigation->pushViewController(top, false);

    EXPECT_EQ(navigation->popViewController(false), top);
    // Popping the last screen returns it as usual, but a placeholder takes its place, so the stack
    // still has one entry and the old root has no parent left.
    EXPECT_EQ(navigation->popViewController(false), root);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(isPlaceholder(navigation->viewControllers().front()));
    EXPECT_EQ(root->parentViewController(), nullptr);

    auto empty = NavigationController::make(nullptr);
    // With no real screen to remove, the pop returns null.
    EXPECT_EQ(empty->popViewController(false), nullptr);
}

// Neither the screen below the top nor the top itself is pushed again, animated or not. The push
// of screens[0] does not go back to it either; pushOrPop is the function that does.
TEST_F(NavigationControllerTest, PushingAScreenThatIsAlreadyOnTheStackChangesNothing) {
    auto screens = makeScreens(2);
    auto navigation = NavigationController::make(screens[0]);
    navigation->pushViewController(screens[1], false);
    navigation->pushViewController(screens[0], false);
    navigation->pushViewController(screens[1], true);
    EXPECT_EQ(navigation->viewControllers(), screens);
}

TEST_F(NavigationControllerTest, ListAndCaseTransitionsUseTheFirstHandlerBothWays) {
    auto list = std::make_shared<Screen>(CaseTransitionRole::list);
    auto caseView = std::make_shared<Screen>(CaseTransitionRole::caseView);
    auto search = std::make_shared<Screen>(CaseTransitionRole::search);
    auto navigation = NavigationController::make(list);
    auto first = std::make_shared<Animator>();
    // Two handlers are given so that the test can tell that the first one is used and the second
    // is not.
    navigation->transitionHandlers() = {first, std::make_shared<Animator>()};

    navigation->pushViewController(caseView, true);
    EXPECT_EQ(navigation->lastTransitionAnimator(), first);
    navigation->pushViewController(search, true);
    EXPECT_EQ(navigation->lastTransitionAnimator(), first);
    navigation->popViewController(true);  // search -> case
    EXPECT_EQ(navigation->lastTransitionAnimator(), first);

    auto page = UIViewController::make();
    navigation->pushViewController(page, true);  // case -> a plain screen
    // A screen without a role gets no handler. Null here also shows that the animator of the
    // previous transition is not kept.
    EXPECT_EQ(navigation->lastTransitionAnimator(), nullptr);
    navigation->transitionHandlers().clear();
    // This pop only takes the plain screen away. The next one is between two screens with roles,
    // where the missing handler is the sole reason for null.
    navigation->popViewController(true);  // page -> case, no handler
    navigation->popViewController(true);  // case -> list
    EXPECT_EQ(navigation->lastTransitionAnimator(), nullptr);
}

// Changing the flag later does not reach a controller that already exists; the one made after the
// change sees the new value.
TEST_F(NavigationControllerTest, EachInstanceCopiesTheClassFlagWhenItIsMade) {
    NavigationController::setShouldHideBarsOnScroll(true);
    auto hiding = NavigationController::make(UIViewController::make());
    NavigationController::setShouldHideBarsOnScroll(false);
    EXPECT_TRUE(hiding->hidesBarsOnScroll());
    EXPECT_FALSE(NavigationController::make(UIViewController::make())->hidesBarsOnScroll());
}

// A web page in a tab of a two-item tab bar whose bars may hide on scroll.
class NavigationBarsTest : public NavigationControllerTest {
  protected:
    // The order matters: the flag is set before the controller copies it, and the page is pushed
    // once the bars and the web view have their frames. hides() is called here and not in a
    // constructor, where a derived fixture's override would not yet take effect.
    void SetUp() override {
        window->makeKeyAndVisible();
        NavigationController::setShouldHideBarsOnScroll(hides());
        UIApplication::shared()->setStatusBarFrame(CGRect::make(0, 0, 390, 44));
        navigation = NavigationController::make(UIViewController::make());
        tabs->tabBar()->setFrame(CGRect::make(0, 795, 390, 49));
        tabs->setViewControllers({navigation, UIViewController::make()});
        navigation->navigationBar()->setFrame(CGRect::make(0, 44, 390, 44));
        page->webView()->setFrame(CGRect::make(0, 0, 390, 700));
        page->view()->addSubview(page->webView());
        navigation->pushViewController(page, false);
    }
    // The status bar is the process's: later tests find it as it was.
    void TearDown() override { UIApplication::shared()->setStatusBarFrame(statusBarBefore); }
    virtual bool hides() const { return true; }

    // The window is the main screen (844 points): 844 - (44 + 44) - 49 = 707 are left.
    static constexpr CGFloat available = 707;

    // Looks for the controller's own recognizer by identity, since the scroll view may hold
    // others.
    bool panAttached() {
        const auto& attached = page->webView()->scrollView()->gestureRecognizers();
        return std::find(attached.begin(), attached.end(), navigation->panGestureRecognizer()) !=
               attached.end();
    }
    // Each drag starts with the same upward vector, whichever way it then goes, so the sign and
    // size of the translation decide the result. A refused start ends this helper and marks the
    // test as failed, but the test itself goes on.
    void drag(CGFloat translation) {
        auto pan = navigation->panGestureRecognizer();
        ASSERT_TRUE(pan->beginPan({0, -100}));
        pan->movePan({0, translation}, {0, -100});
        pan->endPan();
    }
    // This and barsShown() are not opposites: if only one of the two bars is hidden, both return
    // false.
    bool barsHidden() { return navigation->isNavigationBarHidden() && tabs->tabBar()->isHidden(); }
    bool barsShown() { return !navigation->isNavigationBarHidden() && !tabs->tabBar()->isHidden(); }

    // Windows other tests made key stay with the application.
    std::shared_ptr<UIWindow> window = UIWindow::make(UIScreen::mainScreenBounds());
    std::shared_ptr<UITabBarController> tabs = UITabBarController::make();
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<VKTWebViewComponent> page = VKTWebViewComponent::make("page");
    // Read while the fixture is being built, before SetUp changes the frame.
    const CGRect statusBarBefore = UIApplication::shared()->statusBarFrame();
};

TEST_F(NavigationBarsTest, OnlyAPageTallerThanTheSpaceGetsThePanAndTheBarsFollowTheDrag) {
    ASSERT_EQ(navigation->topmostWebViewComponent(), page);
    page->setContentHeight(available);
    EXPECT_FALSE(panAttached());  // the test is strict
    page->setContentHeight(available + 1);
    EXPECT_TRUE(panAttached());

    // The tab bar is 49 points high, so the threshold is 24.5 and must be passed, not just
    // reached: -24.5 leaves the bars and -25.5 hides them. The same distance downwards is needed
    // to bring them back.
    drag(-24.5);  // exactly half the tab bar's height
    EXPECT_TRUE(barsShown());
    drag(-25.5);
    EXPECT_TRUE(barsHidden());
    drag(24.5);
    EXPECT_TRUE(barsHidden());
    drag(25.5);
    EXPECT_TRUE(barsShown());

    // The bars are hidden first. At 300 points the page fits into the 707 available, so no drag
    // could bring them back once the pan is gone.
    drag(-30);
    page->setContentHeight(300);  // the page shrank: bars back, no pan
    EXPECT_FALSE(panAttached());
    EXPECT_TRUE(barsShown());
}

TEST_F(NavigationBarsTest, ResigningActiveOrPushingBringsHiddenBarsBack) {
    page->setContentHeight(2000);
    drag(-40);
    ASSERT_TRUE(barsHidden());
    NotificationCenter::defaultCenter()->post(UIApplicationWillResignActiveNotification);
    EXPECT_TRUE(barsShown());

    drag(-40);
    ASSERT_TRUE(barsHidden());
    navigation->pushViewController(UIViewController::make(), true);
    EXPECT_TRUE(barsShown());
    // The new top screen is not a web page, so the pan is also taken off the page beneath it.
    EXPECT_EQ(navigation->topmostWebViewComponent(), nullptr);
    EXPECT_FALSE(panAttached());
}

TEST_F(NavigationBarsTest, HorizontalDragsDoNotBegin) {
    page->setContentHeight(2000);
    auto pan = navigation->panGestureRecognizer();
    // The larger part of the vector decides: 300 across against 100 down is refused, 10 against
    // 100 begins.
    EXPECT_FALSE(pan->beginPan({300, 100}));
    EXPECT_TRUE(pan->beginPan({10, 100}));
    EXPECT_TRUE(navigation->gestureRecognizerShouldRecognizeSimultaneously(*pan, *pan));
}

// The same setup with the flag off, which SetUp reads through this override before it makes the
// controller.
class NavigationBarsWithoutFlagTest : public NavigationBarsTest {
    bool hides() const override { return false; }
};

TEST_F(NavigationBarsWithoutFlagTest, BarsNeverMove) {
    // The navigation bar is hidden directly, not by a drag. Resigning active and popping would
    // show bars hidden by scrolling; with the flag off they must leave this one hidden. The page
    // is 2000 points high, so its height is not what keeps the pan away.
    navigation->setNavigationBarHidden(true, false);
    page->setContentHeight(2000);
    EXPECT_FALSE(panAttached());
    NotificationCenter::defaultCenter()->post(UIApplicationWillResignActiveNotification);
    navigation->popViewController(true);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(tabs->tabBar()->isHidden());
}

// The three calls take three paths: a placeholder is replaced by the screen, a new screen is
// pushed on top, and a screen already on the stack is returned to by popping what lies above it.
TEST_F(NavigationControllerTest, PushOrPopPutsAScreenOntoATab) {
    auto navigation = NavigationController::make(PlaceholderViewController::make());
    auto a = UIViewController::make();
    auto b = UIViewController::make();
    pushOrPop(*navigation, a);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{a}));
    pushOrPop(*navigation, b);
    EXPECT_EQ(navigation->viewControllers(),
              (std::vector<std::shared_ptr<UIViewController>>{a, b}));
    pushOrPop(*navigation, a);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{a}));
}

}  // namespace
