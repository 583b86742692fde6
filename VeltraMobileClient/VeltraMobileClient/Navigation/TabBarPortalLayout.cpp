/*
 * Turns the portal page's navigation items into tabs and keeps bar and page in step. A
 * configuration update builds one stack per item in item order, so an index means the same in both
 * lists. Taps go to the page as events, and plug-in callbacks bring its choice back; web
 * components are presented into the stacks and dismissed from them. recentlySelectedIndex_ links
 * these paths: a switch asked for by the page records the tab it leaves, and emptying a tab can
 * lead back there. The bar controller is made in viewDidLoad, so most methods need the view
 * loaded.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarPortalLayout.h"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalNavigation.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineIndicatorViewController.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"

namespace {

constexpr const char* noPreviousTabWarning =
    "Requested to select previously selected stack but none available. Returning.";

}  // namespace

// The indicator's view is passed in at creation, so a tab made before viewDidLoad has created the
// indicator gets none.
std::shared_ptr<NavigationController> TabBarPortalLayout::makeTab() const {
    auto tab = NavigationController::make(
        PlaceholderViewController::make(),
        offlineIndicatorController_ ? offlineIndicatorController_->view() : nullptr);
    if (isHeaderIntiallyHidden())
        tab->setNavigationBarHidden(true, false);
    return tab;
}

void TabBarPortalLayout::viewDidLoad() {
    PortalLayout::viewDidLoad();
    layoutController_ = TabBarLayoutController::make(UITabBarController::make());
    layoutController_->setDelegate(std::static_pointer_cast<TabBarLayoutControllerDelegate>(
        std::static_pointer_cast<TabBarPortalLayout>(shared_from_this())));
    layoutController_->setHidesTabBarTitles(itemStyle_ == ItemStyle::iconsOnly);
    auto childView = layoutController_->view();
    childView->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    childView->setFrame(view()->bounds());
    addChild(layoutController_);
    view()->addSubview(childView);
    layoutController_->didMove(std::static_pointer_cast<UIViewController>(shared_from_this()));
    const auto configuration = currentPortalClientConfiguration();
    // Has to exist before makeTab below, which hands its view to the placeholder tab. Without a
    // client configuration, offline support counts as off.
    offlineIndicatorController_ = OfflineIndicatorViewController::make(
        configuration && configuration->offlineEnabled, VKDClientStore::shared(),
        OfflineIndicatorView::make(), VKTNetworkMonitor::shared(),
        NotificationCenter::defaultCenter(), VKTSkinManager::shared(),
        VKTNetworkMonitor::Constants::offlineGracePeriod);
    layoutController_->setPlaceholderController(makeTab());
    const auto& tabs = layoutController_->managedTabBarController();
    // The indicator's view lives in the tab bar, so its parent is the managed bar controller
    // rather than this layout.
    tabs->addChild(offlineIndicatorController_);
    tabs->tabBar()->addSubview(offlineIndicatorController_->view());
    offlineIndicatorController_->didMove(tabs);
    // Layers start at 0, so -1 draws the indicator behind the bar's other content although it was
    // added last.
    offlineIndicatorController_->view()->layer().zPosition = -1;
}

UIStatusBarStyle TabBarPortalLayout::preferredStatusBarStyle() {
    veltra::checkOnMainThread();
    // The style can be asked for before viewDidLoad has made the bar controller; the base class
    // answers until then.
    return layoutController_ ? layoutController_->preferredStatusBarStyle()
                             : PortalLayout::preferredStatusBarStyle();
}

std::vector<URLQueryItem> TabBarPortalLayout::portalRequestQueryItems() {
    veltra::checkOnMainThread();
    if (tabBarNavigationRule_.empty())
        return {};
    return {{"mainNav", tabBarNavigationRule_}};
}

void TabBarPortalLayout::portalWebViewComponentDidUpdatePortalConfiguration(
    PortalWebViewComponent& component, const VKTJSValue::Dictionary& configuration) {
    veltra::checkOnMainThread();
    // The base class goes first, so that navigation() is read after it has handled the new
    // configuration.
    PortalLayout::portalWebViewComponentDidUpdatePortalConfiguration(component, configuration);
    const auto& items = navigation().items;
    VKTLogInfo(*this, [&] {
        return fmt::format("Reading main navigation configuration with {} items.", items.size());
    });
    std::vector<std::shared_ptr<NavigationController>> tabs;
    for (const auto& item : items) {
        auto tab = makeTab();
        tab->setTabBarItem(tabBarItemWithVeltraIcon(item.title, item.icon));
        tabs.push_back(std::move(tab));
    }
    // The stacks start afresh: each new tab holds just a placeholder, and index 0 becomes
    // selected.
    layoutController_->setTabs(std::move(tabs));
}

void TabBarPortalLayout::portalWebViewComponentDidFinishLoading(PortalWebViewComponent& component,
                                                                const ErrorPtr& error) {
    veltra::checkOnMainThread();
    PortalLayout::portalWebViewComponentDidFinishLoading(component, error);
    if (error)
        return;
    auto plugin = VKTRequireNotNull(layoutPlugin(), "The portal's layout plug-in");
    // Sent after a successful load only, one event per item, in tab order.
    for (const auto& item : navigation().items)
        plugin->dispatchEvent(
            VKTJSCustomEvent("navigationitemload", VKTJSValue(item.dictionary())));
}

std::optional<std::size_t> TabBarPortalLayout::indexOfTab(
    const std::shared_ptr<UIViewController>& tab) const {
    const auto& tabs = layoutController_->tabs();
    auto found = std::find(tabs.begin(), tabs.end(), tab);
    if (found == tabs.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - tabs.begin());
}

bool TabBarPortalLayout::controllerShouldSelect(TabBarLayoutController&,
                                                const std::shared_ptr<UIViewController>& tab) {
    veltra::checkOnMainThread();
    const auto index = indexOfTab(tab);
    if (!index)
        return false;
    const auto& items = navigation().items;
    VKTPrecondition(*index < items.size(), "A tab without navigation item");
    auto plugin = VKTRequireNotNull(layoutPlugin(), "The portal's layout plug-in");
    // With a listener the page decides: it gets the event, the tap is refused, and the bar moves
    // once the page answers through pluginDidSelectNavigationItem. Without one the bar switches at
    // once.
    const bool pageListens = plugin->eventListenerCount("navigationitemselect") > 0;
    if (pageListens)
        plugin->dispatchEvent(
            VKTJSCustomEvent("navigationitemselect", VKTJSValue(items[*index].dictionary())));
    return !pageListens;
}

void TabBarPortalLayout::pluginDidSelectNavigationItem(PortalLayoutWebViewPlugin&,
                                                       const PortalNavigationItem& item) {
    veltra::checkOnMainThread();
    const auto& items = navigation().items;
    auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end())
        return;
    const auto index = static_cast<std::size_t>(found - items.begin());
    // Choosing the current tab again must not overwrite the remembered index, or going back would
    // lead to the tab already shown.
    if (index == layoutController_->selectedIndex() || index >= layoutController_->tabs().size())
        return;
    // Stored before selectTab changes the selection: with tab 0 selected and item 2 chosen, 0 is
    // remembered and tab 2 shown.
    recentlySelectedIndex_ = layoutController_->selectedIndex();
    layoutController_->selectTab(index, false);
}

void TabBarPortalLayout::pluginDidSelectLastVisitedNavigationItem(PortalLayoutWebViewPlugin&) {
    veltra::checkOnMainThread();
    if (!recentlySelectedIndex_) {
        VKTLogWarning(*this, noPreviousTabWarning);
        return;
    }
    layoutController_->selectTab(*recentlySelectedIndex_, false);
}

std::int64_t TabBarPortalLayout::pluginCurrentNavigationItemStackSize(PortalLayoutWebViewPlugin&) {
    veltra::checkOnMainThread();
    const auto& tabs = layoutController_->tabs();
    const auto selected = layoutController_->selectedIndex();
    // noSelection is the largest size_t, so this test also covers the time before any selection.
    if (selected >= tabs.size())
        return 0;
    const auto& stack = tabs[selected]->viewControllers();
    // Placeholders do not count: a fresh tab gives 0, one with two real screens 2.
    return std::count_if(stack.begin(), stack.end(),
                         [](const auto& screen) { return !isPlaceholder(screen); });
}

bool TabBarPortalLayout::webViewComponentPresent(VKTWebViewComponent&,
                                                 const std::shared_ptr<VKTViewComponent>& presented,
                                                 bool modally) {
    veltra::checkOnMainThread();
    if (modally)
        return false;
    auto holder =
        std::dynamic_pointer_cast<NavigationController>(presented->navigationController());
    // A component already in a tab is not pushed again: its tab is selected and the screens above
    // it are dropped. A holder that is not one of the tabs, such as a modally presented stack,
    // yields no index and falls through.
    if (auto index = holder ? indexOfTab(holder) : std::nullopt) {
        layoutController_->selectTab(*index, false);
        holder->popToViewController(presented, false);
        return true;
    }
    const auto& items = navigation().items;
    for (std::size_t index = 0; index < items.size(); ++index) {
        // A component whose id matches an item goes to that item's tab, which show() fills without
        // selecting it.
        if (items[index].id == presented->identifier())
            return show(presented, index);
    }
    const auto& tabs = layoutController_->tabs();
    if (layoutController_->selectedIndex() < tabs.size())
        pushOrPop(*tabs[layoutController_->selectedIndex()], presented);
    return true;
}

// Puts the component at the bottom of the tab's stack, as the item's own page, and keeps screens
// opened earlier above it. With A shown on a stack of components B, C the result is A, B, C.
bool TabBarPortalLayout::show(const std::shared_ptr<VKTViewComponent>& component,
                              std::size_t tabIndex) {
    veltra::checkOnMainThread();
    const auto& tabs = layoutController_->tabs();
    if (tabIndex >= tabs.size())
        return false;
    const auto& stack = tabs[tabIndex]->viewControllers();
    std::vector<std::shared_ptr<UIViewController>> kept{component};
    const bool allComponents = std::all_of(stack.begin(), stack.end(), [](const auto& screen) {
        return std::dynamic_pointer_cast<VKTViewComponent>(screen) != nullptr;
    });
    // One screen that is not a component is enough to drop the whole old stack, leaving the new
    // component alone.
    if (!isEmptyStack(stack) && allComponents)
        kept.insert(kept.end(), stack.begin(), stack.end());
    tabs[tabIndex]->setViewControllers(std::move(kept), false);
    return true;
}

void TabBarPortalLayout::webViewComponentDismiss(
    VKTWebViewComponent&, const std::shared_ptr<VKTViewComponent>& dismissed) {
    veltra::checkOnMainThread();
    // Presented itself, or (as a window the page opened modally) inside a presented navigation.
    auto presenting = dismissed->presentingViewController();
    if (!presenting && dismissed->navigationController())
        presenting = dismissed->navigationController()->presentingViewController();
    // A modal screen is closed by its presenter, and no tab's stack or selection changes.
    if (presenting) {
        presenting->dismiss(true);
        return;
    }
    auto holder =
        std::dynamic_pointer_cast<NavigationController>(dismissed->navigationController());
    if (!holder)
        return;
    holder->popViewController(true);
    const auto& stack = holder->viewControllers();
    // Checked after the pop, when only placeholders may be left. An empty stack passes too, since
    // all_of is true for it.
    if (std::all_of(stack.begin(), stack.end(), isPlaceholder))
        returnToRecentlySelectedTab(indexOfTab(holder));
}

void TabBarPortalLayout::returnToRecentlySelectedTab(std::optional<std::size_t> from) {
    veltra::checkOnMainThread();
    if (!recentlySelectedIndex_) {
        VKTLogWarning(*this, noPreviousTabWarning);
        return;
    }
    // Going back makes no sense when the emptied tab is itself the remembered one. With 1
    // remembered, 2 selected and tab 1 emptied, the bar stays on 2 and 2 is remembered; with 0
    // remembered and tab 2 emptied, tab 0 is selected. An empty "from" differs from any remembered
    // index, so it also switches.
    if (from != recentlySelectedIndex_)
        layoutController_->selectTab(*recentlySelectedIndex_, false);
    else
        recentlySelectedIndex_ = layoutController_->selectedIndex();
}
