/*
 * Answers a notification button by sending the request that the push payload holds under the
 * chosen action's identifier. Both canHandle and handle look the action up afresh in the response,
 * so no state is kept between them. The target's origin is checked before the request is built,
 * and each path through handle reports its outcome through the completion.
 */
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NativeHandler.h"

#include <optional>

#include "Platform/Foundation/URLOrigin.h"
#include "Platform/UserNotifications/UNUserNotificationCenter.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTMLFormRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

namespace {

std::optional<InteractiveNotificationAction> actionFor(const UNNotificationResponse& response) {
    auto actions = notificationActions(response.notification.request.content);
    auto found = actions.find(response.actionIdentifier);
    // Also the result for a plain tap, unless the payload has an entry under that identifier.
    if (found == actions.end())
        return std::nullopt;
    return std::move(found->second);
}

ErrorPtr foreignOriginError(const URL& url) {
    // A URL without an origin is named in full in the message.
    const auto origin = URLOrigin::of(url);
    return makeError(NativeHandler::errorDomain, NativeHandler::foreignOriginErrorCode,
                     VKTLocalizedFormat("The notification action was not sent: %@ is not the "
                                        "configured server.",
                                        {origin ? origin->text() : url.absoluteString()}));
}

}  // namespace

bool NativeHandler::canHandle(const UNNotificationResponse& response) {
    return actionFor(response).has_value();
}

void NativeHandler::handle(const UNNotificationResponse& response, Completion completion) {
    auto action = actionFor(response);
    // Reached when handle is called without a successful canHandle; the caller still gets its
    // completion, with an error.
    if (!action) {
        completion(makeNotificationRequestError(
            VKTLocalizedFormat("Could not find action matching %@.", {response.actionIdentifier})));
        return;
    }
    // This must stay ahead of send: the request carries the user's token, which must not reach
    // another origin.
    if (!VKTHTTPSession::isServerURL(action->url)) {
        auto error = foreignOriginError(action->url);
        VKTLogError("NativeHandler", [&] { return error->localizedDescription(); });
        completion(std::move(error));
        return;
    }
    auto task = VKTHTTPSession::shared()->send<VKTHTTPResponse>(
        makeRequest(*action, response),
        [completion =
             std::move(completion)](Result<std::shared_ptr<VKTHTTPResponse>> result) mutable {
            // A null error means success; otherwise the session's error is passed on unchanged.
            completion(result ? nullptr : result.error());
        });
    task->resume();
}

std::shared_ptr<VKTHTMLFormRequest> NativeHandler::makeRequest(
    const InteractiveNotificationAction& action, const UNNotificationResponse& response) {
    const auto method =
        VKTHTTPRequest::methodFromRawValue(action.method).value_or(VKTHTTPRequest::Method::post);
    auto request = std::make_shared<VKTHTMLFormRequest>(method, action.url, 60);
    // Params come from a map, so the fields go out sorted by name. A list is used because it can
    // hold "Message" twice, once from the params and once from the typed text.
    std::vector<URLQueryItem> items;
    for (const auto& [name, value] : action.params)
        items.push_back({name, value});
    if (response.userText)
        items.push_back({"Message", *response.userText});
    request->setHTMLFormBody(std::move(items));
    return request;
}
