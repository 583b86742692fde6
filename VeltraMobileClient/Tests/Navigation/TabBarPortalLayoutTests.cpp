/*
 * Checks a tab bar layout that a portal page drives: the portal component's configuration supplies
 * the tabs, the plugin's calls change the selection, and presented web components go onto the
 * tabs' stacks. The fixture sets the request and the navigation rule, sizes the view and then
 * configures three items, so its tests begin with three tabs that hold placeholders. The tests
 * play the page's part by calling the plugin and the layout's present and dismiss methods
 * directly. The selected index and the recently selected index are the state that ties these calls
 * together.
 */
#include <gtest/gtest.h>

#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarPortalLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineIndicatorViewController.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"

namespace {

// Built with the portal plugin's class, since the tests speak to the layout through that plugin.
std::shared_ptr<RecordingPageWebView> portalWebView() {
    return RecordingPageWebView::makeAs<RecordingPageWebView>(
        CGRectZero, WKWebViewConfiguration::make(),
        VKTWebView::PluginClasses{VKTWebViewPluginClass::of<PortalLayoutWebViewPlugin>()});
}

// Each component gets a web view of its own, so stacks can be compared by controller identity.
std::shared_ptr<VKTWebViewComponent> component(const std::string& identifier) {
    return VKTWebViewComponent::make(identifier, RecordingPageWebView::make());
}

class TabBarPortalLayoutTest : public VeltraTest {
  protected:
    TabBarPortalLayoutTest() {
        registerClientBundle();
        // Request and rule are set before view() is first called, so that the single portal load
        // the tests count carries both.
        layout->setPortalRequest(std::make_shared<VKTHTTPRequest>(
            VKTHTTPRequest::Method::get, *URL::make("https://server.example/portal"), 60));
        layout->setTabBarNavigationRule("abc");
        layout->view()->setFrame(CGRect::make(0, 0, 390, 844));
        VKTJSValue::Array items;
        for (const auto* id : {"qxOne", "qxTwo", "qxThree"})
            items.push_back(VKTJSValue::Dictionary{{"id", id}, {"title", id}});
        // The items are nested under portal, navigation and items. Their order gives the tab
        // indexes: qxOne is 0, qxTwo is 1 and qxThree is 2.
        layout->portalComponent()->configure(
            {{"portal",
              VKTJSValue::Dictionary{{"navigation", VKTJSValue::Dictionary{{"items", items}}}}}});
    }

    // Returns a copy of the stack as it is now; call it again after each change.
    std::vector<std::shared_ptr<UIViewController>> stackOf(std::size_t tab) {
        return layout->layoutController()->tabs()[tab]->viewControllers();
    }
    void pageSelects(const std::string& id) {
        layout->layoutPlugin()->selectNavigationItem(VKTJSValue::Dictionary{{"id", id}});
    }

    // Declared before layout, whose initializer takes it, and kept so that a test can read the
    // recorded loads.
    std::shared_ptr<RecordingPageWebView> webView = portalWebView();
    std::shared_ptr<TabBarPortalLayout> layout = PortalLayout::make<TabBarPortalLayout>(
        PortalWebViewComponent::makeAs<PortalWebViewComponent>("__portal", webView));
};

TEST_F(TabBarPortalLayoutTest, OneTabPerItemWithItsPlaceholderAndTheRuleInThePortalURL) {
    ASSERT_EQ(layout->layoutController()->tabs().size(), 3u);
    for (std::size_t tab = 0; tab < 3; ++tab)
        EXPECT_TRUE(isPlaceholder(stackOf(tab).front()));
    ASSERT_EQ(webView->loads.size(), 1u);
    // The rule "abc" arrives as the value of the mainNav query parameter.
    EXPECT_EQ(webView->loads[0].url()->absoluteString(),
              "https://server.example/portal?mainNav=abc");
    EXPECT_TRUE(layout->portalComponent()->view()->isHidden());
}

TEST_F(TabBarPortalLayoutTest, TheEmbeddedViewsFollowTheLayoutsSize) {
    // Both were embedded while the layout's view had no size yet.
    const auto portal = layout->portalComponent()->view();
    const auto tabs = layout->layoutController()->view();
    EXPECT_EQ(portal->frame(), CGRect::make(0, 0, 390, 844));
    EXPECT_EQ(tabs->frame(), CGRect::make(0, 0, 390, 844));
    // Swapping the sides, as a rotation does, shows that the views follow later changes too and
    // not just the first size.
    layout->view()->setFrame(CGRect::make(0, 0, 844, 390));
    EXPECT_EQ(portal->frame(), CGRect::make(0, 0, 844, 390));
    EXPECT_EQ(tabs->frame(), CGRect::make(0, 0, 844, 390));
}

TEST_F(TabBarPortalLayoutTest, TheOfflineIndicatorLiesInTheTabBarBehindItsItems) {
    const auto& indicator = layout->offlineIndicatorController();
    ASSERT_NE(indicator, nullptr);
    const auto& managed = layout->layoutController()->managedTabBarController();
    // The indicator is a child of the tab bar controller, but its view sits inside the bar itself.
    // The z position of -1 draws it behind siblings at the default 0.
    EXPECT_EQ(indicator->parentViewController(), managed);
    EXPECT_EQ(indicator->view()->superview(), managed->tabBar());
    EXPECT_EQ(indicator->view()->layer().zPosition, -1);
    EXPECT_EQ(OfflineIndicatorViewController::inTabBarController(*managed), indicator);
    // Every stack keeps its bars together with the indicator.
    for (const auto& tab : layout->layoutController()->tabs())
        EXPECT_EQ(tab->extensionView(), indicator->view());
}

TEST_F(TabBarPortalLayoutTest, ALayoutMadeWithoutMakeIsWiredWhenItsViewLoads) {
    auto pageView = portalWebView();
    // A constructor has no shared pointer to its own object yet, so the delegates cannot be set
    // there. They stay null until the view loads.
    auto plain = std::make_shared<TabBarPortalLayout>(
        PortalWebViewComponent::makeAs<PortalWebViewComponent>("__portal", pageView));
    plain->setPortalRequest(std::make_shared<VKTHTTPRequest>(
        VKTHTTPRequest::Method::get, *URL::make("https://server.example/portal"), 60));
    EXPECT_EQ(plain->layoutPlugin()->delegate(), nullptr);
    plain->loadViewIfNeeded();
    EXPECT_EQ(plain->layoutPlugin()->delegate(), plain);
    EXPECT_EQ(plain->portalComponent()->portalDelegate(), plain);
    ASSERT_EQ(pageView->loads.size(), 1u);
}

TEST_F(TabBarPortalLayoutTest, ThePageSwitchesTabsAndGoesBackToTheOneBefore) {
    layout->layoutPlugin()->selectLastVisitedNavigationItem();  // none yet: nothing
    EXPECT_EQ(layout->layoutController()->selectedIndex(), 0u);
    pageSelects("qxOne");  // already selected: nothing, not even the recent index
    EXPECT_EQ(layout->recentlySelectedIndex(), std::nullopt);
    // Leaving tab 0 for tab 2 stores 0 as the recent index.
    pageSelects("qxThree");
    EXPECT_EQ(layout->layoutController()->selectedIndex(), 2u);
    EXPECT_EQ(layout->recentlySelectedIndex(), 0u);
    layout->layoutPlugin()->selectLastVisitedNavigationItem();
    EXPECT_EQ(layout->layoutController()->selectedIndex(), 0u);
    // Going back leaves the recent index at 0 and does not store 2, so the way back is not itself
    // a visit to return from.
    EXPECT_EQ(layout->recentlySelectedIndex(), 0u);
}

TEST_F(TabBarPortalLayoutTest, ComponentsGoIntoTheirItemsTabOrOntoTheSelectedOne) {
    auto& owner = *layout->portalComponent();
    auto second = component("qxTwo");
    // The identifier matches an item, so the component replaces the placeholder of tab 1 while tab
    // 0 stays selected.
    EXPECT_TRUE(layout->webViewComponentPresent(owner, second, false));
    EXPECT_EQ(stackOf(1), (std::vector<std::shared_ptr<UIViewController>>{second}));
    EXPECT_EQ(layout->layoutController()->selectedIndex(), 0u);  // not selected

    auto other = component("qxElsewhere");
    auto deeper = component("qxDeeper");
    // No item has these identifiers, so both components land on the selected tab, one above the
    // other.
    EXPECT_TRUE(layout->webViewComponentPresent(owner, other, false));
    EXPECT_TRUE(layout->webViewComponentPresent(owner, deeper, false));
    EXPECT_EQ(stackOf(0), (std::vector<std::shared_ptr<UIViewController>>{other, deeper}));
    // Counts the components on the selected stack; a lone placeholder counts as 0, as the closing
    // test shows.
    EXPECT_EQ(layout->pluginCurrentNavigationItemStackSize(*layout->layoutPlugin()), 2);
    EXPECT_TRUE(layout->webViewComponentPresent(owner, other, false));  // pops back to it
    EXPECT_EQ(stackOf(0), (std::vector<std::shared_ptr<UIViewController>>{other}));

    // With true as the last argument the layout declines and reports so by returning false.
    EXPECT_FALSE(layout->webViewComponentPresent(owner, component("qxModal"), true));
}

// Closing the top of a deeper stack pops it; closing a tab's root pops it too, to the tab's
// placeholder (a stack never pops down to nothing), and the page returns to the tab it came from.
TEST_F(TabBarPortalLayoutTest, ClosingAComponentPopsItAndAnEmptiedTabGoesBack) {
    auto& owner = *layout->portalComponent();
    // Moves from tab 0 to tab 1 and so stores 0, the tab to which closing the root returns below.
    pageSelects("qxTwo");
    auto root = component("qxTwoRoot");
    auto top = component("qxTwoTop");
    // "qxTwoRoot" is no item's id, so it goes onto the selected tab, here tab 1.
    EXPECT_TRUE(layout->webViewComponentPresent(owner, root, false));
    EXPECT_TRUE(layout->webViewComponentPresent(owner, top, false));
    ASSERT_EQ(stackOf(1), (std::vector<std::shared_ptr<UIViewController>>{root, top}));

    layout->webViewComponentDismiss(owner, top);
    EXPECT_EQ(stackOf(1), (std::vector<std::shared_ptr<UIViewController>>{root}));
    // One component is left on the stack, so the selection stays where it is.
    EXPECT_EQ(layout->layoutController()->selectedIndex(), 1u);

    layout->webViewComponentDismiss(owner, root);
    ASSERT_EQ(stackOf(1).size(), 1u);
    EXPECT_TRUE(isPlaceholder(stackOf(1).front()));
    EXPECT_EQ(layout->pluginCurrentNavigationItemStackSize(*layout->layoutPlugin()), 0);
    EXPECT_EQ(layout->layoutController()->selectedIndex(), 0u);
}

}  // namespace
