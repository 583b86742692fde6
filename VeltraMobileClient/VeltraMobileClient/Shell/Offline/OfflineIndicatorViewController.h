#pragma once
// Decides what the offline indicator shows from the client store's status and progress and from
// the network monitor, with a deferred announcement of running synchronisations, an automatic
// hiding after success and a grace period before "Offline"; and slides the bar in above the tab
// bar of its tab-bar controller. It stays inactive until the portal metadata enables it.
// State changes run on the main queue; callbacks from other threads only request them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineIndicatorConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineIndicatorView.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTNetworkMonitor.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"

class DispatchWorkItem;
class NSLayoutConstraint;
class NotificationCenter;
struct Notification;
class UITabBarController;
class VKTSkinManager;

class OfflineIndicatorViewController final : public UIViewController,
                                             public VKTNetworkStatusChangeListener,
                                             public OfflineIndicatorViewDelegate {
  public:
    static constexpr const char* portalConfigurationNotification =
        "VKTPortalLayoutDidUpdatePortalConfigurationNotification";
    static constexpr const char* portalMetadataKey = "VKTPortalMetadataKey";
    // The tag of the controller's view, by which the layouts find it.
    static constexpr int viewTag = 1000;

    // Without offline mode (`offlineEnabled` false) the indicator never becomes active.
    static std::shared_ptr<OfflineIndicatorViewController> make(
        bool offlineEnabled, std::shared_ptr<VKDClientStore> clientStore,
        std::shared_ptr<OfflineIndicatorView> indicatorView,
        std::shared_ptr<VKTNetworkMonitor> networkMonitor,
        std::shared_ptr<NotificationCenter> notificationCenter,
        std::shared_ptr<VKTSkinManager> skinManager,
        std::int64_t offlineGracePeriod = VKTNetworkMonitor::Constants::offlineGracePeriod);

    struct Token {};
    OfflineIndicatorViewController(Token, std::shared_ptr<VKDClientStore> clientStore,
                                   std::shared_ptr<OfflineIndicatorView> indicatorView,
                                   std::shared_ptr<VKTNetworkMonitor> networkMonitor,
                                   std::shared_ptr<NotificationCenter> notificationCenter,
                                   std::shared_ptr<VKTSkinManager> skinManager,
                                   std::int64_t offlineGracePeriod);
    ~OfflineIndicatorViewController() override;

    std::string kind() const { return "OfflineIndicatorViewController"; }

    const std::shared_ptr<OfflineIndicatorView>& indicatorView() const { return indicatorView_; }
    const std::optional<OfflineIndicatorConfiguration>& indicatorConfiguration() const {
        return indicatorConfiguration_;
    }
    // Whether a deferred change or the hiding after success is pending.
    bool hasPendingChange() const { return delayTimer_ != nullptr; }

    void viewDidLoad() override;
    // Constrains the view above the tab bar of a tab-bar parent; other parents are ignored.
    void didMove(const std::shared_ptr<UIViewController>& parent) override;

    void didUpdatePortalConfiguration(const Notification& notification);
    void clientStoreDidUpdateStatus(const VKDClientStoreStatus& status);
    void clientStoreDidUpdateProgress(const VKDClientStoreProgress& progress);
    void networkStatusChanged(VKTNetworkStatusChangeEvent event) override;
    std::shared_ptr<VKDClientStore> clientStore() const override { return clientStore_; }

    // The indicator's controller placed in the tab bar of `tabBarController`, if any.
    static std::shared_ptr<OfflineIndicatorViewController> inTabBarController(
        UITabBarController& tabBarController);
    // Slides the tab bar below the screen or back; nothing with fewer than two items, without a
    // selected controller, or when the bar already is where it is asked to be.
    static void setTabBarHidden(UITabBarController& tabBarController, bool hidden, bool animated);

    // The constraints, for tests: visible, visibleAboveHomeBar, heightWhenVisible, hidden,
    // heightWhenHidden.
    struct Constraints {
        std::shared_ptr<NSLayoutConstraint> heightWhenVisible, visibleAboveHomeBar, hidden,
            heightWhenHidden, visible;
    };
    const Constraints& constraints() const { return constraints_; }

  private:
    struct StateConfiguration {
        std::function<bool()> canShow = [] { return true; };
        // Milliseconds; nothing means the state's default delay.
        std::optional<std::int64_t> showDelay;
    };
    class NetworkListener;

    void observePortalConfiguration();
    void stopFollowing();
    void changeState(OfflineIndicatorState state, StateConfiguration configuration,
                     bool cancelsPendingChange, std::function<void()> completion = nullptr);
    void performChange(OfflineIndicatorState state, StateConfiguration configuration,
                       bool cancelsPendingChange, std::function<void()> completion);
    void applyAndScheduleHiding(OfflineIndicatorState state,
                                const StateConfiguration& configuration,
                                std::int64_t hideAfterSeconds, std::function<void()> completion);
    std::shared_ptr<DispatchWorkItem> schedule(std::int64_t seconds, std::function<void()> work);
    bool applyState(OfflineIndicatorState state, const StateConfiguration& configuration);
    void hideAfterSuccessfulSync();
    void setUpConstraints(UITabBarController& tabBarController);
    void showIndicator();
    void hideIndicator();
    void animateLayout();

    std::shared_ptr<VKDClientStore> clientStore_;
    std::shared_ptr<DispatchWorkItem> delayTimer_;
    Constraints constraints_;
    std::shared_ptr<OfflineIndicatorView> indicatorView_;
    std::optional<OfflineIndicatorConfiguration> indicatorConfiguration_;
    std::shared_ptr<VKTNetworkMonitor> networkMonitor_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    std::int64_t offlineGracePeriod_;
    std::shared_ptr<VKTSkinManager> skinManager_;

    std::shared_ptr<NetworkListener> networkListener_;
    ObservationToken portalObservation_;
    ObservationToken statusObservation_;
    ObservationToken progressObservation_;
};
