/*
 * Checks three small parts that navigation rests on: the registry that makes an application layout
 * for a layout type, the names a configuration uses for those types, and the placeholder screen
 * that stands in for an empty stack. The registry and the placeholder's theme style belong to
 * their classes and not to an instance, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <thread>

#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ApplicationLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"

namespace {

// Two empty types, so that a cast tells which registration a lookup used.
class FirstLayout : public ApplicationLayout {};
class SecondLayout : public ApplicationLayout {};

class LayoutRegistryTest : public VeltraTest {
  protected:
    // Registering null removes an entry. Without this, a layout left by one test would break
    // another that expects an empty registry.
    ~LayoutRegistryTest() override {
        for (auto type : {VKALayoutType::legacy, VKALayoutType::tabBar, VKALayoutType::orvane})
            ApplicationLayout::registerLayout(nullptr, type);
    }
};

TEST_F(LayoutRegistryTest, RegistrationReplacesRemovesAndEveryLookupMakesANewInstance) {
    EXPECT_EQ(ApplicationLayout::layout(VKALayoutType::tabBar), nullptr);

    ApplicationLayout::registerLayout<FirstLayout>(VKALayoutType::tabBar);
    ApplicationLayout::registerLayout<SecondLayout>(VKALayoutType::tabBar);
    auto first = ApplicationLayout::layout(VKALayoutType::tabBar);
    auto second = ApplicationLayout::layout(VKALayoutType::tabBar);
    // The second registration has replaced the first, and the two lookups have returned separate
    // objects of its type.
    EXPECT_NE(std::dynamic_pointer_cast<SecondLayout>(first), nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(ApplicationLayout::layout(VKALayoutType::legacy), nullptr);

    ApplicationLayout::registerLayout(nullptr, VKALayoutType::tabBar);
    EXPECT_EQ(ApplicationLayout::layout(VKALayoutType::tabBar), nullptr);
    // This instance was made before its type was unregistered and stays usable, because its owner
    // is the pointer held here.
    first->dispose();  // the base has nothing to stop
}

TEST(LayoutTypeTest, NamesOfTheConfiguration) {
    EXPECT_EQ(layoutTypeNamed("legacy"), VKALayoutType::legacy);
    EXPECT_EQ(layoutTypeNamed("tabBar"), VKALayoutType::tabBar);
    EXPECT_EQ(layoutTypeNamed("orvane"), VKALayoutType::orvane);
    // Names are matched by exact case, and an unknown one gives no type instead of a default.
    EXPECT_EQ(layoutTypeNamed("tabbar"), std::nullopt);
}

using LayoutRegistryDeathTest = NavigationDeathTest;

// Lookup and registration both stop the process when called off the main thread. EXPECT_DEATH runs
// them in a child process, so the test program survives and its registry gains nothing.
TEST_F(LayoutRegistryDeathTest, RegistryStopsOffTheMainThread) {
    EXPECT_DEATH(std::thread([] { (void)ApplicationLayout::layout(VKALayoutType::orvane); }).join(),
                 "Precondition failed: API called from a background thread: file "
                 ".*ApplicationLayout\\.cpp, line [0-9]+\\.");
    EXPECT_DEATH(std::thread([] {
                     ApplicationLayout::registerLayout<FirstLayout>(VKALayoutType::legacy);
                 }).join(),
                 "Precondition failed: API called from a background thread: file "
                 ".*ApplicationLayout\\.cpp, line [0-9]+\\.");
}

class PlaceholderTest : public VeltraTest {};

TEST_F(PlaceholderTest, SpinsWhileVisibleAndUsesTheDefaultStatusBarWithoutThemeOrSkin) {
    auto placeholder = PlaceholderViewController::make();
    placeholder->loadViewIfNeeded();
    // Loading the view is not enough to start the spinner; it follows the appearance transitions
    // below.
    EXPECT_FALSE(placeholder->activityIndicator()->isAnimating());
    placeholder->beginAppearanceTransition(true, false);
    placeholder->endAppearanceTransition();
    EXPECT_TRUE(placeholder->activityIndicator()->isAnimating());
    placeholder->beginAppearanceTransition(false, false);
    placeholder->endAppearanceTransition();
    EXPECT_FALSE(placeholder->activityIndicator()->isAnimating());
    EXPECT_EQ(placeholder->preferredStatusBarStyle(), UIStatusBarStyle::defaultStyle);

    // The style is shared by the class and read on each request, so a placeholder made earlier
    // follows it too. Setting it to nothing afterwards restores the default for later tests.
    PlaceholderViewController::setThemeStatusBarStyle(UIStatusBarStyle::lightContent);
    EXPECT_EQ(placeholder->preferredStatusBarStyle(), UIStatusBarStyle::lightContent);
    PlaceholderViewController::setThemeStatusBarStyle(std::nullopt);
}

// Only the first screen decides. A placeholder at the bottom makes the stack empty even with a
// real screen above it, while one higher up does not.
TEST_F(PlaceholderTest, AStackWhoseFirstScreenIsAPlaceholderCountsAsEmpty) {
    EXPECT_TRUE(isEmptyStack({}));
    EXPECT_TRUE(isEmptyStack({PlaceholderViewController::make(), UIViewController::make()}));
    EXPECT_FALSE(isEmptyStack({UIViewController::make(), PlaceholderViewController::make()}));
}

}  // namespace
