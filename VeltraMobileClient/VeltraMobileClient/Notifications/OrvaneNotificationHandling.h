#pragma once
// Notifications in the native case UI: the engine's notification categories become platform
// categories for the notifications plug-in, and a push response asks the native shell to open
// the case or assignment it names.

#include <optional>

#include "Orvane/Host/NotificationHelper.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationFormats.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationHandler.h"

// The native shell's action notification: its name, user-info keys and action names.
struct OrvaneNotification {
    static constexpr const char* didReceiveActionNotification =
        "OrvaneNotificationDidReceiveActionNotification";
    // std::string values, except the case identifier: std::optional<std::string>, nothing when
    // the payload has none.
    static constexpr const char* insHandleKey = "OpenPushInsHandle";
    static constexpr const char* actionNameKey = "OpenPushActionName";
    static constexpr const char* caseIdKey = "OpenPushCaseId";
    static constexpr const char* classNameKey = "ClassName";
    static constexpr const char* flowTypeKey = "FlowType";
    static constexpr const char* attachmentKey = "AttachmentId";
    static constexpr const char* createAction = "CREATE WORK";
    static constexpr const char* openAssignmentAction = "OPEN ASSIGNMENT";
    static constexpr const char* openCaseAction = "OPEN CASE";
    static constexpr const char* downloadAttachmentAction = "DOWNLOAD ATTACHMENT";
    static constexpr const char* cancelDownloadAttachmentAction = "CANCEL DOWNLOAD ATTACHMENT";
};

// The client's side of the engine's notification helper: converts the engine's categories and
// posts them for the notifications application plug-in, which installs them.
class OrvaneNotificationsHelper : public orvane::NotificationHelper {
  public:
    static constexpr const char* didUpdateNotificationsConfigurationNotification =
        "didUpdateNotificationsConfigurationNotification";
    // A std::shared_ptr<const NotificationsConfiguration>.
    static constexpr const char* configurationKey = "VKAPushConfigurationKey";

    // Posts synchronously on the calling thread; an invalid category is logged and nothing is
    // posted, so the installed categories stay.
    void configure(const Configuration& conf) override;

    static Result<UNNotificationCategory> notificationCategory(const Category& category);
    static UNNotificationAction notificationAction(const CategoryAction& action);
};

// Takes push responses in the native shell.
class OrvaneNotificationHandler : public NotificationHandler {
  public:
    // When the client configuration's `orvane` flag is on.
    bool canHandle(const UNNotificationResponse& response) override;
    void handle(const UNNotificationResponse& response, Completion completion) override;
    // The shell's replay of a response it may have missed: posts again, logging a payload that
    // names no action.
    void handleCachedResponse(const UNNotificationResponse& response);

    // The last response taken; never cleared.
    const std::optional<UNNotificationResponse>& cachedResponse() const { return cachedResponse_; }

  private:
    // The 1401 error when the payload lacks "InsHandle" or "ActionName".
    ErrorPtr post(const UNNotificationResponse& response);

    std::optional<UNNotificationResponse> cachedResponse_;
};
