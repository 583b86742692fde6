/*
 * Turns store, network and portal notifications into state changes of one indicator view. Event
 * handlers pick a target state and call changeState, which hops to the main queue; performChange
 * then settles the delay, applyState checks whether the state may still appear, and showIndicator
 * or hideIndicator swaps constraints and animates. One timer slot, delayTimer_, serves both the
 * wait before a state and the hiding after a success, so a newer request can replace whatever is
 * pending. Nothing is shown until a portal configuration has arrived, and the view must have been
 * placed under a tab-bar controller for the constraints to exist.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineIndicatorViewController.h"

#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITabBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

constexpr const char* logTag = "OfflineIndicatorViewController";

// A constraint that was not created yet counts as inactive, so showing or hiding before
// setUpConstraints does not dereference null.
bool isActive(const std::shared_ptr<NSLayoutConstraint>& constraint) {
    return constraint && constraint->isActive();
}

// Null entries are skipped, because the constraints stay empty until the controller has moved to a
// tab-bar parent. The list is processed in order.
void setActive(std::initializer_list<std::shared_ptr<NSLayoutConstraint>> constraints,
               bool active) {
    for (const auto& constraint : constraints)
        if (constraint)
            constraint->setActive(active);
}

// Appends the descendants of the given views, but not those views themselves, so the caller adds
// the first level. For A containing B containing C, a call with A appends B and then C. The target
// must be a different vector from the one being walked, as inserting can invalidate its iterators.
void collectSubviews(const std::vector<std::shared_ptr<UIView>>& views,
                     std::vector<std::shared_ptr<UIView>>& into) {
    for (const auto& view : views) {
        into.insert(into.end(), view->subviews().begin(), view->subviews().end());
        collectSubviews(view->subviews(), into);
    }
}

}  // namespace

// Holds the controller weakly, so that the monitor can be told to forget it at release.
class OfflineIndicatorViewController::NetworkListener final
    : public VKTNetworkStatusChangeListener {
  public:
    explicit NetworkListener(std::weak_ptr<OfflineIndicatorViewController> owner)
        : owner_(std::move(owner)) {}
    void networkStatusChanged(VKTNetworkStatusChangeEvent event) override {
        if (auto owner = owner_.lock())
            owner->networkStatusChanged(event);
    }

  private:
    std::weak_ptr<OfflineIndicatorViewController> owner_;
};

std::shared_ptr<OfflineIndicatorViewController> OfflineIndicatorViewController::make(
    bool offlineEnabled, std::shared_ptr<VKDClientStore> clientStore,
    std::shared_ptr<OfflineIndicatorView> indicatorView,
    std::shared_ptr<VKTNetworkMonitor> networkMonitor,
    std::shared_ptr<NotificationCenter> notificationCenter,
    std::shared_ptr<VKTSkinManager> skinManager, std::int64_t offlineGracePeriod) {
    auto controller = std::make_shared<OfflineIndicatorViewController>(
        Token{}, std::move(clientStore), std::move(indicatorView), std::move(networkMonitor),
        std::move(notificationCenter), std::move(skinManager), offlineGracePeriod);
    // shared_from_this needs an owning shared_ptr, which does not exist yet inside the
    // constructor, so the listener is created here. It is kept in a field because the same object
    // has to be handed to the monitor for both adding and removing.
    controller->networkListener_ = std::make_shared<NetworkListener>(
        std::static_pointer_cast<OfflineIndicatorViewController>(controller->shared_from_this()));
    // When this is skipped, indicatorConfiguration_ stays empty unless
    // didUpdatePortalConfiguration is called directly, and performChange rejects requests without
    // it.
    if (offlineEnabled)
        controller->observePortalConfiguration();
    return controller;
}

OfflineIndicatorViewController::OfflineIndicatorViewController(
    Token, std::shared_ptr<VKDClientStore> clientStore,
    std::shared_ptr<OfflineIndicatorView> indicatorView,
    std::shared_ptr<VKTNetworkMonitor> networkMonitor,
    std::shared_ptr<NotificationCenter> notificationCenter,
    std::shared_ptr<VKTSkinManager> skinManager, std::int64_t offlineGracePeriod)
    : clientStore_(std::move(clientStore)),
      indicatorView_(std::move(indicatorView)),
      networkMonitor_(std::move(networkMonitor)),
      notificationCenter_(std::move(notificationCenter)),
      offlineGracePeriod_(offlineGracePeriod),
      skinManager_(std::move(skinManager)) {}

// The listener is checked for null because it is assigned after construction. Cancelling the timer
// drops a pending change; its work also holds the controller weakly and would do nothing for the
// controller after this point.
OfflineIndicatorViewController::~OfflineIndicatorViewController() {
    portalObservation_.invalidate();
    statusObservation_.invalidate();
    progressObservation_.invalidate();
    if (networkMonitor_ && networkListener_)
        networkMonitor_->remove(networkListener_);
    if (delayTimer_)
        delayTimer_->cancel();
}

// The callback captures a weak pointer because the controller owns the observation; a strong
// capture could keep the controller alive through its own subscription. The weak pointer has the
// base type UIResponder, hence the downcast after locking.
void OfflineIndicatorViewController::observePortalConfiguration() {
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    portalObservation_ = notificationCenter_->addObserver(
        portalConfigurationNotification, nullptr, [weakSelf](const Notification& notification) {
            if (auto self =
                    std::static_pointer_cast<OfflineIndicatorViewController>(weakSelf.lock()))
                self->didUpdatePortalConfiguration(notification);
        });
}

void OfflineIndicatorViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto root = view();
    root->setTag(viewTag);
    // The view is positioned by the constraints of setUpConstraints; constraints derived from its
    // autoresizing mask would compete with them.
    root->setTranslatesAutoresizingMaskIntoConstraints(false);
    ::addSubview(*root, indicatorView_, std::nullopt, std::nullopt,
                 {Constraint::equal(NSLayoutAttribute::width),
                  Constraint::equal(NSLayoutAttribute::height)});
}

void OfflineIndicatorViewController::didMove(const std::shared_ptr<UIViewController>& parent) {
    UIViewController::didMove(parent);
    // The cast also yields null for a null parent, so removal from a parent sets up nothing.
    if (auto tabBarController = std::dynamic_pointer_cast<UITabBarController>(parent))
        setUpConstraints(*tabBarController);
}

// Starts in the hidden layout: zero height with the top edge on the tab bar's top. The constraints
// for the visible layout are created but left inactive for showIndicator. The view and the tab bar
// must already share an ancestor view, since UIKit cannot activate constraints between unrelated
// hierarchies.
void OfflineIndicatorViewController::setUpConstraints(UITabBarController& tabBarController) {
    auto root = view();
    const auto& tabBar = tabBarController.tabBar();
    constraints_.heightWhenHidden =
        root->heightAnchor().constraintEqualTo({nullptr, NSLayoutAttribute::height, "constant"}, 0);
    constraints_.heightWhenHidden->setActive(true);
    // Keeps the top of the bar at least 30 points above the bottom of the safe area. With the safe
    // area ending at 818 the top is at 788 or higher, even if the tab bar's top lies at 852; the
    // bar then stretches to 64 points, which is why its visible height is a minimum and not a
    // fixed value.
    constraints_.visibleAboveHomeBar = root->topAnchor().constraintLessThanOrEqualTo(
        tabBarController.view()->safeAreaLayoutGuide().bottomAnchor(),
        -OfflineIndicatorView::height);
    constraints_.heightWhenVisible = root->heightAnchor().constraintGreaterThanOrEqualTo(
        {nullptr, NSLayoutAttribute::height, "constant"}, OfflineIndicatorView::height);
    constraints_.hidden = root->topAnchor().constraintEqualTo(tabBar->topAnchor());
    constraints_.hidden->setPriority(UILayoutPriorityRequired);
    constraints_.hidden->setActive(true);
    constraints_.visible = root->bottomAnchor().constraintEqualTo(tabBar->topAnchor());
    constraints_.visible->setPriority(UILayoutPriorityRequired);
    root->widthAnchor().constraintEqualTo(tabBar->widthAnchor())->setActive(true);
}

void OfflineIndicatorViewController::didUpdatePortalConfiguration(
    const Notification& notification) {
    indicatorConfiguration_ =
        OfflineIndicatorConfiguration::fromPortalMetadata(notification.userInfo);
    // Earlier subscriptions are dropped first, so a repeated configuration does not register
    // twice, and one that disables the indicator leaves it without status, progress or network
    // events.
    stopFollowing();
    if (!indicatorConfiguration_->enabled)
        return;
    networkMonitor_->add(networkListener_);
    // Replays the last known status, as a synchronisation may have begun before the observers
    // below exist. The configuration is already stored at this point, which performChange
    // requires.
    if (auto status = clientStore_->lastSyncStatus())
        clientStoreDidUpdateStatus(*status);
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    auto self = [weakSelf] {
        return std::static_pointer_cast<OfflineIndicatorViewController>(weakSelf.lock());
    };
    // A notification that carries no status is ignored. Both observers lock the controller for the
    // duration of the call.
    statusObservation_ = addVKDObserver<VKDClientStoreDidUpdateStatusNotification>(
        [self](const VKDClientStoreDidUpdateStatusNotification& notification) {
            if (auto controller = self(); controller && notification.status())
                controller->clientStoreDidUpdateStatus(*notification.status());
        },
        *notificationCenter_);
    progressObservation_ = addVKDObserver<VKDClientStoreDidUpdateProgressNotification>(
        [self](const VKDClientStoreDidUpdateProgressNotification& notification) {
            if (auto controller = self())
                controller->clientStoreDidUpdateProgress(notification.progress());
        },
        *notificationCenter_);
    indicatorView_->setDelegate(
        std::static_pointer_cast<OfflineIndicatorViewController>(shared_from_this()));
}

void OfflineIndicatorViewController::stopFollowing() {
    networkMonitor_->remove(networkListener_);
    statusObservation_.invalidate();
    progressObservation_.invalidate();
}

void OfflineIndicatorViewController::clientStoreDidUpdateStatus(
    const VKDClientStoreStatus& status) {
    VKTLogDebug(logTag, [&] {
        return "ClientStore status update: " + std::string(description(status.event()));
    });
    // Read when the status arrives, while the canShow conditions below are evaluated later, when
    // the change is applied.
    const auto networkEvent = networkMonitor_->lastEvent();
    switch (status.event()) {
        case VKDClientStoreEvent::started:
            return changeState(OfflineIndicatorState::syncing, {}, true);
        case VKDClientStoreEvent::stopped:
            if (networkEvent == VKTNetworkStatusChangeEvent::offline)
                return changeState(OfflineIndicatorState::offline, {}, true);
            // Hides the bar if it still announces a running synchronisation, so a failure message
            // stays. The request also cancels a deferred announcement: with a deferral of 5000 ms,
            // a stop after two seconds means that "syncing" never appears.
            return changeState(OfflineIndicatorState::hidden,
                               {[view = indicatorView_] {
                                    return view->state() == OfflineIndicatorState::syncing;
                                },
                                0},
                               true);
        case VKDClientStoreEvent::succeeded: {
            if (networkEvent != VKTNetworkStatusChangeEvent::online) {
                VKTLogDebug(logTag, "Did not change state to .synced when not online.");
                return;
            }
            std::weak_ptr<UIResponder> weakSelf = weak_from_this();
            // The completion runs after the success message has had its time, or at once if
            // applyState refuses the message. Either way it requests the hidden state.
            return changeState(OfflineIndicatorState::synced, {}, true, [weakSelf] {
                if (auto self =
                        std::static_pointer_cast<OfflineIndicatorViewController>(weakSelf.lock()))
                    self->hideAfterSuccessfulSync();
            });
        }
        case VKDClientStoreEvent::failed:
            // A network failure is presented as being offline, and an attempt rejected because a
            // synchronisation already runs changes nothing. Other errors, and a failure without an
            // error object, lead to the failed state.
            if (status.lastError()) {
                switch (status.lastError()->errorCode()) {
                    case VKDClientStoreErrorCode::networkFailure:
                        return changeState(OfflineIndicatorState::offline, {}, true);
                    case VKDClientStoreErrorCode::alreadyStarted:
                        return;
                    default:
                        break;
                }
            }
            return changeState(OfflineIndicatorState::syncFailed, {}, true);
        case VKDClientStoreEvent::undefined:
            return;
    }
}

void OfflineIndicatorViewController::clientStoreDidUpdateProgress(
    const VKDClientStoreProgress& progress) {
    // An incoming response shows that the server was reached, so this phase is the one that clears
    // an "offline" bar.
    if (progress.phase != VKDClientStoreProgressPhase::responseIncoming)
        return;
    VKTLogDebug(logTag, [&] {
        return "ClientStore progress update: " + std::string(description(progress.phase));
    });
    // Pending changes are kept here. If "syncing" is still deferred while "offline" is visible,
    // the offline bar goes at once and the syncing announcement still comes when its timer fires.
    changeState(
        OfflineIndicatorState::hidden,
        {[view = indicatorView_] { return view->state() == OfflineIndicatorState::offline; }, 0},
        false);
}

void OfflineIndicatorViewController::networkStatusChanged(VKTNetworkStatusChangeEvent event) {
    VKTLogDebug(logTag, [&] { return "networkStatusChanged: " + std::string(description(event)); });
    // Coming back online is not acted on here; the offline bar gives way to later store status or
    // progress.
    if (event != VKTNetworkStatusChangeEvent::offline)
        return;
    // The condition is checked again once the grace period ends. With 3000 ms, a connection that
    // returns after two seconds makes applyState refuse the change, so a short dropout shows
    // nothing.
    changeState(OfflineIndicatorState::offline,
                {[monitor = networkMonitor_] {
                     return monitor->lastEvent() == VKTNetworkStatusChangeEvent::offline;
                 },
                 offlineGracePeriod_},
                true);
}

void OfflineIndicatorViewController::changeState(OfflineIndicatorState state,
                                                 StateConfiguration configuration,
                                                 bool cancelsPendingChange,
                                                 std::function<void()> completion) {
    VKTLogDebug(logTag, [&] { return "changeState: " + std::string(description(state)); });
    // Requests come from any thread; the configuration is read on the main queue, where it is
    // written.
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    // The work is queued even when the caller is already on the main thread, so the view's state
    // is unchanged when this returns. Requests are performed in the order in which they were
    // queued.
    DispatchQueue::main()->async([weakSelf, state, configuration = std::move(configuration),
                                  cancelsPendingChange,
                                  completion = std::move(completion)]() mutable {
        if (auto self = std::static_pointer_cast<OfflineIndicatorViewController>(weakSelf.lock()))
            self->performChange(state, std::move(configuration), cancelsPendingChange,
                                std::move(completion));
    });
}

void OfflineIndicatorViewController::performChange(OfflineIndicatorState state,
                                                   StateConfiguration configuration,
                                                   bool cancelsPendingChange,
                                                   std::function<void()> completion) {
    // A request made before any configuration is dropped together with its completion.
    if (!indicatorConfiguration_) {
        VKTLogError(logTag, "Indicator is not configured.");
        return;
    }
    // The slot may hold a deferred state or the hiding after a success; both are cancelled alike.
    if (cancelsPendingChange && delayTimer_) {
        delayTimer_->cancel();
        delayTimer_ = nullptr;
    }
    const auto current = indicatorView_->state();
    std::int64_t delay = 0;
    // An explicit delay wins, including zero. Otherwise "syncing" is deferred unless a success or
    // failure message is showing, which it replaces immediately, for instance after a retry tap.
    // Other states have no default delay.
    if (configuration.showDelay)
        delay = *configuration.showDelay;
    else if (state == OfflineIndicatorState::syncing && current != OfflineIndicatorState::synced &&
             current != OfflineIndicatorState::syncFailed)
        delay = indicatorConfiguration_->deferOngoingSyncNotificationBy;
    const std::int64_t hideAfter =
        state == OfflineIndicatorState::synced
            ? indicatorConfiguration_->hideSuccessfulSyncNotificationAfter
            : 0;
    // Whole seconds, as the platform's timers were given them.
    const std::int64_t delaySeconds = delay / 1000;
    // Integer division rounds down, so 2500 ms becomes 2 seconds and 900 ms becomes 0, which means
    // no hiding timer.
    const std::int64_t hideAfterSeconds = hideAfter / 1000;

    // Compares milliseconds, not seconds: a delay of 900 ms still goes through the timer, with 0
    // whole seconds.
    if (delay < 1)
        return applyAndScheduleHiding(state, configuration, hideAfterSeconds,
                                      std::move(completion));
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    delayTimer_ = schedule(delaySeconds, [weakSelf, state, configuration, hideAfterSeconds,
                                          completion = std::move(completion)]() mutable {
        auto self = std::static_pointer_cast<OfflineIndicatorViewController>(weakSelf.lock());
        if (!self)
            return;
        // Cleared before applying, because applyAndScheduleHiding may store the hiding timer in
        // the same field; clearing afterwards would lose it.
        self->delayTimer_ = nullptr;
        self->applyAndScheduleHiding(state, configuration, hideAfterSeconds, std::move(completion));
    });
}

void OfflineIndicatorViewController::applyAndScheduleHiding(OfflineIndicatorState state,
                                                            const StateConfiguration& configuration,
                                                            std::int64_t hideAfterSeconds,
                                                            std::function<void()> completion) {
    // A refused state gets no hiding timer and its completion runs at once. When a synchronisation
    // succeeds before its deferred announcement was shown, "synced" is refused and the completion
    // goes straight to hiding.
    const bool applied = applyState(state, configuration);
    if (applied && hideAfterSeconds >= 1) {
        std::weak_ptr<UIResponder> weakSelf = weak_from_this();
        delayTimer_ = schedule(hideAfterSeconds, [weakSelf, completion = std::move(completion)] {
            if (auto self =
                    std::static_pointer_cast<OfflineIndicatorViewController>(weakSelf.lock()))
                self->delayTimer_ = nullptr;
            if (completion)
                completion();
        });
        return;
    }
    if (completion)
        completion();
}

// The returned work item is what callers keep in delayTimer_ in order to cancel the work.
std::shared_ptr<DispatchWorkItem> OfflineIndicatorViewController::schedule(
    std::int64_t seconds, std::function<void()> work) {
    return DispatchQueue::main()->asyncAfter(std::chrono::seconds{seconds},
                                             [work = std::move(work)] { work(); });
}

bool OfflineIndicatorViewController::applyState(OfflineIndicatorState state,
                                                const StateConfiguration& configuration) {
    // Success is announced only as the successor of a visible "syncing", so a synchronisation that
    // was never shown ends silently.
    if (state == OfflineIndicatorState::synced &&
        indicatorView_->state() != OfflineIndicatorState::syncing)
        return false;
    // Must come before setState, since some conditions read the view's current state and would
    // otherwise see the new one.
    if (configuration.canShow && !configuration.canShow())
        return false;
    indicatorView_->setState(state);
    indicatorView_->configure(state, skinManager_ ? skinManager_->skin() : nullptr);
    if (state == OfflineIndicatorState::hidden)
        hideIndicator();
    else
        showIndicator();
    return true;
}

void OfflineIndicatorViewController::hideAfterSuccessfulSync() {
    changeState(OfflineIndicatorState::hidden, {}, true);
}

void OfflineIndicatorViewController::showIndicator() {
    // Also makes a change between two visible states, such as "syncing" to "synced", a matter of
    // the view's content alone, without a new animation.
    if (isActive(constraints_.visible)) {
        VKTLogDebug(logTag, "Offline indicator already presented on the screen.");
        return;
    }
    // Within each opposing pair, the old constraint is switched off before the new one is switched
    // on. The two edge constraints together would force a height of zero, and a height of zero
    // contradicts the minimum of 30.
    setActive({constraints_.hidden}, false);
    setActive({constraints_.visible, constraints_.visibleAboveHomeBar}, true);
    setActive({constraints_.heightWhenHidden}, false);
    setActive({constraints_.heightWhenVisible}, true);
    animateLayout();
}

void OfflineIndicatorViewController::hideIndicator() {
    if (isActive(constraints_.hidden)) {
        VKTLogDebug(logTag, "Offline indicator already hidden.");
        return;
    }
    // The same exchange in reverse. The safe-area limit is released too, as the collapsed view
    // sits on the tab bar's top wherever that is.
    setActive({constraints_.visible}, false);
    setActive({constraints_.hidden}, true);
    setActive({constraints_.heightWhenVisible, constraints_.visibleAboveHomeBar}, false);
    setActive({constraints_.heightWhenHidden}, true);
    animateLayout();
}

// Changed constraints move views at the next layout pass; forcing that pass inside the animation
// block makes the movement take one second. The pass is also run two levels up, where it covers
// views outside the indicator's own view.
void OfflineIndicatorViewController::animateLayout() {
    auto root = view();
    UIView::animate(1.0, [root] {
        root->layoutIfNeeded();
        if (auto container = root->superview())
            if (auto tabBarControllerView = container->superview())
                tabBarControllerView->layoutIfNeeded();
    });
}

std::shared_ptr<OfflineIndicatorViewController> OfflineIndicatorViewController::inTabBarController(
    UITabBarController& tabBarController) {
    std::vector<std::shared_ptr<UIView>> views;
    const auto& tabBar = tabBarController.tabBar();
    views.insert(views.end(), tabBar->subviews().begin(), tabBar->subviews().end());
    collectSubviews(tabBar->subviews(), views);
    std::shared_ptr<OfflineIndicatorView> indicator;
    // Takes the first indicator in search order. The assignment leaves null when the cast fails,
    // so no match ends with null.
    for (const auto& view : views)
        if ((indicator = std::dynamic_pointer_cast<OfflineIndicatorView>(view)))
            break;
    if (!indicator)
        return nullptr;
    auto container = indicator->superview();
    if (!container)
        return nullptr;
    // viewDidLoad puts the indicator directly into its controller's view, and in UIKit the next
    // responder of such a view is that controller. The walk stops at the first view controller,
    // whatever its type, so an indicator hosted by another controller is not attributed to one
    // further up.
    for (auto responder = container->nextResponder(); responder;
         responder = responder->nextResponder()) {
        if (auto controller = std::dynamic_pointer_cast<UIViewController>(responder)) {
            if (auto found = std::dynamic_pointer_cast<OfflineIndicatorViewController>(controller))
                return found;
            break;
        }
    }
    VKTLogWarning(logTag, "Cannot find Offline Indicator View Controller.");
    return nullptr;
}

void OfflineIndicatorViewController::setTabBarHidden(UITabBarController& tabBarController,
                                                     bool hidden, bool animated) {
    const auto& tabBar = tabBarController.tabBar();
    const auto selected = tabBarController.selectedViewController();
    if (tabBar->items().size() < 2 || !selected)
        return;
    // The bar counts as hidden when its top is at or below the screen's bottom edge. On a screen
    // 852 points high, a 49-point bar moves from 803 to 852 when hidden and back to 803 when
    // shown.
    const bool offScreen = tabBar->frame().origin.y >= UIScreen::mainScreenBounds().size.height;
    if (offScreen == hidden)
        return;
    const CGFloat offset = hidden ? tabBar->frame().size.height : -tabBar->frame().size.height;
    // The block refers to local variables by reference, so it has to run before this function
    // returns. A duration of zero applies the frames without animation.
    UIView::animate(animated ? 0.5 : 0, [&] {
        auto frame = tabBar->frame();
        frame.origin.y += offset;
        tabBar->setFrame(frame);
        const auto view = selected->view();
        const auto size = view->frame().size;
        // The selected view takes up the space the bar gives free and returns it later: its height
        // changes by the same signed offset, plus 49 when hiding and minus 49 when showing. Its
        // origin is set to zero.
        view->setFrame(CGRect{{0, 0}, {size.width, size.height + offset}});
        tabBarController.view()->layoutIfNeeded();
    });
}
