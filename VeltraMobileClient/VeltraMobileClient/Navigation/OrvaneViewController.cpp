/*
 * Puts a screen's actions on the shared floating button and on its own navigation bar.
 * updatePrimaryAction turns an action into a stored configuration; showing and hiding then copy it
 * into the one shared FABItem or clear it there, so the appearance callbacks decide whose button
 * is visible. updateAdditionalActions rebuilds the right bar buttons, and handleAction later maps
 * a tapped button back to its action by position, so the action lists and the bar must change
 * together. The error view callbacks take the floating button and the search bar away and put them
 * back.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneViewController.h"

#include <algorithm>

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITabBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/MobileHeaderTint.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ScrollableContentViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"

namespace {

// One style for all these screens, in a function-local static created on first use. Empty means
// that the theme made no choice.
std::optional<UIStatusBarStyle>& themeStyle() {
    static std::optional<UIStatusBarStyle> style;
    return style;
}

// Compares pointers, not contents, so two buttons that look alike keep separate positions. A
// button that is not in the list gives nullopt.
template <class T>
std::optional<std::size_t> positionOf(const std::vector<std::shared_ptr<T>>& items,
                                      const std::shared_ptr<UIBarButtonItem>& item) {
    auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - items.begin());
}

}  // namespace

ActionsBarButtonItem::ActionsBarButtonItem(std::vector<Action> actions)
    : operationQueue_(VKTOperationQueue::make()), actions_(std::move(actions)) {}

// Use this rather than the constructor: the tap callback needs a weak reference to an item that a
// shared_ptr already owns, which does not exist while the constructor runs. A strong reference
// would let the item keep itself alive through its own callback.
std::shared_ptr<ActionsBarButtonItem> ActionsBarButtonItem::make(std::vector<Action> actions) {
    veltra::checkOnMainThread();
    auto item = std::make_shared<ActionsBarButtonItem>(std::move(actions));
    item->setImage(imageWithVeltraIcon("pi pi-more", {25, 25}, UIColor::blackColor()));
    item->setStyle(Style::plain);
    std::weak_ptr<ActionsBarButtonItem> weak = item;
    item->setTarget(weak, showMenuSelector, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock())
            self->showMenu(self);
    });
    return item;
}

void ActionsBarButtonItem::showMenu(const std::shared_ptr<UIBarButtonItem>& sender) {
    veltra::checkOnMainThread();
    if (!sender)
        return;
    auto alert = VKTAlertOperation::make(VKTLocalizedString("Actions"), std::nullopt,
                                         UIAlertController::Style::actionSheet);
    // Handlers are copied into the sheet, so a choice still works if this button has been replaced
    // meanwhile. An action without a handler is listed but runs nothing.
    for (const auto& action : actions_)
        alert->addAction(action.title, UIAlertAction::Style::defaultStyle,
                         [handler = action.handler](auto&&...) {
                             if (handler)
                                 handler();
                         });
    alert->addAction(VKTLocalizedString("Cancel"), UIAlertAction::Style::cancel);
    // UIKit needs an anchor for an action sheet shown as a popover, as on iPad.
    if (auto popover = alert->popoverPresentationController())
        popover->setBarButtonItem(sender);
    operationQueue_->addOperation(alert);
}

OrvaneViewController::OrvaneViewController() : operationQueue_(VKTOperationQueue::make()) {}

void OrvaneViewController::setThemeStatusBarStyle(std::optional<UIStatusBarStyle> style) {
    veltra::checkOnMainThread();
    themeStyle() = style;
}

UIStatusBarStyle OrvaneViewController::preferredStatusBarStyle() {
    veltra::checkOnMainThread();
    if (themeStyle())
        return *themeStyle();
    return statusBarStyleForMobileHeader();
}

void OrvaneViewController::loadView() {
    setView(std::make_shared<RootView>());
}

void OrvaneViewController::viewDidLoad() {
    VKTViewController::viewDidLoad();
    auto item = navigationItem();
    item->setHidesBackButton(true);
    item->setLargeTitleDisplayMode(UINavigationItem::LargeTitleDisplayMode::never);
    std::weak_ptr<OrvaneViewController> weak =
        std::static_pointer_cast<OrvaneViewController>(shared_from_this());
    // A covered screen ignores the change, because the button belongs to the presented one; it
    // reads the enabled state afresh when it appears again.
    fabIsEnabledObservation_ = FABItem::shared().observeEnabled([weak] {
        auto self = weak.lock();
        if (!self || !self->isPresented())
            return;
        if (FABItem::shared().isEnabled())
            self->showFloatingActionButton();
        else
            self->hideFloatingActionButton();
    });
}

void OrvaneViewController::viewDidAppear(bool animated) {
    // Set before showFloatingActionButton, which returns early without it. Nothing here resets it
    // on disappearing, so it means that the screen has appeared at least once.
    isReadyToControlFAB_ = true;
    VKTViewController::viewDidAppear(animated);
    showFloatingActionButton();
}

// UIKit sends this to the outgoing screen before the incoming one gets viewDidAppear, so the
// shared button is cleared first and then filled by the new screen.
void OrvaneViewController::viewWillDisappear(bool animated) {
    VKTViewController::viewWillDisappear(animated);
    hideFloatingActionButton();
}

void OrvaneViewController::showFloatingActionButton() {
    veltra::checkOnMainThread();
    // Only a direct child of a NavigationController that has already appeared may touch the
    // button; a screen embedded in another one would otherwise overwrite its host's.
    if (!std::dynamic_pointer_cast<NavigationController>(parentViewController()) ||
        !isReadyToControlFAB_)
        return;
    auto& fab = FABItem::shared();
    if (!fab.isEnabled())
        return;
    // An error view among the direct subviews keeps the button away, so an action update that
    // arrives meanwhile cannot bring it back over the error.
    for (const auto& subview : view()->subviews())
        if (std::dynamic_pointer_cast<VKTErrorView>(subview))
            return;
    auto tabs = tabBarController();
    auto tabBar = tabs ? tabs->tabBar() : nullptr;
    if (!tabBar)
        return;
    // The single button view moves between tab bars, and is attached again only when it sits in
    // another one or in none.
    if (fab.view()->superview() != tabBar)
        fab.view()->attach(tabBar, FABItem::isCenteredByConfiguration());
    // An empty configuration is passed on too, which clears whatever another screen left. The
    // inset below follows suit: the button's side when there is a button, 0 when there is none.
    fab.update(fabConfiguration_);
    fab.setConfiguration(fabConfiguration_);
    if (auto* scrollable = dynamic_cast<ScrollableContentViewController*>(this))
        scrollable->setBottomInset(fabConfiguration_ ? FABView::viewSide : 0);
}

// Has the same guard as showing, so an embedded screen cannot clear its host's button.
// fabConfiguration_ is kept, which lets showFloatingActionButton restore the button later.
void OrvaneViewController::hideFloatingActionButton() {
    veltra::checkOnMainThread();
    if (!std::dynamic_pointer_cast<NavigationController>(parentViewController()) ||
        !isReadyToControlFAB_)
        return;
    FABItem::shared().update(std::nullopt);
    FABItem::shared().setConfiguration(std::nullopt);
    if (auto* scrollable = dynamic_cast<ScrollableContentViewController*>(this))
        scrollable->setBottomInset(0);
}

void OrvaneViewController::updatePrimaryAction(ActionPtr action) {
    veltra::checkOnMainThread();
    primaryAction_ = action;
    if (action && action->veltraIcon) {
        // A template, so that it takes the button's icon tint.
        auto icon = imageWithVeltraIcon(*action->veltraIcon, CGSize{fabIconSide, fabIconSide},
                                        UIColor::blackColor())
                        ->withRenderingMode(UIImageRenderingMode::alwaysTemplate);
        // Weak, because this configuration goes to the shared FABItem, which must not keep a
        // closed screen alive.
        std::weak_ptr<FABEventHandling> handler =
            std::static_pointer_cast<OrvaneViewController>(shared_from_this());
        fabConfiguration_ =
            FABConfiguration{std::nullopt, std::nullopt, std::move(icon), std::nullopt, handler};
    } else {
        fabConfiguration_ = std::nullopt;
    }
    // The button is the visible screen's: a covered one shows its own when it appears again.
    if (!isPresented())
        return;
    if (fabConfiguration_)
        showFloatingActionButton();
    else
        hideFloatingActionButton();
}

// Rebuilds both lists and the bar from scratch; entries must not be null, since each is
// dereferenced. For example, A and C without icons and B and D with icons give the bar [menu(A,
// C), B, D].
void OrvaneViewController::updateAdditionalActions(std::vector<ActionPtr> actions) {
    veltra::checkOnMainThread();
    // Copied before the loop below, which moves the pointers out of `actions`.
    additionalActions_ = actions;
    additionalMenuActions_.clear();
    additionalRegularActions_.clear();
    for (auto& action : actions) {
        if (action->veltraIcon && !action->veltraIcon->empty())
            additionalRegularActions_.push_back(std::move(action));
        else
            additionalMenuActions_.push_back(std::move(action));
    }
    std::weak_ptr<void> target = shared_from_this();
    std::vector<std::shared_ptr<UIBarButtonItem>> buttons;
    if (!additionalMenuActions_.empty()) {
        std::vector<ActionsBarButtonItem::Action> entries;
        for (const auto& action : additionalMenuActions_)
            entries.push_back({action->title, action->handler});
        menuButton_ = ActionsBarButtonItem::make(std::move(entries));
        buttons.push_back(menuButton_);
    } else {
        menuButton_ = nullptr;
    }
    for (const auto& action : additionalRegularActions_) {
        buttons.push_back(barButtonItemWithVeltraIcon(
            action->veltraIcon, UIBarButtonItem::Style::plain, target, handleActionSelector));
        setHandleActionTarget(*buttons.back());
    }
    navigationItem()->setRightBarButtonItems(std::move(buttons));
}

void OrvaneViewController::setHandleActionTarget(UIBarButtonItem& button) {
    veltra::checkOnMainThread();
    auto self = std::static_pointer_cast<OrvaneViewController>(shared_from_this());
    std::weak_ptr<OrvaneViewController> weakSelf = self;
    // The callback gets a plain reference while handleAction takes a shared pointer, so the owning
    // pointer is looked up by address in both bars. A button that is in neither does nothing.
    button.setTarget(self, handleActionSelector, [weakSelf](UIBarButtonItem& sender) {
        auto screen = weakSelf.lock();
        if (!screen)
            return;
        auto item = screen->navigationItem();
        for (const auto* items : {&item->leftBarButtonItems(), &item->rightBarButtonItems()})
            for (const auto& button : *items)
                if (button.get() == &sender)
                    return screen->handleAction(button);
    });
}

void OrvaneViewController::handleAction(const std::shared_ptr<UIBarButtonItem>& sender) {
    veltra::checkOnMainThread();
    if (!sender)
        return;
    auto item = navigationItem();
    // A copy of the pointer, so the action outlives its own handler even if that handler replaces
    // the screen's lists.
    ActionPtr action;
    // Left buttons pair with secondaryActions_ by index; the bounds check covers a bar with more
    // buttons than actions.
    if (auto left = positionOf(item->leftBarButtonItems(), sender)) {
        if (*left < secondaryActions_.size())
            action = secondaryActions_[*left];
    } else if (auto right = positionOf(item->rightBarButtonItems(), sender)) {
        const bool hasMenu = menuButton_ && !item->rightBarButtonItems().empty() &&
                             item->rightBarButtonItems().front() == menuButton_;
        // The menu button is never an icon action: it has none behind it.
        if (!(hasMenu && *right == 0)) {
            // The menu button shifts the icons by one: in [menu, B, D] a tap on D has position 2
            // and runs additionalRegularActions_[1]. The test above also keeps 0 - 1 from wrapping
            // round in the unsigned index.
            const auto index = hasMenu ? *right - 1 : *right;
            if (index < additionalRegularActions_.size())
                action = additionalRegularActions_[index];
        }
    }
    if (action && action->handler)
        action->handler();
}

// The action is read at tap time, so setPrimaryAction changes what a tap runs without changing the
// icon shown.
void OrvaneViewController::fabItemDidSelect(const std::optional<VKTJSValue>&) {
    veltra::checkOnMainThread();
    if (!primaryAction_) {
        VKTLogWarning("FAB event emitted but no action to dispatch! Returning.");
        return;
    }
    if (primaryAction_->handler)
        primaryAction_->handler();
}

void OrvaneViewController::willPresent(VKTErrorView&) {
    veltra::checkOnMainThread();
    if (isPresented())
        hideFloatingActionButton();
    // The search controller is set aside even on a covered screen, so its search bar is already
    // gone when that screen comes back with the error view still up.
    auto item = navigationItem();
    hiddenSearchController_ = item->searchController();
    item->setSearchController(nullptr);
}

// The error view must have left the subviews by now, since showFloatingActionButton returns while
// it finds one there. A covered screen gets only its search bar back here; its button returns in
// viewDidAppear.
void OrvaneViewController::didDismiss(VKTErrorView&) {
    veltra::checkOnMainThread();
    if (isPresented())
        showFloatingActionButton();
    navigationItem()->setSearchController(std::exchange(hiddenSearchController_, nullptr));
}
