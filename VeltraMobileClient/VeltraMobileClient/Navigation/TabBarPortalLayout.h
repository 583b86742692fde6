#pragma once
// The web portal layout whose page stays hidden and drives a native tab bar: every navigation
// item of the page becomes a tab (a placeholder until the page opens the item's screen), the
// components the page opens are placed into the tabs, a tapped tab is offered to the page first,
// and the page hears every item after each successful load. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarLayoutController.h"

class OfflineIndicatorViewController;

class TabBarPortalLayout : public PortalLayout, public TabBarLayoutControllerDelegate {
  public:
    enum class ItemStyle { defaultStyle, iconsOnly };

    using PortalLayout::PortalLayout;
    std::string description() const override { return "TabBarPortalLayout"; }

    const std::shared_ptr<TabBarLayoutController>& layoutController() const {
        return layoutController_;
    }
    void setItemStyle(ItemStyle style) { itemStyle_ = style; }
    bool shouldHideBarsOnScroll() const { return shouldHideBarsOnScroll_; }
    void setShouldHideBarsOnScroll(bool hides) { shouldHideBarsOnScroll_ = hides; }
    const std::string& tabBarNavigationRule() const { return tabBarNavigationRule_; }
    void setTabBarNavigationRule(std::string rule) { tabBarNavigationRule_ = std::move(rule); }
    std::optional<std::size_t> recentlySelectedIndex() const { return recentlySelectedIndex_; }
    // Lies in the tab bar, behind its items; made when the view loads.
    const std::shared_ptr<OfflineIndicatorViewController>& offlineIndicatorController() const {
        return offlineIndicatorController_;
    }

    std::vector<URLQueryItem> portalRequestQueryItems() override;
    void pluginDidSelectNavigationItem(PortalLayoutWebViewPlugin& plugin,
                                       const PortalNavigationItem& item) override;
    void pluginDidSelectLastVisitedNavigationItem(PortalLayoutWebViewPlugin& plugin) override;
    std::int64_t pluginCurrentNavigationItemStackSize(PortalLayoutWebViewPlugin& plugin) override;
    void portalWebViewComponentDidUpdatePortalConfiguration(
        PortalWebViewComponent& component, const VKTJSValue::Dictionary& configuration) override;
    void portalWebViewComponentDidFinishLoading(PortalWebViewComponent& component,
                                                const ErrorPtr& error) override;
    bool webViewComponentPresent(VKTWebViewComponent& component,
                                 const std::shared_ptr<VKTViewComponent>& presented,
                                 bool modally) override;
    void webViewComponentDismiss(VKTWebViewComponent& component,
                                 const std::shared_ptr<VKTViewComponent>& dismissed) override;
    bool controllerShouldSelect(TabBarLayoutController& controller,
                                const std::shared_ptr<UIViewController>& tab) override;
    UIStatusBarStyle preferredStatusBarStyle() override;

    // Makes the component the root of a tab, keeping the components already above it; false
    // for an index that is no tab.
    bool show(const std::shared_ptr<VKTViewComponent>& component, std::size_t tabIndex);
    virtual void returnToRecentlySelectedTab(std::optional<std::size_t> from);

  protected:
    void viewDidLoad() override;

  private:
    std::shared_ptr<NavigationController> makeTab() const;
    std::optional<std::size_t> indexOfTab(const std::shared_ptr<UIViewController>& tab) const;

    std::shared_ptr<TabBarLayoutController> layoutController_;
    std::shared_ptr<OfflineIndicatorViewController> offlineIndicatorController_;
    ItemStyle itemStyle_ = ItemStyle::defaultStyle;
    bool shouldHideBarsOnScroll_ = false;
    std::string tabBarNavigationRule_;
    std::optional<std::size_t> recentlySelectedIndex_;
};
