// Views stacked above the tab bar by their tags, laid out again when one is shown or hidden, and
// taking touches outside the bar's bounds.

#include <gtest/gtest.h>

#include "Platform/UIKit/UITabBar.h"
#include "VeltraMobileSDK/Sources/ViewComponents/TabBarComponents.h"

namespace {

std::shared_ptr<UIView> tagged(int tag, CGRect frame) {
    auto view = UIView::make(frame);
    view->setTag(tag);
    return view;
}

TEST(TabBarComponents, TaggedViewsStackAboveTheBarAndTakeTouches) {
    auto bar = std::make_shared<UITabBar>(CGRect::make(0, 431, 320, 49));
    auto fab = tagged(1100, CGRect::make(250, 0, 56, 56));
    auto indicator = tagged(1000, CGRect::make(0, 0, 320, 20));
    auto above = tagged(1101, CGRect::make(0, 0, 10, 10));
    auto below = tagged(999, CGRect::make(0, 0, 10, 10));
    for (const auto& view : {fab, indicator, above, below})
        bar->addSubview(view);

    auto& stacked = TabBarComponents::shared();
    EXPECT_EQ(stacked.tabBar(), bar);
    EXPECT_EQ(stacked.views(), (std::vector{indicator, fab}));
    EXPECT_EQ(indicator->frame(), CGRect::make(0, -20, 320, 20));
    EXPECT_EQ(fab->frame(), CGRect::make(250, -76, 56, 56));
    EXPECT_EQ(above->frame().origin.y, 0);
    EXPECT_EQ(below->frame().origin.y, 0);

    // Touches above the bar reach the stacked views, and only them.
    EXPECT_EQ(bar->hitTest({100, -10}), indicator);
    EXPECT_EQ(bar->hitTest({260, -60}), fab);
    EXPECT_FALSE(bar->hitTest({100, -60}));
    EXPECT_EQ(bar->hitTest({100, 30}), bar);

    indicator->setHidden(true);
    EXPECT_EQ(fab->frame().origin.y, -56);
    EXPECT_FALSE(bar->hitTest({100, -10}));
    indicator->setHidden(false);
    EXPECT_EQ(fab->frame().origin.y, -76);

    // Added again, a view keeps one place.
    bar->addSubview(indicator);
    EXPECT_EQ(stacked.views(), (std::vector{indicator, fab}));

    // A tagged view of another bar moves the stack there; the first bar keeps to its bounds.
    auto other = std::make_shared<UITabBar>(CGRect::make(0, 0, 320, 49));
    auto second = tagged(1000, CGRect::make(0, 0, 320, 30));
    other->addSubview(second);
    EXPECT_EQ(stacked.tabBar(), other);
    EXPECT_EQ(stacked.views(), (std::vector{second}));
    EXPECT_FALSE(bar->hitTest({260, -60}));
    EXPECT_EQ(other->hitTest({10, -10}), second);
}

TEST(TabBarComponents, TheTabBarOfAControllerStacksToo) {
    auto controller = UITabBarController::make();
    auto fab = tagged(1100, CGRect::make(0, 0, 56, 56));
    controller->tabBar()->addSubview(fab);
    EXPECT_EQ(TabBarComponents::shared().tabBar(), controller->tabBar());
    EXPECT_EQ(fab->frame().origin.y, -56);
}

}  // namespace
