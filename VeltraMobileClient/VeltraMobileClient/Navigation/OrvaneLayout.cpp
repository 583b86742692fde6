/*
 * Loading the view creates and starts the engine's application, then follows foreground,
 * background and open-URL notifications until dispose() drops the observations and destroys the
 * engine through the layout presenter. The presenter and its engine must therefore be in place
 * before the view loads. Navigation runs in two directions: initialize() stores the engine's items
 * and builds the tabs from them, while a user's choice goes out through dispatchItemSelectAction()
 * to the weakly held shell. selectItem() records the selection, looking the id up in the stored
 * items.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"

#include <fmt/format.h>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIApplicationDelegate.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayoutPresenter.h"
#include "VeltraMobileSDK/Sources/Core/ApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

orvane::OrvaneApplication& OrvaneLayout::application() const {
    // Both links are checked because the presenter's engine pointer stays null until its bootstrap
    // has succeeded.
    VKTPrecondition(layoutPresenter_ && layoutPresenter_->orvane(),
                    "The native layout needs its presenter and the engine application");
    return *layoutPresenter_->orvane();
}

void OrvaneLayout::viewDidLoad() {
    ApplicationLayout::viewDidLoad();
    application().onCreate();
    application().onStart();
    // The handlers hold the layout weakly, since a strong capture would keep it alive for as long
    // as it is observed. The cast is needed because shared_from_this() yields a base class
    // pointer.
    std::weak_ptr<OrvaneLayout> weak = std::static_pointer_cast<OrvaneLayout>(shared_from_this());
    auto center = NotificationCenter::defaultCenter();
    foregroundObservation_ = center->addObserver(UIApplicationWillEnterForegroundNotification,
                                                 nullptr, [weak](const Notification&) {
                                                     if (auto layout = weak.lock())
                                                         layout->application().onStart();
                                                 });
    backgroundObservation_ = center->addObserver(UIApplicationDidEnterBackgroundNotification,
                                                 nullptr, [weak](const Notification&) {
                                                     if (auto layout = weak.lock())
                                                         layout->application().onStop();
                                                 });
    openURLObservation_ = center->addObserver(
        VeltraMobileSDK::ApplicationPlugin::didOpenURLNotification, nullptr,
        [weak](const Notification& note) {
            auto layout = weak.lock();
            auto found = note.userInfo.find(UIApplicationOpenURLOptionsURLKey);
            // The pointer form of any_cast gives null instead of throwing when the value is not a
            // URL, so a missing key and a wrong type both end at the check below.
            const URL* url =
                found == note.userInfo.end() ? nullptr : std::any_cast<URL>(&found->second);
            if (!layout || !url)
                return;
            const bool routed = layout->application().tryOpen(url->absoluteString());
            VKTLogDebug("OrvaneLayout", [&] {
                return std::string(routed ? "The engine opens " : "The engine does not open ") +
                       url->absoluteString() + ".";
            });
        });
}

void OrvaneLayout::dispose() {
    veltra::checkOnMainThread();
    // The observations go first, so that no later foreground notification can start an engine that
    // has been destroyed.
    foregroundObservation_ = {};
    backgroundObservation_ = {};
    openURLObservation_ = {};
    // Called for its precondition alone: it stops on a missing presenter or engine before the next
    // line dereferences the presenter. Destruction goes through the presenter, not straight to the
    // engine, because the presenter has its own cleanup to do.
    application();
    layoutPresenter_->onDestroy();
}

std::shared_ptr<VKTAlertOperation> OrvaneLayout::createAlertOperation(
    std::optional<std::string> title, std::optional<std::string> message,
    UIAlertController::Style preferredStyle) {
    veltra::checkOnMainThread();
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    auto operation =
        VKTAlertOperation::make(std::move(title), std::move(message), preferredStyle, self);
    // The controller is null when the alert is not shown as a popover. Otherwise the anchor is a
    // strip of no height along the bottom: a view of 1024 by 768 gives the rectangle (0, 768,
    // 1024, 0).
    if (auto popover = operation->popoverPresentationController()) {
        auto layoutView = view();
        const auto size = layoutView->frame().size;
        popover->setSourceView(layoutView);
        popover->setSourceRect(CGRect::make(0, size.height, size.width, 0));
    }
    return operation;
}

void OrvaneLayout::initialize(std::vector<OrvaneNavigationItem> items) {
    veltra::checkOnMainThread();
    // The item list doubles as the configured flag, so a call with an empty list leaves the layout
    // unconfigured and a later call is still accepted.
    if (!navigationItems_.empty()) {
        VKTLogWarning("OrvaneLayout", "Orvane layout is already configured.");
        return;
    }
    // Logged before the move below, which would leave nothing dependable to count.
    VKTLogInfo("OrvaneLayout", [&] {
        return fmt::format("Configuring main navigation configuration with {} items.",
                           items.size());
    });
    // The order matters: the items are stored first so that isInitialized() is already true, then
    // the tabs are built, and then the handler runs, which may add screens to those tabs.
    navigationItems_ = std::move(items);
    configureNavigation(navigationItems_);
    if (onNavigationInitialized_)
        onNavigationInitialized_();
}

std::optional<std::size_t> OrvaneLayout::indexOfItem(const OrvaneNavigationItemId& id) const {
    for (std::size_t index = 0; index < navigationItems_.size(); ++index) {
        if (orvane::id(navigationItems_[index]) == id)
            return index;
    }
    return std::nullopt;
}

void OrvaneLayout::selectItem(const OrvaneNavigationItemId& id) {
    veltra::checkOnMainThread();
    const auto index = indexOfItem(id);
    // Keeps a copy of the item, not its index. An unknown id clears the earlier selection.
    selectedItem_ = index ? std::optional(navigationItems_[*index]) : std::nullopt;
}

// Leaves selectedItem_ untouched; that changes when selectItem() is called.
bool OrvaneLayout::dispatchItemSelectAction(const OrvaneNavigationItem& item) {
    veltra::checkOnMainThread();
    auto shell = delegate_.lock();
    if (!shell)
        return false;
    shell->selectNavigationId(orvane::id(item));
    return true;
}
