#pragma once
// The user's answer to a delivered notification: which action they chose and, for a text-input
// action, what they typed.

#include <optional>
#include <string>

#include "Platform/UserNotifications/UNNotificationRequest.h"

// The user opened the notification itself.
inline constexpr const char* UNNotificationDefaultActionIdentifier =
    "UNNotificationDefaultActionIdentifier";
// The user dismissed the notification.
inline constexpr const char* UNNotificationDismissActionIdentifier =
    "UNNotificationDismissActionIdentifier";

struct UNNotificationResponse {
    UNNotification notification;
    std::string actionIdentifier;
    // Present for the response to a text-input action.
    std::optional<std::string> userText;

    bool isTextInputResponse() const { return userText.has_value(); }
    std::string description() const;
};
