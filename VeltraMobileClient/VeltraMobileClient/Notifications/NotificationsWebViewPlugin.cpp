/*
 * Connects the page's promise calls and event listeners to the notification centre. Calls that
 * wait for the centre get their answers on its queue, so promises are settled there only after a
 * hop to the main queue, while the two cancelling calls resolve directly. Responses reach the page
 * by two routes that meet in dispatchResponseEvent: live ones through the observer set up in the
 * constructor, and an earlier one from JavaScriptHandler's cache when the first listener is added.
 * The flag didRegisterFirstListener_ separates the two routes.
 */
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationsWebViewPlugin.h"

#include <boost/json.hpp>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UserNotifications/UNUserNotificationCenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/JavaScriptHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationFormats.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationsApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValueJSON.h"

namespace json = boost::json;

namespace {

// The page's argument as a request object: an empty object for anything but an object.
json::object requestObject(const VKTJSValue& value) {
    if (!value.isDictionary())
        return {};
    // With an error_code the parser reports malformed text instead of throwing, so bad text also
    // ends as an empty object and is left to makeNotificationRequest to judge.
    json::error_code error;
    auto parsed = json::parse(value.jsonText(), error);
    return !error && parsed.is_object() ? std::move(parsed.as_object()) : json::object();
}

// For failures found on the centre's queue. Promise and error are moved into the queued block,
// which keeps both alive until the rejection has run. The error must not be null, since callers
// use this for failures only.
void rejectOnMain(std::shared_ptr<VKTJSPromise> promise, ErrorPtr error) {
    DispatchQueue::main()->async([promise = std::move(promise), error = std::move(error)] {
        promise->reject(*VKTJSError::from(error));
    });
}

}  // namespace

NotificationsWebViewPlugin::NotificationsWebViewPlugin(
    std::shared_ptr<VKTWebViewPluginContext> context)
    : VKTWebViewPlugin(std::move(context)) {
    // The token is released with the plug-in, so the observer never outlives it.
    observer_ = NotificationCenter::defaultCenter()->addObserver(
        JavaScriptHandler::didReceiveResponseNotification, nullptr,
        [this](const Notification& notification) { didReceiveNotification(notification); });
}

NotificationsWebViewPlugin::~NotificationsWebViewPlugin() = default;

const VKTJSExport& NotificationsWebViewPlugin::exportTable() {
    // Built on the first call and shared by all instances. Each selector string has one colon per
    // parameter: "schedule:promise:" for the request and the promise, "getScheduledWithPromise:"
    // for the promise alone. A changed signature therefore needs a changed string.
    static const VKTJSExport table =
        VKTJSExport::of<NotificationsWebViewPlugin>("notifications")
            .protocol("NotificationsWebViewPluginExport")
            .method<&NotificationsWebViewPlugin::schedule>("schedule:promise:")
            .method<&NotificationsWebViewPlugin::getScheduled>("getScheduledWithPromise:")
            .method<&NotificationsWebViewPlugin::unschedule>("unschedule:promise:")
            .method<&NotificationsWebViewPlugin::unscheduleAll>("unscheduleAllWithPromise:");
    return table;
}

void NotificationsWebViewPlugin::schedule(const VKTJSValue& request,
                                          std::shared_ptr<VKTJSPromise> promise) {
    auto center = UNUserNotificationCenter::current();
    // The capture list runs requestObject at once, on the calling thread, so the page's value
    // itself is not carried to the centre's queue; only the parsed copy is.
    center->requestAuthorization(
        badgeSoundAlert, [center, object = requestObject(request), promise = std::move(promise)](
                             bool granted, ErrorPtr) mutable {
            // Permission is settled before the request is converted, so an invalid request without
            // permission is rejected with notificationsNotAllowed and not with a conversion error.
            // The centre's own error is unnamed and not passed on.
            if (!granted) {
                rejectOnMain(std::move(promise),
                             std::make_shared<const Error>(
                                 UNErrorDomain,
                                 static_cast<std::int64_t>(UNErrorCode::notificationsNotAllowed)));
                return;
            }
            auto notificationRequest = makeNotificationRequest(object);
            if (!notificationRequest) {
                rejectOnMain(std::move(promise), notificationRequest.error());
                return;
            }
            // Copied out first, because the next statement moves the whole request into the centre
            // while the promise still needs the identifier to resolve.
            auto identifier = notificationRequest.value().identifier;
            center->add(std::move(notificationRequest).value(),
                        [promise = std::move(promise),
                         identifier = std::move(identifier)](ErrorPtr error) mutable {
                            if (error) {
                                rejectOnMain(std::move(promise), std::move(error));
                                return;
                            }
                            DispatchQueue::main()->async(
                                [promise = std::move(promise), identifier = std::move(identifier)] {
                                    promise->resolve(VKTJSValue(identifier));
                                });
                        });
        });
}

// The requests are turned into JSON on the centre's queue, and only the finished value goes to the
// main queue. With nothing pending, the page gets an empty array rather than a rejection.
void NotificationsWebViewPlugin::getScheduled(std::shared_ptr<VKTJSPromise> promise) {
    UNUserNotificationCenter::current()->getPendingNotificationRequests(
        [promise = std::move(promise)](std::vector<UNNotificationRequest> requests) mutable {
            json::array array;
            for (const auto& request : requests)
                array.push_back(requestJSON(request));
            DispatchQueue::main()->async(
                [promise = std::move(promise), value = VKTJSValueFromJSON(array)] {
                    promise->resolve(value);
                });
        });
}

// Affects requests that are still pending; notifications already delivered stay. The promise
// resolves without checking for a match, so an unknown identifier succeeds as well.
void NotificationsWebViewPlugin::unschedule(const VKTJSValue& identifier,
                                            std::shared_ptr<VKTJSPromise> promise) {
    UNUserNotificationCenter::current()->removePendingNotificationRequests(
        {identifier.stringValue()});
    promise->resolve();
}

void NotificationsWebViewPlugin::unscheduleAll(std::shared_ptr<VKTJSPromise> promise) {
    UNUserNotificationCenter::current()->removeAllPendingNotificationRequests();
    promise->resolve();
}

// The first listener of whatever type opens this plug-in for responses and triggers the one
// replay. The flag is set before the lookups, so the replay is not tried again if there is no
// plug-in, no handler or no cached response at that moment.
void NotificationsWebViewPlugin::didAddEventListener(const VKTJSValue& type) {
    VKTWebViewPlugin::didAddEventListener(type);
    if (didRegisterFirstListener_)
        return;
    didRegisterFirstListener_ = true;
    auto manager = VKTApplicationPluginManager::sharedIfCreated();
    auto plugin = manager ? manager->plugin<NotificationsApplicationPlugin>() : nullptr;
    if (!plugin || plugin->notificationHandlers().empty())
        return;
    // JavaScriptHandler is expected at the end of the chain. If setNotificationHandlers put
    // another kind of handler there, the cast gives null and nothing is replayed.
    const auto* handler =
        dynamic_cast<const JavaScriptHandler*>(plugin->notificationHandlers().back().get());
    if (handler && handler->cachedResponse())
        dispatchResponseEvent(*handler->cachedResponse());
}

void NotificationsWebViewPlugin::didReceiveNotification(const Notification& notification) {
    // Until a listener exists, live responses are passed over here and left to the cache. For
    // example, response A arrives before any listener and is replayed when one is added; response
    // B, arriving later, is sent from here. Without this test, A would be dispatched with nobody
    // listening.
    if (!didRegisterFirstListener_)
        return;
    const auto found = notification.userInfo.find(JavaScriptHandler::responseKey);
    if (found == notification.userInfo.end())
        return;
    if (const auto* response = std::any_cast<UNNotificationResponse>(&found->second))
        dispatchResponseEvent(*response);
}

// A request without a trigger makes the cast yield null, so an immediately shown notification
// counts as "local", as do timed and calendar ones.
void NotificationsWebViewPlugin::dispatchResponseEvent(const UNNotificationResponse& response) {
    const bool isPush = dynamic_cast<const UNPushNotificationTrigger*>(
                            response.notification.request.trigger.get()) != nullptr;
    dispatchEvent(
        VKTJSCustomEvent(isPush ? "push" : "local", VKTJSValueFromJSON(responseJSON(response))));
}
