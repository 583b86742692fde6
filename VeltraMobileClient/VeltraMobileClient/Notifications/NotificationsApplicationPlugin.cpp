/*
 * Carries the client's notifications from launch to the handled response. Launching sets the
 * delegate, the handler chain and two observers; a valid configuration from either observer
 * reaches applyConfiguration, which installs categories and, for a signed-in user, starts push
 * registration. Registration spans several callbacks: the permission answer, the platform's token
 * or failure, and the answer to sending the token, with registrationCompletionHandler_ holding the
 * caller's completion meanwhile. Responses pass through handleResponse to one handler and normally
 * end in finishHandling. The plug-in's state belongs to the main thread, so asynchronous answers
 * hop to the main queue and hold the plug-in weakly.
 */
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationsApplicationPlugin.h"

#include <boost/json.hpp>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/JavaScriptHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NativeHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationsWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/OrvaneNotificationHandling.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

VKT_REGISTER_APPLICATION_PLUGIN(NotificationsApplicationPlugin, "NotificationsApplicationPlugin");

namespace {

// A null error is normal here: finishHandling also logs successes, which then read "with error:
// nil".
std::string describe(const ErrorPtr& error) {
    return error ? error->localizedDescription() : std::string("nil");
}

}  // namespace

bool NotificationsApplicationPlugin::applicationWillFinishLaunching(UIApplication& application,
                                                                    const LaunchOptions& options) {
    VKTApplicationPlugin::applicationWillFinishLaunching(application, options);
    VKTWebView::registerPluginClass<NotificationsWebViewPlugin>();
    // The delegate has to be in place before launching finishes, or the platform may not deliver
    // the response that started the application. shared_from_this requires that a shared_ptr
    // already owns the plug-in.
    UNUserNotificationCenter::current()->setDelegate(
        std::dynamic_pointer_cast<NotificationsApplicationPlugin>(shared_from_this()));
    // The order is the priority, since handleResponse stops at the first handler that accepts.
    // JavaScriptHandler must also stay last for another reason: NotificationsWebViewPlugin looks
    // for it at the back of this list to replay its cached response.
    notificationHandlers_ = {std::make_shared<NativeHandler>(),
                             std::make_shared<OrvaneNotificationHandler>(),
                             std::make_shared<JavaScriptHandler>()};
    declareFeature([] { return std::optional<std::string>(notificationsFeature); });
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    // The entitlement is looked up when the closure runs, not when it is declared. The weak
    // pointer keeps the declared feature from extending the plug-in's life; once the plug-in is
    // gone, the feature counts as absent.
    declareFeature([weakSelf]() -> std::optional<std::string> {
        auto self = std::dynamic_pointer_cast<NotificationsApplicationPlugin>(weakSelf.lock());
        if (self && self->hasAPSEntitlement())
            return pushNotificationsFeature;
        return std::nullopt;
    });
    return true;
}

bool NotificationsApplicationPlugin::applicationDidFinishLaunching(UIApplication& application,
                                                                   const LaunchOptions& options) {
    VKTApplicationPlugin::applicationDidFinishLaunching(application, options);
    const auto& center = NotificationCenter::defaultCenter();
    // Both callbacks capture a bare this, so their tokens are kept in the plug-in's own observers_
    // and are released with it.
    observers_.push_back(center->addObserver(
        portalConfigurationNotification, nullptr,
        [this](const Notification& notification) { didUpdatePortalConfiguration(notification); }));
    observers_.push_back(center->addObserver(
        OrvaneNotificationsHelper::didUpdateNotificationsConfigurationNotification, nullptr,
        [this](const Notification& notification) {
            didUpdateNotificationsConfiguration(notification);
        }));
    return true;
}

// An empty optional means "not asked yet". The test is on the optional and not on the bool inside
// it, so a false answer is remembered just like a true one.
bool NotificationsApplicationPlugin::hasAPSEntitlement() {
    if (!hasAPSEntitlement_)
        hasAPSEntitlement_ = UIApplication::shared()->hasAPSEntitlement();
    return *hasAPSEntitlement_;
}

// An installed signedInCheck_ replaces the session's status completely; the two are not combined.
bool NotificationsApplicationPlugin::isSignedIn() const {
    if (signedInCheck_)
        return signedInCheck_();
    return VKTAuthenticationSession::defaultSession()->authenticationStatus() ==
           VKTAuthenticationStatus::authenticated;
}

// Absent metadata, a missing "notifications" key and a value that is not an object all lead to the
// same empty object, which still goes through make. When the conversion fails, the function
// returns before applyConfiguration, so the categories installed earlier stay.
void NotificationsApplicationPlugin::didUpdatePortalConfiguration(
    const Notification& notification) {
    static const boost::json::object empty;
    const auto metadata = PortalMetadata::object(notification.userInfo);
    const boost::json::object* notifications = nullptr;
    if (metadata) {
        if (const auto* value = metadata->if_contains("notifications"))
            notifications = value->if_object();
    }
    auto configuration = NotificationsConfiguration::make(notifications ? *notifications : empty);
    if (!configuration) {
        VKTLogError(*this, [&] {
            return "Updating configuration failed with error: " +
                   configuration.error()->localizedDescription();
        });
        return;
    }
    applyConfiguration(*configuration.value());
}

void NotificationsApplicationPlugin::didUpdateNotificationsConfiguration(
    const Notification& notification) {
    using Configuration = std::shared_ptr<const NotificationsConfiguration>;
    const auto found = notification.userInfo.find(OrvaneNotificationsHelper::configurationKey);
    // The pointer form of any_cast gives null for another type instead of throwing. The stored
    // type must match exactly, including the const: a shared_ptr<NotificationsConfiguration> would
    // be refused here.
    const auto* configuration = found == notification.userInfo.end()
                                    ? nullptr
                                    : std::any_cast<Configuration>(&found->second);
    // Two cases are refused: no value of the expected type, and a value of that type that is an
    // empty shared_ptr, which could not be dereferenced below.
    if (!configuration || !*configuration) {
        CocoaError error(CocoaError::coderInvalidValue,
                         "The expected configuration value is invalid.");
        VKTLogError(*this, [&] {
            return "Updating configuration failed with error: " + error.localizedDescription();
        });
        return;
    }
    applyConfiguration(**configuration);
}

// Categories are installed even when nobody is signed in; only the push registration depends on
// that. It is tried again with each configuration applied, so one that arrives after sign-in makes
// up for an earlier one that came before it.
void NotificationsApplicationPlugin::applyConfiguration(
    const NotificationsConfiguration& configuration) {
    UNUserNotificationCenter::current()->setNotificationCategories(configuration.categories());
    if (isSignedIn())
        registerForPushNotifications();
}

void NotificationsApplicationPlugin::registerForPushNotifications(
    RegistrationCompletion completion) {
    VKTPreconditionIsMainThread();
    // Without the entitlement the user is not asked for permission at all, and the completion runs
    // before this method returns. On the other path it runs later, so callers must cope with both.
    if (!hasAPSEntitlement()) {
        VKTLogInfo(*this, "Push notifications are not configured.");
        if (completion)
            completion(nullptr);
        return;
    }
    VKTLogInfo(*this, "Requesting authorization to show user notifications.");
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    UNUserNotificationCenter::current()->requestAuthorization(
        badgeSoundAlert,
        [weakSelf, completion = std::move(completion)](bool granted, ErrorPtr error) mutable {
            // The answer comes on the centre's queue; the plug-in's state and the caller's
            // completion belong to the main thread.
            DispatchQueue::main()->async([weakSelf, completion = std::move(completion), granted,
                                          error = std::move(error)]() mutable {
                auto self =
                    std::dynamic_pointer_cast<NotificationsApplicationPlugin>(weakSelf.lock());
                // The branch tests granted and not error, because a user who simply declines
                // produces no error; the log line is then "nil".
                if (!granted) {
                    VKTLogError("NotificationsApplicationPlugin", [&] { return describe(error); });
                    if (completion)
                        completion(error);
                    return;
                }
                VKTLogInfo("NotificationsApplicationPlugin",
                           "Authorization granted. Initiating registration with APNs.");
                // The completion is stored before registration starts, because the outcome arrives
                // through the two application callbacks below and not through this lambda. An
                // empty completion gets wrapped too, which is why finishRegistration tests both
                // the pointer and the function inside it.
                if (self) {
                    self->registrationCompletionHandler_ =
                        std::make_shared<RegistrationCompletion>(std::move(completion));
                }
                UIApplication::shared()->registerForRemoteNotifications();
            });
        });
}

void NotificationsApplicationPlugin::applicationDidRegisterForRemoteNotifications(
    UIApplication&, const std::vector<std::uint8_t>& deviceToken) {
    VKTLogInfo(*this, "Successfully registered with APNs. Sending token to Veltra Aurivo™.");
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    // The stored completion waits until this call has answered, not just until the token is there.
    // The answer's error parameter is unnamed and goes no further; either way finishRegistration
    // runs on the main queue, where registrationCompletionHandler_ belongs.
    VKTVeltra::shared()->registerPushToken(deviceToken, [weakSelf](std::shared_ptr<const Error>) {
        DispatchQueue::main()->async([weakSelf] {
            if (auto self =
                    std::dynamic_pointer_cast<NotificationsApplicationPlugin>(weakSelf.lock()))
                self->finishRegistration();
        });
    });
}

void NotificationsApplicationPlugin::applicationDidFailToRegisterForRemoteNotifications(
    UIApplication&, const ErrorPtr& error) {
    VKTLogError(*this, [&] { return describe(error); });
    finishRegistration();
}

// Ends a registration after a token or a failure alike, so the nullptr it passes means that the
// attempt is over, not that it succeeded. The member is emptied before the call: a completion that
// starts a new registration does not have its new handler wiped, and a repeated platform callback
// finds null and does nothing.
void NotificationsApplicationPlugin::finishRegistration() {
    auto completion = std::exchange(registrationCompletionHandler_, nullptr);
    if (completion && *completion)
        (*completion)(nullptr);
}

void NotificationsApplicationPlugin::willPresentNotification(
    UNUserNotificationCenter&, const UNNotification&,
    UniqueFunction<void(UNNotificationPresentationOptions)> completionHandler) {
    // The platform shows nothing for a notification that arrives in the foreground unless these
    // options are returned.
    completionHandler({UNNotificationPresentationOption::badge,
                       UNNotificationPresentationOption::sound,
                       UNNotificationPresentationOption::alert});
}

void NotificationsApplicationPlugin::didReceiveNotificationResponse(
    UNUserNotificationCenter&, const UNNotificationResponse& response,
    UniqueFunction<void()> completionHandler) {
    VKTLogDebug(*this,
                [&] { return "Received notification response: " + response.description() + "."; });
    VKTLogVerbose(*this, [&] {
        return "Notification payload: " +
               boost::json::serialize(userInfoJSON(response.notification.request.content)) + ".";
    });
    handleResponse(response, std::move(completionHandler));
}

void NotificationsApplicationPlugin::handleResponse(const UNNotificationResponse& response,
                                                    UniqueFunction<void()> completion) {
    VKTPreconditionIsMainThread();
    // Handlers are asked in list order, and those after the first that accepts are not asked. For
    // example, if NativeHandler declines and OrvaneNotificationHandler accepts, JavaScriptHandler
    // never sees the response.
    for (const auto& handler : notificationHandlers_) {
        if (!handler->canHandle(response))
            continue;
        std::weak_ptr<UIResponder> weakSelf = weak_from_this();
        // Moving the completion inside the loop works because the return below leaves straight
        // after it. Going on to another handler would pass on an already emptied function.
        handler->handle(response, [weakSelf,
                                   completion = std::move(completion)](ErrorPtr error) mutable {
            if (auto self =
                    std::dynamic_pointer_cast<NotificationsApplicationPlugin>(weakSelf.lock())) {
                self->finishHandling(error, std::move(completion));
            } else {
                // The system waits for its completion even if the plug-in has gone in the
                // meantime, so it is still queued; only the log entry is lost.
                DispatchQueue::main()->async(std::move(completion));
            }
        });
        return;
    }
    // Reached when each handler declined or the list is empty. The error serves the log entry, and
    // the system's completion still runs.
    finishHandling(makeNotificationRequestError(VKTLocalizedFormat(
                       "No handlers accepted response: %@.", {response.description()})),
                   std::move(completion));
}

// The system's completion takes no argument, so the error ends in the log. Queuing it rather than
// calling it means that it runs after the current main-thread work, even when a handler finishes
// synchronously as OrvaneNotificationHandler does.
void NotificationsApplicationPlugin::finishHandling(const ErrorPtr& error,
                                                    UniqueFunction<void()> completion) {
    VKTLogDebug("NotificationsApplicationPlugin",
                [&] { return "Finished handling notification with error: " + describe(error); });
    DispatchQueue::main()->async(std::move(completion));
}
