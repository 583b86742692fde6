#pragma once
// The handler for interactive push actions: when the user picks an action button whose request
// the push payload carries ("aps" → "actions"), it sends that request, with the text the user
// typed, and completes when the server answered. The request carries the user's bearer token, so
// it goes only to the configured server's origin; any other URL is refused without a request.

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationFormats.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationHandler.h"

class VKTHTMLFormRequest;

class NativeHandler : public NotificationHandler {
  public:
    static constexpr const char* errorDomain = "NativeHandlerErrorDomain";
    static constexpr std::int64_t foreignOriginErrorCode = 1;

    // When the payload carries a request for the chosen action.
    bool canHandle(const UNNotificationResponse& response) override;
    // Main thread; the completion runs where the HTTP session reports the outcome.
    void handle(const UNNotificationResponse& response, Completion completion) override;

    // The form request for the action: its method (POST for any other text), URL, a 60-second
    // time-out, the params and, for a text-input response, "Message" last.
    static std::shared_ptr<VKTHTMLFormRequest> makeRequest(
        const InteractiveNotificationAction& action, const UNNotificationResponse& response);
};
