/*
 * Maps the engine's navigation items to tabs by position: configureNavigation makes one stack per
 * item in item order, so an item's index is also its tab's index. The stack operations find their
 * tab by item id and change its screens. Selection takes two steps: a tap goes to the engine
 * through controllerShouldSelect, and selectItem later moves the bar. The bar controller exists
 * from construction, but its delegate, view and placeholder are set up in viewDidLoad.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

// Built on the first call, so it does not depend on the order of static initialisation. It holds
// an empty function until a maker is set, hence the test in makeTab.
std::function<std::shared_ptr<TransitionHandler>()>& transitionHandlerMaker() {
    static NoDestructor<std::function<std::shared_ptr<TransitionHandler>()>> maker;
    return *maker;
}

}  // namespace

TabBarOrvaneLayout::TabBarOrvaneLayout()
    : layoutController_(TabBarLayoutController::make(UITabBarController::make())) {}

void TabBarOrvaneLayout::setShouldHideBarsOnScroll(bool hides) {
    veltra::checkOnMainThread();
    shouldHideBarsOnScroll_ = hides;
    NavigationController::setShouldHideBarsOnScroll(hides);
}

void TabBarOrvaneLayout::setTransitionHandlerMaker(
    std::function<std::shared_ptr<TransitionHandler>()> maker) {
    transitionHandlerMaker() = std::move(maker);
}

void TabBarOrvaneLayout::viewDidLoad() {
    // Not possible in the constructor: shared_from_this needs a shared_ptr that already owns the
    // layout. The controller keeps its delegate weakly, so this link makes no ownership cycle.
    layoutController_->setDelegate(std::static_pointer_cast<TabBarLayoutControllerDelegate>(
        std::static_pointer_cast<TabBarOrvaneLayout>(shared_from_this())));
    auto childView = layoutController_->view();
    childView->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    childView->setFrame(view()->bounds());
    // The style is read just here, so setItemStyle has to come before the view loads to take
    // effect.
    layoutController_->setHidesTabBarTitles(itemStyle_ == ItemStyle::iconsOnly);
    addChild(layoutController_);
    view()->addSubview(childView);
    layoutController_->didMove(std::static_pointer_cast<UIViewController>(shared_from_this()));
    layoutController_->setPlaceholderController(
        NavigationController::make(PlaceholderViewController::make()));
    OrvaneLayout::viewDidLoad();
}

std::shared_ptr<VKTAlertOperation> TabBarOrvaneLayout::createAlertOperation(
    std::optional<std::string> title, std::optional<std::string> message,
    UIAlertController::Style preferredStyle) {
    veltra::checkOnMainThread();
    auto operation =
        OrvaneLayout::createAlertOperation(std::move(title), std::move(message), preferredStyle);
    // Without a popover there is nothing to anchor. The rectangle is taken now, so a later tap
    // does not move the anchor of an operation already made.
    if (auto popover = operation->popoverPresentationController())
        popover->setSourceRect(layoutController_->lastSelectedTabBarItemFrame());
    return operation;
}

UIStatusBarStyle TabBarOrvaneLayout::preferredStatusBarStyle() {
    veltra::checkOnMainThread();
    return layoutController_->preferredStatusBarStyle();
}

// A create-case item labelled "New" keeps "New"; with an empty label it shows the localized
// "Create". Other kinds without a label get an empty title.
std::string TabBarOrvaneLayout::displayTitle(const OrvaneNavigationItem& item) {
    const auto& label = orvane::label(item);
    if (!label.empty())
        return label;
    if (std::holds_alternative<OrvaneNavigationItemCreateCase>(item))
        return VKTLocalizedString("Create");
    if (std::holds_alternative<OrvaneNavigationItemLogOff>(item))
        return VKTLocalizedString("Log off");
    return label;
}

std::shared_ptr<NavigationController> TabBarOrvaneLayout::makeTab(
    const OrvaneNavigationItem& item) const {
    auto tab = NavigationController::make(PlaceholderViewController::make());
    // The maker runs once for each tab, and a null handler is left out of the list.
    if (const auto& maker = transitionHandlerMaker()) {
        if (auto handler = maker())
            tab->transitionHandlers().push_back(std::move(handler));
    }
    tab->setTabBarItem(tabBarItemWithVeltraIcon(displayTitle(item), orvane::icon(item)));
    return tab;
}

// Replaces all stacks at once: screens in the old tabs are not carried over, even for items that
// stay.
void TabBarOrvaneLayout::configureNavigation(const std::vector<OrvaneNavigationItem>& items) {
    veltra::checkOnMainThread();
    std::vector<std::shared_ptr<NavigationController>> tabs;
    for (const auto& item : items)
        tabs.push_back(makeTab(item));
    layoutController_->setTabs(std::move(tabs));
}

std::shared_ptr<NavigationController> TabBarOrvaneLayout::tabOf(
    const OrvaneNavigationItemId& id) const {
    const auto index = indexOfItem(id);
    const auto& tabs = layoutController_->tabs();
    // Items and tabs can differ in number, as while the placeholder is the one tab: index 2
    // against one tab gives nullptr, and the stack operations then do nothing.
    if (!index || *index >= tabs.size())
        return nullptr;
    return tabs[*index];
}

void TabBarOrvaneLayout::add(const std::shared_ptr<UIViewController>& controller,
                             const OrvaneNavigationItemId& id) {
    veltra::checkOnMainThread();
    // A controller with a parent is already in some container, so adding it a second time changes
    // nothing.
    if (!controller || controller->parentViewController())
        return;
    auto tab = tabOf(id);
    if (!tab)
        return;
    const auto& stack = tab->viewControllers();
    // all_of is true for an empty range; the first test sends an empty stack to the push below
    // instead.
    const bool onlyPlaceholders =
        !stack.empty() && std::all_of(stack.begin(), stack.end(), isPlaceholder);
    if (onlyPlaceholders) {
        // The first real screen replaces the placeholder, so going back cannot lead to it.
        tab->setViewControllers({controller}, false);
        return;
    }
    DrawerViewController::shared()->closeUnlessShowingForm();
    pushOrPop(*tab, controller);
}

void TabBarOrvaneLayout::remove(const std::shared_ptr<UIViewController>& controller,
                                const OrvaneNavigationItemId& id) {
    veltra::checkOnMainThread();
    auto tab = tabOf(id);
    if (!tab)
        return;
    // Without the first test, an empty stack and a null controller would compare as equal.
    if (tab->topViewController() && tab->topViewController() == controller) {
        DrawerViewController::shared()->close();
        tab->popViewController(true);
        return;
    }
    VKTLogWarning("Removing controller that is not topmost in the hierarchy is not supported!");
}

void TabBarOrvaneLayout::replace(const std::shared_ptr<UIViewController>& old,
                                 const std::shared_ptr<UIViewController>& replacement,
                                 const OrvaneNavigationItemId& id) {
    veltra::checkOnMainThread();
    auto tab = tabOf(id);
    if (!tab)
        return;
    if (tab->topViewController() && tab->topViewController() == old) {
        // A copy, changed and then handed back whole. back() is valid because a top controller
        // exists.
        auto stack = tab->viewControllers();
        stack.back() = replacement;
        tab->setViewControllers(std::move(stack), false);
        return;
    }
    VKTLogWarning("Replacing controller that is not topmost in the hierarchy is not supported!");
}

void TabBarOrvaneLayout::selectItem(const OrvaneNavigationItemId& id) {
    veltra::checkOnMainThread();
    OrvaneLayout::selectItem(id);
    if (const auto index = indexOfItem(id); index && *index < layoutController_->tabs().size())
        layoutController_->selectTab(*index, false);
}

bool TabBarOrvaneLayout::controllerShouldSelect(TabBarLayoutController& controller,
                                                const std::shared_ptr<UIViewController>& tab) {
    veltra::checkOnMainThread();
    const auto& tabs = controller.tabs();
    auto found = std::find(tabs.begin(), tabs.end(), tab);
    if (found == tabs.end())
        return false;
    const auto index = static_cast<std::size_t>(found - tabs.begin());
    if (index >= navigationItems().size())
        return false;
    // A dispatched action leaves the decision to the engine, so the bar is told not to switch;
    // selectItem does it later. If nothing was dispatched, the bar switches by itself.
    return !dispatchItemSelectAction(navigationItems()[index]);
}

void TabBarOrvaneLayout::refresh() {
    veltra::checkOnMainThread();
    for (const auto& tab : layoutController_->tabs()) {
        // Covers screens deeper in a stack and in unselected tabs too, not just the visible one.
        for (const auto& screen : tab->viewControllers()) {
            if (auto refreshable = std::dynamic_pointer_cast<RefreshableLayout>(screen))
                refreshable->refresh();
        }
    }
}
