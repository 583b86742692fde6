#pragma once
// The native layout with one tab per engine navigation item, each a navigation stack that starts
// with a placeholder screen. Screens arrive through the stack operations; a tapped tab is offered
// to the engine, which switches it by selecting the item. Main thread only.

#include <functional>
#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarLayoutController.h"

// A screen or layout whose content can be fetched again.
class RefreshableLayout {
  public:
    virtual ~RefreshableLayout() = default;
    virtual void refresh() = 0;
};

class TabBarOrvaneLayout : public OrvaneLayout,
                           public TabBarLayoutControllerDelegate,
                           public RefreshableLayout {
  public:
    enum class ItemStyle { defaultStyle, iconsOnly };

    TabBarOrvaneLayout();

    const std::shared_ptr<TabBarLayoutController>& layoutController() const {
        return layoutController_;
    }
    ItemStyle itemStyle() const { return itemStyle_; }
    void setItemStyle(ItemStyle style) { itemStyle_ = style; }
    bool shouldHideBarsOnScroll() const { return shouldHideBarsOnScroll_; }
    // Also the default of every navigation controller made afterwards.
    void setShouldHideBarsOnScroll(bool hides);
    // Each tab gets one; made by the case screens' library, none until it registers.
    static void setTransitionHandlerMaker(
        std::function<std::shared_ptr<TransitionHandler>()> maker);

    void configureNavigation(const std::vector<OrvaneNavigationItem>& items) override;
    void add(const std::shared_ptr<UIViewController>& controller,
             const OrvaneNavigationItemId& id) override;
    void remove(const std::shared_ptr<UIViewController>& controller,
                const OrvaneNavigationItemId& id) override;
    virtual void replace(const std::shared_ptr<UIViewController>& old,
                         const std::shared_ptr<UIViewController>& replacement,
                         const OrvaneNavigationItemId& id);
    void selectItem(const OrvaneNavigationItemId& id) override;

    bool controllerShouldSelect(TabBarLayoutController& controller,
                                const std::shared_ptr<UIViewController>& tab) override;
    void refresh() override;
    UIStatusBarStyle preferredStatusBarStyle() override;
    // An action sheet on a wide screen points at the tab the user touched last.
    std::shared_ptr<VKTAlertOperation> createAlertOperation(
        std::optional<std::string> title, std::optional<std::string> message,
        UIAlertController::Style preferredStyle) override;

    // The tab title of an item: its label, else "Create" or "Log off" for those kinds.
    static std::string displayTitle(const OrvaneNavigationItem& item);

  protected:
    void viewDidLoad() override;

  private:
    std::shared_ptr<NavigationController> makeTab(const OrvaneNavigationItem& item) const;
    std::shared_ptr<NavigationController> tabOf(const OrvaneNavigationItemId& id) const;

    std::shared_ptr<TabBarLayoutController> layoutController_;
    ItemStyle itemStyle_ = ItemStyle::defaultStyle;
    bool shouldHideBarsOnScroll_ = false;
};
