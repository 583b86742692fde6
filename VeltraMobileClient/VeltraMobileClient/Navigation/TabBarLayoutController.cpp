/*
 * Shows a list of tabs through a managed UITabBarController and moves those that do not fit into a
 * "more" menu. tabs_ holds every tab, while the managed controller gets only as many as
 * itemLimit() allows, the last of them wearing one shared more item in place of its own. A tap on
 * that item is caught in tabBarControllerShouldSelect() and opens or closes the menu. Choosing a
 * row goes through selectTab(), which swaps the chosen tab into the last place. A layout pass that
 * finds a new item limit arranges the bar again and repeats the selection.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarLayoutController.h"

#include <algorithm>

#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ConstraintHelpers.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/WindowMetrics.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

// The icon font's "more" glyph, for servers that predate named icons.
constexpr const char* legacyMoreIcon = "\xEE\x87\xB8";  // U+E1F8

}  // namespace

std::shared_ptr<TabBarLayoutController> TabBarLayoutController::make(
    std::shared_ptr<UITabBarController> managedTabBarController) {
    return std::make_shared<TabBarLayoutController>(std::move(managedTabBarController));
}

TabBarLayoutController::TabBarLayoutController(
    std::shared_ptr<UITabBarController> managedTabBarController)
    : managedTabBarController_(std::move(managedTabBarController)) {
    veltra::checkOnMainThread();
    VKTPrecondition(managedTabBarController_ != nullptr, "A tab bar controller is required");
}

void TabBarLayoutController::setTabs(std::vector<std::shared_ptr<NavigationController>> tabs) {
    veltra::checkOnMainThread();
    tabs_ = std::move(tabs);
    // Needs the new tabs_, since the placeholder is kept only while it is the sole tab.
    removePlaceholderIfNeeded();
    // The menu's copies are taken before arrangeTabs(), which may clear titles and replace a tab's
    // item.
    updateTabBarItems();
    arrangeTabs();
    updateTabBarInteraction();
    // Comes after arrangeTabs() because the height depends on how many items the bar now has.
    layoutManagedTabBarView();
    selectedIndex_ = 0;
}

void TabBarLayoutController::setPlaceholderController(
    std::shared_ptr<NavigationController> placeholder) {
    veltra::checkOnMainThread();
    // Stored before setTabs(), which would otherwise not recognise the lone tab as the placeholder
    // and would leave the bar open to taps. Null only forgets the placeholder; the tabs stay.
    placeholderController_ = std::move(placeholder);
    if (placeholderController_)
        setTabs({placeholderController_});
}

void TabBarLayoutController::removePlaceholderIfNeeded() {
    if (placeholderController_ && !(tabs_.size() == 1 && tabs_.front() == placeholderController_))
        placeholderController_ = nullptr;
}

void TabBarLayoutController::updateTabBarItems() {
    tabBarItems_.clear();
    for (const auto& tab : tabs_) {
        const auto& own = tab->tabBarItem();
        tabBarItems_.push_back(own ? std::make_shared<UITabBarItem>(own->title(), own->image())
                                   : std::make_shared<UITabBarItem>(std::nullopt, nullptr));
    }
}

void TabBarLayoutController::arrangeTabs() {
    previousMaximumTabBarItems_ = itemLimit();
    // Gives the wearer its own item back before a new one is saved below. Otherwise the more item
    // itself could be saved as a tab's own, and the real one would be lost.
    if (auto wearing = tabWearingMoreItem(); wearing && tabBarItemDisplayedAsMore_)
        tabs_[*wearing]->setTabBarItem(tabBarItemDisplayedAsMore_);
    tabBarItemDisplayedAsMore_ = nullptr;
    if (hidesTabBarTitles_) {
        for (const auto& tab : tabs_) {
            if (const auto& item = tab->tabBarItem())
                item->setTitle(std::nullopt);
        }
    }
    std::vector<std::shared_ptr<UIViewController>> shown(tabs_.begin(), tabs_.end());
    if (hasMoreItem()) {
        // With seven tabs and a limit of five, the bar gets tabs 0 to 4; tabs_ still holds all
        // seven.
        shown.resize(itemLimit());
        auto& moreSlot = tabs_[firstMoreIndex()];
        tabBarItemDisplayedAsMore_ = moreSlot->tabBarItem();
        moreSlot->setTabBarItem(moreTabBarItem());
    }
    managedTabBarController_->setViewControllers(std::move(shown));
}

void TabBarLayoutController::updateTabBarInteraction() {
    const bool onlyPlaceholder =
        tabs_.size() == 1 && placeholderController_ && tabs_.front() == placeholderController_;
    managedTabBarController_->tabBar()->setUserInteractionEnabled(!tabs_.empty() &&
                                                                  !onlyPlaceholder);
}

void TabBarLayoutController::layoutManagedTabBarView() {
    const auto& tabBar = managedTabBarController_->tabBar();
    auto frame = managedTabBarController_->view()->frame();
    frame.size.height = view()->frame().size.height;
    // A bar with fewer than two items is pushed out of sight: in a view 800 points high with a
    // 50-point bar, the managed view becomes 850 high and the bar at its foot lies below the
    // visible area.
    if (tabBar->items().size() < 2)
        frame.size.height += tabBar->frame().size.height;
    managedTabBarController_->view()->setFrame(frame);
}

std::size_t TabBarLayoutController::itemLimit() const {
    veltra::checkOnMainThread();
    return traitCollection().horizontalSizeClass == UIUserInterfaceSizeClass::regular ? 6 : 5;
}

std::size_t TabBarLayoutController::visibleOffset() {
    veltra::checkOnMainThread();
    const auto items = managedTabBarController_->tabBar()->items().size();
    // Counts the places before the more item, from what the bar really shows. Seven tabs with five
    // items give 4, so the menu begins at tab 4; three tabs with three items give 3 and leave the
    // menu no rows.
    if (items > 0 && items < tabs_.size())
        return items - 1;
    return items;
}

const std::shared_ptr<UITabBarItem>& TabBarLayoutController::moreTabBarItem() {
    veltra::checkOnMainThread();
    // Made once and kept, because the wearer is found by comparing pointers. The title and icon
    // are therefore settled at the first call; a server older than 8.3.0 gets the glyph, 8.3.0 and
    // later the named icon.
    if (!moreTabBarItem_) {
        const bool legacyIcons = VKTVeltra::shared()->targetServerVersion() < VKTVersion(8, 3, 0);
        moreTabBarItem_ = tabBarItemWithVeltraIcon(
            hidesTabBarTitles_ ? std::nullopt : std::optional(VKTLocalizedString("More")),
            legacyIcons ? legacyMoreIcon : "pi pi-more-alt");
    }
    return moreTabBarItem_;
}

CGRect TabBarLayoutController::lastSelectedTabBarItemFrame() {
    veltra::checkOnMainThread();
    const auto bar = managedTabBarController_->tabBar()->frame();
    const auto items = managedTabBarController_->tabBar()->items().size();
    // Items are taken as equally wide: in a bar 400 points wide with five items, item 2 starts at
    // 160. An empty bar counts as one item to avoid dividing by zero.
    const CGFloat width = bar.size.width / static_cast<CGFloat>(items == 0 ? 1 : items);
    return CGRect::make(width * static_cast<CGFloat>(lastSelectedTabBarItem_), bar.origin.y, width,
                        bar.size.height);
}

std::optional<std::size_t> TabBarLayoutController::indexOfTab(
    const std::shared_ptr<UIViewController>& controller) const {
    auto found = std::find(tabs_.begin(), tabs_.end(), controller);
    if (found == tabs_.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - tabs_.begin());
}

std::optional<std::size_t> TabBarLayoutController::tabWearingMoreItem() {
    // Without this test, a tab that has no item would match the more item that was never made.
    if (!moreTabBarItem_)
        return std::nullopt;
    for (std::size_t index = 0; index < tabs_.size(); ++index) {
        if (tabs_[index]->tabBarItem() == moreTabBarItem_)
            return index;
    }
    return std::nullopt;
}

void TabBarLayoutController::selectTab(std::size_t index, bool force) {
    veltra::checkOnMainThread();
    // force is for calls after arrangeTabs(), when the index is unchanged but the bar's
    // controllers were replaced.
    if (index == selectedIndex_ && !force)
        return;
    VKTPrecondition(index < tabs_.size(), "Tab index out of range");
    selectedIndex_ = index;
    auto tab = tabs_[index];
    // Only a tab outside the bar needs the swap; one that already wears the more item is in the
    // last place. Say tabs 0 to 4 are shown, tab 4 wears the more item and tab 6 is selected: tab
    // 6's own item is saved, the bar becomes 0, 1, 2, 3, 6, and tab 4 gets its own item back.
    if (hasMoreItem() && index >= firstMoreIndex() && tab->tabBarItem() != moreTabBarItem()) {
        // Looked up before the new tab gets the more item; afterwards two tabs would wear it and
        // the search would return the lower index.
        const auto previousWearer = tabWearingMoreItem();
        auto savedItem = tabBarItemDisplayedAsMore_;
        tabBarItemDisplayedAsMore_ = tab->tabBarItem();
        tab->setTabBarItem(moreTabBarItem());
        auto shown = managedTabBarController_->viewControllers();
        if (!shown.empty())
            shown.pop_back();
        shown.push_back(tab);
        managedTabBarController_->setViewControllers(std::move(shown));
        if (previousWearer && *previousWearer != index)
            tabs_[*previousWearer]->setTabBarItem(savedItem);
        managedTabBarController_->setSelectedViewController(tab);
        return;
    }
    managedTabBarController_->setSelectedViewController(tab);
}

UIStatusBarStyle TabBarLayoutController::preferredStatusBarStyle() {
    veltra::checkOnMainThread();
    if (auto selected = managedTabBarController_->selectedViewController())
        return selected->preferredStatusBarStyle();
    return managedTabBarController_->preferredStatusBarStyle();
}

void TabBarLayoutController::viewDidLoad() {
    UIViewController::viewDidLoad();
    managedTabBarController_->setDelegate(
        std::static_pointer_cast<UITabBarControllerDelegate>(self()));
    auto managedView = managedTabBarController_->view();
    managedView->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    managedView->setFrame(view()->bounds());
    updateTabBarInteraction();
    // The first screen is not in tabs_, so a tap on its item would fail the index precondition in
    // tabBarControllerShouldSelect(). setTabs() decides anew whether the bar takes taps.
    managedTabBarController_->tabBar()->setUserInteractionEnabled(false);
    // UIKit's order for a child controller: add the child, add its view, then tell it that it has
    // moved.
    addChild(managedTabBarController_);
    view()->addSubview(managedView);
    managedTabBarController_->didMove(self());
    managedTabBarController_->setViewControllers(
        {NavigationController::make(PlaceholderViewController::make())});
}

// For example, a window 800 points high with an 83-point bar and a top inset of 47 gives 670.
CGFloat TabBarLayoutController::moreMenuHeight() {
    // The menu hangs from the top of the safe area down to the tab bar.
    return windowHeight() - managedTabBarController_->tabBar()->frame().size.height -
           view()->safeAreaInsets().top;
}

void TabBarLayoutController::viewWillLayoutSubviews() {
    UIViewController::viewWillLayoutSubviews();
    if (moreMenu_ && moreMenuHeightConstraint_) {
        moreMenuHeightConstraint_->setConstant(moreMenuHeight());
        moreMenu_->menuTable()->reloadData();
    }
    layoutManagedTabBarView();
    // The limit changes with the horizontal size class, for example from 5 to 6. arrangeTabs()
    // then puts the first tabs back into the bar, so the selected one may have dropped out and
    // must be selected again by force.
    if (previousMaximumTabBarItems_ != itemLimit()) {
        arrangeTabs();
        // Laid out before any tab was set, there is nothing to select yet.
        if (selectedIndex_ < tabs_.size())
            selectTab(selectedIndex_, true);
    }
}

bool TabBarLayoutController::tabBarControllerShouldSelect(
    UITabBarController&, const std::shared_ptr<UIViewController>& controller) {
    veltra::checkOnMainThread();
    // The more item opens or closes the menu and never counts as a choice of the tab that wears
    // it, hence the refusal.
    if (moreTabBarItem_ && controller->tabBarItem() == moreTabBarItem_) {
        if (moreMenu_)
            closeMoreMenu();
        else
            openMoreMenu();
        return false;
    }
    if (!std::dynamic_pointer_cast<NavigationController>(controller))
        return false;
    const auto index = indexOfTab(controller);
    VKTPrecondition(index.has_value(), "Selected controller have to be TabBarController child!");
    const auto items = managedTabBarController_->tabBar()->items().size();
    // A tab swapped into the last place has a higher index than its item: tab 6 in a bar of five
    // is recorded as item 4.
    lastSelectedTabBarItem_ = items == 0 ? 0 : std::min(*index, items - 1);
    if (*index < visibleOffset() && moreMenu_)
        closeMoreMenu();
    auto delegate = delegate_.lock();
    return !delegate || delegate->controllerShouldSelect(*this, controller);
}

void TabBarLayoutController::openMoreMenu() {
    auto menu = MoreMenuView::make(std::static_pointer_cast<MoreMenuDataSource>(self()),
                                   std::static_pointer_cast<MoreMenuDelegate>(self()));
    moreMenuHeightConstraint_ = fixedDimension(menu->heightAnchor(), moreMenuHeight());
    // Remembered before the more tab is selected below. closeMoreMenu() returns to this tab, and
    // moreMenuRow() uses it to mark the active row.
    moreMenuOriginator_ = selectedIndex_;
    menu->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(menu);
    NSLayoutConstraint::activate({
        menu->leadingAnchor().constraintEqualTo(view()->leadingAnchor()),
        menu->trailingAnchor().constraintEqualTo(view()->trailingAnchor()),
        menu->topAnchor().constraintEqualTo(view()->safeAreaLayoutGuide().topAnchor()),
        moreMenuHeightConstraint_,
    });
    moreMenu_ = menu;
    menu->menuTable()->reloadData();
    // Gives the menu its final frame before the animation starts.
    view()->layoutIfNeeded();
    std::weak_ptr<TabBarLayoutController> weak = self();
    menu->animate(true, [weak] {
        auto controller = weak.lock();
        if (!controller)
            return;
        // Selecting the wearer highlights the more item while the menu is open.
        if (auto wearing = controller->tabWearingMoreItem())
            controller->selectTab(*wearing, false);
    });
}

void TabBarLayoutController::closeMoreMenu() {
    auto menu = moreMenu_;
    if (!menu)
        return;
    // Undoes the selection made on opening, so closing the menu without a choice leaves the user
    // on the earlier tab.
    if (moreMenuOriginator_)
        selectTab(*moreMenuOriginator_, false);
    std::weak_ptr<TabBarLayoutController> weak = self();
    menu->animate(false, [weak, menu] {
        menu->removeFromSuperview();
        auto controller = weak.lock();
        // A second close during the animation makes this run twice, and another menu may be open
        // by the second time. The comparison keeps that one from being forgotten.
        if (controller && controller->moreMenu_ == menu) {
            controller->moreMenu_ = nullptr;
            controller->moreMenuHeightConstraint_ = nullptr;
        }
    });
}

std::size_t TabBarLayoutController::numberOfMoreMenuRows() {
    veltra::checkOnMainThread();
    const auto offset = visibleOffset();
    return tabs_.size() > offset ? tabs_.size() - offset : 0;
}

MoreMenuRow TabBarLayoutController::moreMenuRow(std::size_t row) {
    veltra::checkOnMainThread();
    const auto index = visibleOffset() + row;
    VKTPrecondition(index < tabBarItems_.size(), "More menu row out of range");
    auto item = tabBarItems_[index];
    if (item == moreTabBarItem_ && tabBarItemDisplayedAsMore_)
        item = tabBarItemDisplayedAsMore_;
    // The row is matched with the originator, not with selectedIndex_, which moves to the wearer
    // of the more item while the menu is open.
    return {
        .title = item->title().value_or(""),
        .image = item->image(),
        .isActive = selectedIndex_ != noSelection && selectedIndex_ >= firstMoreIndex() &&
                    moreMenuOriginator_ == index,
    };
}

void TabBarLayoutController::moreMenuDidChooseRow(std::size_t row) {
    veltra::checkOnMainThread();
    // Closing first restores the earlier tab, so a refusal by the delegate leaves the user there.
    // The bar keeps its number of items, so the row still maps to the same tab: with an offset of
    // 4, row 1 is tab 5.
    closeMoreMenu();
    const auto index = visibleOffset() + row;
    if (index >= tabs_.size())
        return;
    if (auto delegate = delegate_.lock();
        delegate && !delegate->controllerShouldSelect(*this, tabs_[index]))
        return;
    selectTab(index, false);
}
