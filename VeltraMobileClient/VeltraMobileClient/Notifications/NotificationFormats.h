#pragma once
// The JSON objects of notifications and their conversions to and from the platform's
// notification values: requests and triggers that the page schedules, the request and response
// JSON it receives, the categories of the portal metadata, and the interactive actions a push
// payload carries. Plain functions without state; a value of the wrong type counts as absent.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UserNotifications/UNNotificationCategory.h"
#include "Platform/UserNotifications/UNNotificationRequest.h"
#include "Platform/UserNotifications/UNNotificationResponse.h"
#include "Platform/UserNotifications/UNUserNotificationCenter.h"

namespace boost::json {
class object;
class value;
}  // namespace boost::json

// What the client asks the user to allow, on every request: badge, sound and alert.
inline constexpr UNAuthorizationOptions badgeSoundAlert{
    UNAuthorizationOption::badge, UNAuthorizationOption::sound, UNAuthorizationOption::alert};

// Request objects, triggers and the two "UNErrorDomain" refusals.
Result<UNNotificationRequest> makeNotificationRequest(const boost::json::object& object);
// Nothing (no error) for an object without a text "type".
Result<UNNotificationTriggerPtr> makeNotificationTrigger(const boost::json::object& object);
// Intervals the platform would not take (0 or less, under 60 seconds when repeating) are
// refused here with error 1401, instead of stopping the process.
Result<UNNotificationTriggerPtr> makeTimeIntervalTrigger(const boost::json::object& object);
UNNotificationTriggerPtr makeCalendarTrigger(const boost::json::object& object);

// The error 1401 of "UNErrorDomain": a notification request or response that cannot be used.
ErrorPtr makeNotificationRequestError(std::string localizedDescription);

// Output JSON: {} for a push (or any other) trigger.
boost::json::object triggerJSON(const UNNotificationTrigger& trigger);
boost::json::object requestJSON(const UNNotificationRequest& request);
boost::json::object responseJSON(const UNNotificationResponse& response);

// Categories and their actions; errors of "NSCocoaErrorDomain" 4866.
Result<UNNotificationCategory> makeNotificationCategory(const boost::json::object& object);
Result<UNNotificationAction> makeNotificationAction(const boost::json::object& object);
UNNotificationActionOptions notificationActionOptions(const boost::json::object& object);

// One request of a push payload's "aps" → "actions".
struct InteractiveNotificationAction {
    URL url;
    std::string method = "POST";  // upper case
    std::map<std::string, std::string> params;

    // Fails with "NSCocoaErrorDomain" 4865 without a usable "url".
    static Result<InteractiveNotificationAction> make(const boost::json::object& object);
    bool operator==(const InteractiveNotificationAction&) const = default;
};

// The interactive actions of a push's content by action identifier; empty unless "aps" →
// "actions" is an object of objects. Entries that do not convert are left out.
std::map<std::string, InteractiveNotificationAction> notificationActions(
    const UNNotificationContent& content);

// The user info of a notification's content as a JSON object.
boost::json::object userInfoJSON(const UNNotificationContent& content);

// The categories to install.
class NotificationsConfiguration {
  public:
    explicit NotificationsConfiguration(std::vector<UNNotificationCategory> categories)
        : categories_(makeCategorySet(std::move(categories))) {}

    // From a notifications configuration object; the first category's error otherwise.
    static Result<std::shared_ptr<const NotificationsConfiguration>> make(
        const boost::json::object& dictionary);

    const UNNotificationCategorySet& categories() const { return categories_; }

  private:
    UNNotificationCategorySet categories_;
};
