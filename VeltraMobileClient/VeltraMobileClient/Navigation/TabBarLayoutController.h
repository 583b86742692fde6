#pragma once
// The native tab bar of both tab layouts. It shows its tabs (navigation stacks) in a platform tab
// bar controller that it manages as its only child, and adds what the client needs: at most five
// items (six in regular width), the last slot becoming "More" with a menu of the remaining tabs;
// a placeholder tab until the tabs arrive; every tap offered to its delegate first; selection by
// index for its owners. Main thread only.

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/UITabBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/MoreMenuView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"

class TabBarLayoutController;

class TabBarLayoutControllerDelegate {
  public:
    virtual ~TabBarLayoutControllerDelegate() = default;
    // Whether the tab bar may switch to the tab the user tapped.
    virtual bool controllerShouldSelect(TabBarLayoutController& controller,
                                        const std::shared_ptr<UIViewController>& tab) = 0;
};

class TabBarLayoutController : public UIViewController,
                               public UITabBarControllerDelegate,
                               public MoreMenuDataSource,
                               public MoreMenuDelegate {
  public:
    static constexpr std::size_t noSelection = std::numeric_limits<std::size_t>::max();

    static std::shared_ptr<TabBarLayoutController> make(
        std::shared_ptr<UITabBarController> managedTabBarController);
    // Use make(); public for make_shared.
    explicit TabBarLayoutController(std::shared_ptr<UITabBarController> managedTabBarController);

    const std::vector<std::shared_ptr<NavigationController>>& tabs() const { return tabs_; }
    // Rebuilds the bar, drops the placeholder when it is not the only tab, selects index 0.
    void setTabs(std::vector<std::shared_ptr<NavigationController>> tabs);
    const std::vector<std::shared_ptr<UITabBarItem>>& tabBarItems() const { return tabBarItems_; }
    bool hidesTabBarTitles() const { return hidesTabBarTitles_; }
    void setHidesTabBarTitles(bool hides) { hidesTabBarTitles_ = hides; }
    std::shared_ptr<TabBarLayoutControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TabBarLayoutControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<NavigationController>& placeholderController() const {
        return placeholderController_;
    }
    // A placeholder becomes the one and only tab.
    void setPlaceholderController(std::shared_ptr<NavigationController> placeholder);
    // The selected tab as this controller knows it; noSelection before any.
    std::size_t selectedIndex() const { return selectedIndex_; }
    const std::shared_ptr<UITabBarController>& managedTabBarController() const {
        return managedTabBarController_;
    }
    const std::shared_ptr<MoreMenuView>& moreMenu() const { return moreMenu_; }
    std::optional<std::size_t> moreMenuOriginator() const { return moreMenuOriginator_; }
    const std::shared_ptr<NSLayoutConstraint>& moreMenuHeightConstraint() const {
        return moreMenuHeightConstraint_;
    }
    std::size_t lastSelectedTabBarItem() const { return lastSelectedTabBarItem_; }

    // The "More" item, made on first use.
    virtual const std::shared_ptr<UITabBarItem>& moreTabBarItem();
    // The bar slot of the last tapped tab, where action sheets are anchored.
    virtual CGRect lastSelectedTabBarItemFrame();
    // Stops on an index outside the tabs.
    virtual void selectTab(std::size_t index, bool force);

    // 5 items, 6 in regular width.
    std::size_t itemLimit() const;
    bool hasMoreItem() const { return tabs_.size() > itemLimit(); }
    std::size_t firstMoreIndex() const { return itemLimit() - 1; }
    // The tab shown by the More menu's first row.
    std::size_t visibleOffset();

    UIStatusBarStyle preferredStatusBarStyle() override;

    bool tabBarControllerShouldSelect(UITabBarController& tabBarController,
                                      const std::shared_ptr<UIViewController>& controller) override;
    std::size_t numberOfMoreMenuRows() override;
    MoreMenuRow moreMenuRow(std::size_t row) override;
    void moreMenuDidChooseRow(std::size_t row) override;
    std::shared_ptr<UITabBarController> moreMenuTabBarController() override {
        return managedTabBarController_;
    }

  protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    virtual void layoutManagedTabBarView();
    virtual void updateTabBarItems();
    virtual void arrangeTabs();
    virtual void updateTabBarInteraction();
    virtual void removePlaceholderIfNeeded();

  private:
    void openMoreMenu();
    void closeMoreMenu();
    CGFloat moreMenuHeight();
    std::optional<std::size_t> indexOfTab(
        const std::shared_ptr<UIViewController>& controller) const;
    // The first tab that wears the More item.
    std::optional<std::size_t> tabWearingMoreItem();
    std::shared_ptr<TabBarLayoutController> self() {
        return std::static_pointer_cast<TabBarLayoutController>(shared_from_this());
    }

    std::vector<std::shared_ptr<NavigationController>> tabs_;
    std::vector<std::shared_ptr<UITabBarItem>> tabBarItems_;
    bool hidesTabBarTitles_ = false;
    std::weak_ptr<TabBarLayoutControllerDelegate> delegate_;
    std::shared_ptr<NavigationController> placeholderController_;
    std::size_t selectedIndex_ = noSelection;
    std::shared_ptr<MoreMenuView> moreMenu_;
    std::optional<std::size_t> moreMenuOriginator_;
    std::shared_ptr<NSLayoutConstraint> moreMenuHeightConstraint_;
    std::optional<std::size_t> previousMaximumTabBarItems_;
    std::shared_ptr<UITabBarItem> moreTabBarItem_;
    std::shared_ptr<UITabBarItem> tabBarItemDisplayedAsMore_;
    std::shared_ptr<UITabBarController> managedTabBarController_;
    std::size_t lastSelectedTabBarItem_ = 0;
};
