/*
 * Converts the engine's notification categories into the platform's form and passes the user's
 * responses back as posted notifications. Configurations travel from configure through the
 * notification centre to NotificationsApplicationPlugin, which installs them. Responses arrive
 * through handle, as a link of the handler chain, or through handleCachedResponse; both remember
 * the response and then share post, differing in where its error goes.
 */
#include "VeltraMobileClient/VeltraMobileClient/Notifications/OrvaneNotificationHandling.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

ErrorPtr invalidValue(const char* text) {
    return std::make_shared<const CocoaError>(CocoaError::coderInvalidValue, text);
}

// A missing key and a value that is not text both give nothing. Empty text counts as present, so
// post accepts it.
std::optional<std::string> payloadText(const UNNotificationResponse& response, const char* key) {
    const auto* value = response.notification.request.content.userInfo.find(key);
    const auto* text = value ? value->stringValue() : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

// All or nothing: if the second of three categories fails, the third is not converted and nothing
// is posted, so the installed categories stay as they were.
void OrvaneNotificationsHelper::configure(const Configuration& conf) {
    std::vector<UNNotificationCategory> categories;
    for (const auto& category : conf.getCategories()) {
        auto converted = notificationCategory(category);
        if (!converted) {
            VKTLogError("OrvaneNotificationsHelper", [&] {
                return "Updating configuration failed with error: " +
                       converted.error()->localizedDescription();
            });
            return;
        }
        categories.push_back(std::move(converted).value());
    }
    // The pointer to const is part of the contract: the observer casts the posted value to exactly
    // this shared_ptr type.
    auto configuration = std::make_shared<const NotificationsConfiguration>(std::move(categories));
    NotificationCenter::defaultCenter()->post(didUpdateNotificationsConfigurationNotification, this,
                                              {{configurationKey, configuration}});
}

Result<UNNotificationCategory> OrvaneNotificationsHelper::notificationCategory(
    const Category& category) {
    if (category.identifier.empty())
        return invalidValue("The `identifier` value is invalid.");
    // Only the "local" category may come without actions. With an empty list, "local" is
    // converted, while a category named "reply" is refused.
    if (category.identifier != "local" && category.actions.empty())
        return invalidValue("The `actions` value invalid.");
    UNNotificationCategory result;
    result.identifier = category.identifier;
    for (const auto& action : category.actions)
        result.actions.push_back(notificationAction(action));
    return result;
}

// The three options are independent and can be combined. An activationMode other than
// "foreground", including an empty one, leaves that option out, so choosing the action does not
// bring the application to the front.
UNNotificationAction OrvaneNotificationsHelper::notificationAction(const CategoryAction& action) {
    UNNotificationActionOptions options;
    if (action.authenticationRequired)
        options.insert(UNNotificationActionOption::authenticationRequired);
    if (action.activationMode == "foreground")
        options.insert(UNNotificationActionOption::foreground);
    if (action.destructive)
        options.insert(UNNotificationActionOption::destructive);
    UNNotificationAction result{action.identifier, action.title, options, std::nullopt};
    // Setting textInput is what makes this a text-entry action; absent titles become empty
    // strings.
    if (action.type == "textInput") {
        result.textInput = UNTextInputNotificationFields{action.textInputButtonTitle.value_or(""),
                                                         action.textInputPlaceholder.value_or("")};
    }
    return result;
}

// Without a client configuration the flag counts as false, and the chain moves on to the next
// handler.
bool OrvaneNotificationHandler::canHandle(const UNNotificationResponse&) {
    return NotificationClientMode::isOrvane();
}

void OrvaneNotificationHandler::handle(const UNNotificationResponse& response,
                                       Completion completion) {
    // Stored before posting, so the response is kept even when post returns an error. Posting is
    // synchronous, and the completion has run by the time this method returns.
    cachedResponse_ = response;
    completion(post(response));
}

// There is no completion to inform here, so an error from post ends in the log.
void OrvaneNotificationHandler::handleCachedResponse(const UNNotificationResponse& response) {
    cachedResponse_ = response;
    if (auto error = post(response)) {
        VKTLogError("OrvaneNotificationHandler", [&] {
            return "Error while handling notification " + error->localizedDescription();
        });
    }
}

ErrorPtr OrvaneNotificationHandler::post(const UNNotificationResponse& response) {
    auto handle = payloadText(response, "InsHandle");
    auto actionName = payloadText(response, "ActionName");
    if (!handle || !actionName) {
        return makeNotificationRequestError(
            VKTLocalizedFormat("Could not find action matching %@.", {"InsHandle/ActionName"}));
    }
    // Observers must cast to the stored types: the handle and the action name are plain strings,
    // but the case identifier is an optional string. Its key is present even when the payload has
    // no "CaseId"; the optional is then empty.
    NotificationCenter::defaultCenter()->post(
        OrvaneNotification::didReceiveActionNotification, this,
        {{OrvaneNotification::insHandleKey, *handle},
         {OrvaneNotification::actionNameKey, *actionName},
         {OrvaneNotification::caseIdKey, payloadText(response, "CaseId")}});
    return nullptr;
}
