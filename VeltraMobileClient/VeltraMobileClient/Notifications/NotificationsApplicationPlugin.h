#pragma once
// The client's application plug-in for notifications: it registers the notifications page
// plug-in, is the notification centre's delegate, installs the categories that the portal
// metadata or the engine supply, asks for permission and registers for remote notifications
// while the user is signed in, and routes each response of the user through its handler chain
// (interactive actions, the native shell, the page), of which the first that accepts it handles
// it. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/UserNotifications/UNUserNotificationCenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationFormats.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationHandler.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"

struct Notification;

class NotificationsApplicationPlugin : public VKTApplicationPlugin,
                                       public UNUserNotificationCenterDelegate {
  public:
    using RegistrationCompletion = UniqueFunction<void(ErrorPtr)>;

    static constexpr const char* notificationsFeature = "qxNotifications";
    static constexpr const char* pushNotificationsFeature = "qxUsesPushNotifications";
    static constexpr const char* portalConfigurationNotification =
        "VKTPortalLayoutDidUpdatePortalConfigurationNotification";
    static constexpr const char* portalMetadataKey = "VKTPortalMetadataKey";

    bool applicationWillFinishLaunching(UIApplication& application,
                                        const LaunchOptions& options) override;
    bool applicationDidFinishLaunching(UIApplication& application,
                                       const LaunchOptions& options) override;
    void applicationDidRegisterForRemoteNotifications(
        UIApplication& application, const std::vector<std::uint8_t>& deviceToken) override;
    void applicationDidFailToRegisterForRemoteNotifications(UIApplication& application,
                                                            const ErrorPtr& error) override;

    // --- UNUserNotificationCenterDelegate
    // Every notification is shown in front with alert, sound and badge.
    void willPresentNotification(
        UNUserNotificationCenter& center, const UNNotification& notification,
        UniqueFunction<void(UNNotificationPresentationOptions)> completionHandler) override;
    void didReceiveNotificationResponse(UNUserNotificationCenter& center,
                                        const UNNotificationResponse& response,
                                        UniqueFunction<void()> completionHandler) override;

    // Asks the user's permission, then registers with the push service; the completion runs on
    // the main thread. Without the push entitlement it completes at once without error.
    void registerForPushNotifications(RegistrationCompletion completion = nullptr);
    // Replaces the installed categories; registers for push when the user is signed in.
    void applyConfiguration(const NotificationsConfiguration& configuration);
    // The first handler that accepts the response handles it; the system's completion always
    // runs, later, on the main queue.
    void handleResponse(const UNNotificationResponse& response, UniqueFunction<void()> completion);
    void finishHandling(const ErrorPtr& error, UniqueFunction<void()> completion);

    const std::vector<std::shared_ptr<NotificationHandler>>& notificationHandlers() const {
        return notificationHandlers_;
    }
    void setNotificationHandlers(std::vector<std::shared_ptr<NotificationHandler>> handlers) {
        notificationHandlers_ = std::move(handlers);
    }
    // Whether the application's signature carries the push entitlement; read once.
    bool hasAPSEntitlement();
    // Whether the user is signed in: the authentication session's status unless replaced.
    void setSignedInCheck(std::function<bool()> check) { signedInCheck_ = std::move(check); }

    std::string description() const override { return "NotificationsApplicationPlugin"; }

  private:
    void didUpdatePortalConfiguration(const Notification& notification);
    void didUpdateNotificationsConfiguration(const Notification& notification);
    bool isSignedIn() const;
    void finishRegistration();

    std::vector<std::shared_ptr<NotificationHandler>> notificationHandlers_;
    std::optional<bool> hasAPSEntitlement_;
    std::shared_ptr<RegistrationCompletion> registrationCompletionHandler_;
    std::function<bool()> signedInCheck_;
    std::vector<ObservationToken> observers_;
};
