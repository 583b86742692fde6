/*
 * Drives a CollapsingBarController with made-up scroll offsets and pan gestures, then checks where
 * the tab bar, the screen's height and an extension view end up. The fixture nests the screen in a
 * navigation and a tab controller before it makes the collapsing controller, which stops the
 * program outside such a hierarchy. A typical test begins a pan, moves content and finger
 * together, and ends the pan with a velocity that decides where the bars settle. The
 * hide-on-scroll setting is static and outlives a test, so the fixture turns it on and its
 * destructor turns it off again.
 */
#include <gtest/gtest.h>

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/CollapsingBarController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"

namespace {

using State = CollapsingBarController::BarState;

// A screen with a 700-point scroll view in the first of two tabs of a 390 × 844 window, in a
// layout whose bars hide on scroll.
class CollapsingBarTest : public VeltraTest {
  protected:
    CollapsingBarTest() {
        NavigationController::setShouldHideBarsOnScroll(true);
        UIApplication::shared()->setStatusBarFrame(CGRect::make(0, 0, 390, 47));
        navigation = UINavigationController::make(screen);
        tabs->setViewControllers({navigation, UIViewController::make()});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        // Laid out once, as the platform does when the window shows; the bars' frames below are
        // the test's own from then on.
        window->layoutIfNeeded();
        tabs->tabBar()->setFrame(CGRect::make(0, 795, 390, 49));
        navigation->navigationBar()->setFrame(CGRect::make(0, 47, 390, 44));
        scrollView->setFrame(CGRect::make(0, 0, 390, 700));
        scrollView->setContentSize({390, 2000});
        screen->view()->addSubview(scrollView);
        controller = CollapsingBarController::make(screen, scrollView);
    }
    ~CollapsingBarTest() override { NavigationController::setShouldHideBarsOnScroll(false); }

    // y is an absolute offset, not a step: scrollTo(90) after scrollTo(100) goes back down by 10.
    // The offset is set before the pan moves, so it is already there when the controller handles
    // the gesture, and the finger's translation is its negative.
    void scrollTo(CGFloat y) {
        scrollView->setContentOffset({0, y});
        controller->panGesture()->movePan({0, -y});
    }
    // With the bar at 795 and 49 points high this gives 819.5, which is 844 - 24.5: fully shown.
    CGFloat tabBarCenterY() {
        const auto frame = tabs->tabBar()->frame();
        return frame.origin.y + frame.size.height / 2;
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UITabBarController> tabs = UITabBarController::make();
    std::shared_ptr<UIViewController> screen = UIViewController::make();
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIScrollView> scrollView = UIScrollView::make();
    std::shared_ptr<CollapsingBarController> controller;
};

TEST_F(CollapsingBarTest, OnlyContentLongerThanTwiceTheNavigationBarCollapses) {
    // The scroll view is 700 high and the navigation bar 44, so the content must exceed 700 + 88.
    // At exactly 788 nothing collapses, at 789 it does. A running refresh forbids it even for
    // content that is long enough.
    scrollView->setContentSize({390, 700 + 88});
    EXPECT_FALSE(controller->canCollapse());
    scrollView->setContentSize({390, 700 + 89});
    EXPECT_TRUE(controller->canCollapse());
    auto refresh = UIRefreshControl::make();
    scrollView->setRefreshControl(refresh);
    refresh->beginRefreshing();
    EXPECT_FALSE(controller->canCollapse());
}

TEST_F(CollapsingBarTest, ScrollingUpHidesTheTabBarAndScrollingDownHoldsTheContentWhileItReturns) {
    ASSERT_TRUE(controller->panGesture()->beginPan({0, -100}));  // records the offset only
    EXPECT_EQ(controller->currentState(), State::open);
    scrollTo(100);
    EXPECT_EQ(controller->currentState(), State::closed);
    // The bar has moved by its whole height, from 819.5 to 868.5, so its top edge is at the
    // window's bottom. The 91 below is the 47-point status bar plus the 44-point navigation bar.
    EXPECT_EQ(tabBarCenterY(), 844 + 24.5);
    EXPECT_EQ(screen->view()->frame().size.height, 844 - 91);

    scrollTo(90);  // back down by 10: the bar comes up 10, the content stays
    EXPECT_EQ(controller->currentState(), State::expanding);
    EXPECT_EQ(tabBarCenterY(), 844 + 24.5 - 10);
    // scrollTo set the offset to 90, so the controller has put it back to 100.
    EXPECT_EQ(scrollView->contentOffset().y, 100);

    // The bar has come back only 10 of its 49 points, yet it opens: the direction decides here,
    // not the nearer position.
    controller->panGesture()->endPan({0, 100});  // slow: finishes the way it went
    EXPECT_EQ(controller->currentState(), State::open);
    EXPECT_EQ(tabBarCenterY(), 844 - 24.5);
}

// A layout whose bars stay keeps the tab bar and the screen's height whatever the content does;
// a header of the screen's own still follows the content.
TEST_F(CollapsingBarTest, ALayoutWhoseBarsStayKeepsTheTabBarWhileTheContentScrolls) {
    NavigationController::setShouldHideBarsOnScroll(false);
    // Made anew so that the controller under test is created with the setting already off.
    controller = CollapsingBarController::make(screen, scrollView);
    auto header = UIView::make(CGRect::make(0, 91, 390, 100));
    screen->view()->addSubview(header);
    controller->setExtensionView(header, true);
    const auto height = screen->view()->frame().size.height;
    ASSERT_TRUE(controller->panGesture()->beginPan({0, -100}));
    scrollTo(100);
    EXPECT_EQ(tabBarCenterY(), 844 - 24.5);
    EXPECT_EQ(screen->view()->frame().size.height, height);
    EXPECT_LT(header->frame().origin.y, 91) << "the header goes up with the content";
    controller->panGesture()->endPan({0, -100});
    scrollTo(0);
    EXPECT_EQ(tabBarCenterY(), 844 - 24.5);
}

TEST_F(CollapsingBarTest, AReleaseFasterThan500PointsPerSecondReopensClosedBars) {
    // The limit is strict: 500 leaves the bars closed and 501 opens them.
    for (const double velocity : {500.0, 501.0}) {
        SCOPED_TRACE(velocity);
        scrollView->setContentOffset({0, 0});
        controller->beginAppearanceTransition(true, false);  // reset: shown at once
        controller->endAppearanceTransition();
        ASSERT_TRUE(controller->panGesture()->beginPan({0, -100}));
        scrollTo(200);
        ASSERT_EQ(controller->currentState(), State::closed);
        controller->panGesture()->endPan({0, velocity});
        EXPECT_EQ(controller->currentState(), velocity > 500 ? State::open : State::closed);
        // Pairs with the appearance above, so that the next round starts with a new one and open
        // bars.
        controller->beginAppearanceTransition(false, false);
        controller->endAppearanceTransition();
    }
}

TEST_F(CollapsingBarTest, AFrameExtensionViewMovesWithinItsTwoPositions) {
    auto extension = UIView::make(CGRect::make(0, 0, 390, 40));
    screen->view()->addSubview(extension);
    controller->setExtensionView(extension, true);
    auto& container = *controller->extensionContainer();
    // -15 lies between the two positions and is taken as it is. -100 and 500 overshoot, and the
    // view then counts as being at the position on that side.
    container.move(-15);
    EXPECT_EQ(extension->frame().origin.y, -15);
    container.move(-100);
    EXPECT_TRUE(container.isContracted());
    container.move(500);
    EXPECT_TRUE(container.isExpanded());
    EXPECT_EQ(CollapsingBarController::barStateFromRawValue("contracting"), State::contracting);
    EXPECT_EQ(CollapsingBarController::barStateFromRawValue("shut"), std::nullopt);
}

using CollapsingBarDeathTest = NavigationDeathTest;

TEST_F(CollapsingBarDeathTest, AScreenOutsideATabbedNavigationStops) {
    // EXPECT_DEATH runs the call in a child process, so the stop does not end the test program,
    // and matches the text as a pattern against the child's error output.
    EXPECT_DEATH(CollapsingBarController::make(UIViewController::make(), UIScrollView::make()),
                 "ViewController must be within a UINavigationController and contain UITabBar");
}

}  // namespace
