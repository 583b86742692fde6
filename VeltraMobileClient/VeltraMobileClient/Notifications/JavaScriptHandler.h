#pragma once
// The handler for the web portal: it keeps each response and posts it for the notifications
// page plug-ins, which hand it to their pages.

#include <optional>

#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationHandler.h"

class JavaScriptHandler : public NotificationHandler {
  public:
    static constexpr const char* didReceiveResponseNotification =
        "JavaScriptHandlerDidReceiveResponseNotification";
    // The UNNotificationResponse of the notification.
    static constexpr const char* responseKey = "response";

    // Without a client configuration, or with its `orvane` flag off.
    bool canHandle(const UNNotificationResponse& response) override;
    void handle(const UNNotificationResponse& response, Completion completion) override;

    // The last response taken; never cleared, so every new page still hears it.
    const std::optional<UNNotificationResponse>& cachedResponse() const { return cachedResponse_; }

  private:
    std::optional<UNNotificationResponse> cachedResponse_;
};
