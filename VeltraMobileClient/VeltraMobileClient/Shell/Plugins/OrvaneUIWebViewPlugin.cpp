/*
 * Turns three page calls, exported to JavaScript as `o4e`, into one kind of in-app notification.
 * Each exported method passes its two arguments to handle(), which checks the mode and the
 * arguments, posts the action with its user info, and settles the promise. Whoever observes the
 * notification does the actual work, and the page learns only that the request was posted.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/OrvaneUIWebViewPlugin.h"

#include <optional>
#include <string>

#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/OrvaneNotificationHandling.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSPromise.h"

namespace {

// Accepts only genuine JavaScript strings: a number such as 42 gives nothing rather than "42".
// Text is not trimmed, so a single space counts as non-empty.
std::optional<std::string> nonEmptyString(const VKTJSValue& value) {
    if (!value.isString())
        return std::nullopt;
    auto text = value.stringValueIfPresent();
    if (!text || text->empty())
        return std::nullopt;
    return text;
}

}  // namespace

// Built once on first use and shared by all instances. The selector strings tie each method to its
// two page arguments and the promise, so they must change together with the signatures.
const VKTJSExport& OrvaneUIWebViewPlugin::exportTable() {
    static const VKTJSExport table =
        VKTJSExport::of<OrvaneUIWebViewPlugin>("o4e")
            .protocol("OrvaneUIWebViewPluginExport")
            .method<&OrvaneUIWebViewPlugin::createWork>("createWork::promise:")
            .method<&OrvaneUIWebViewPlugin::openAssignment>("openAssignment::promise:")
            .method<&OrvaneUIWebViewPlugin::openWorkByHandle>("openWorkByHandle::promise:");
    return table;
}

void OrvaneUIWebViewPlugin::createWork(const VKTJSValue& className, const VKTJSValue& flowType,
                                       std::shared_ptr<VKTJSPromise> promise) {
    handle(Request::createWork, className, flowType, promise);
}

void OrvaneUIWebViewPlugin::openAssignment(const VKTJSValue& handle, const VKTJSValue& second,
                                           std::shared_ptr<VKTJSPromise> promise) {
    // `this->` is needed because the parameter `handle` hides the method of the same name.
    this->handle(Request::openAssignment, handle, second, promise);
}

void OrvaneUIWebViewPlugin::openWorkByHandle(const VKTJSValue& handle, const VKTJSValue& second,
                                             std::shared_ptr<VKTJSPromise> promise) {
    this->handle(Request::openWorkByHandle, handle, second, promise);
}

void OrvaneUIWebViewPlugin::handle(Request request, const VKTJSValue& first,
                                   const VKTJSValue& second,
                                   const std::shared_ptr<VKTJSPromise>& promise) {
    // The mode is checked before the arguments, so a call in the wrong mode gets that error even
    // when its arguments are missing too. Each path through this method settles the promise
    // exactly once.
    if (!VKTVeltra::shared()->orvaneUIMode()) {
        promise->reject(VKTJSError("Error", wrongModeMessage));
        return;
    }
    const auto firstText = nonEmptyString(first);
    const auto secondText = nonEmptyString(second);
    // Both arguments are required for all three requests, although only createWork puts the second
    // one into the notification.
    if (!firstText || !secondText) {
        const char* pageName = request == Request::createWork       ? "createWork"
                               : request == Request::openAssignment ? "openAssignment"
                                                                    : "openWorkByHandle";
        const std::string message =
            std::string("Required parameters not provided - cannot handle `") + pageName +
            "` request.";
        VKTLogError(*this, message.c_str());
        promise->reject(VKTJSError("Error", message));
        return;
    }
    UserInfo userInfo;
    switch (request) {
        case Request::createWork:
            // The values are wrapped in `std::string` explicitly because the user info keeps the
            // exact type: a bare character pointer would not be found by a reader that casts to a
            // string.
            userInfo = {
                {OrvaneNotification::classNameKey, *firstText},
                {OrvaneNotification::flowTypeKey, *secondText},
                {OrvaneNotification::actionNameKey, std::string(OrvaneNotification::createAction)}};
            break;
        case Request::openAssignment:
            // Uses the same handle key as openWorkByHandle, so observers must tell the two apart
            // by the action name.
            userInfo = {{OrvaneNotification::insHandleKey, *firstText},
                        {OrvaneNotification::actionNameKey,
                         std::string(OrvaneNotification::openAssignmentAction)}};
            break;
        case Request::openWorkByHandle:
            userInfo = {{OrvaneNotification::insHandleKey, *firstText},
                        {OrvaneNotification::actionNameKey,
                         std::string(OrvaneNotification::openCaseAction)}};
            break;
    }
    NotificationCenter::defaultCenter()->post(OrvaneNotification::didReceiveActionNotification,
                                              this, std::move(userInfo));
    // Resolves without a value once the notification is posted; it does not say that a case or
    // assignment was opened.
    promise->resolve();
}
