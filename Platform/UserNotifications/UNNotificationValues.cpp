/*
 * Checks and builds time-interval triggers, writes the one-line descriptions of triggers, requests
 * and responses, and drops duplicate categories. Descriptions nest: a response's text holds its
 * request's, which holds its trigger's through the virtual call.
 */
#include <fmt/format.h>

#include <algorithm>

#include "Platform/Foundation/Precondition.h"
#include "Platform/UserNotifications/UNNotificationCategory.h"
#include "Platform/UserNotifications/UNNotificationRequest.h"
#include "Platform/UserNotifications/UNNotificationResponse.h"

// NaN fails too, since it does not compare greater than 0. An interval of 30 passes when it fires
// once but not when it repeats; 60 passes both ways.
bool UNTimeIntervalNotificationTrigger::isValid(double timeInterval, bool repeats) {
    return timeInterval > 0 && (!repeats || timeInterval >= minimumRepeatingInterval);
}

std::shared_ptr<const UNTimeIntervalNotificationTrigger> UNTimeIntervalNotificationTrigger::make(
    double timeInterval, bool repeats) {
    // Together these two checks equal isValid(), split so that each failure has its own message.
    // The public constructor checks nothing.
    veltra::precondition(timeInterval > 0, "time interval must be greater than 0");
    veltra::precondition(!repeats || timeInterval >= minimumRepeatingInterval,
                         "time interval must be at least 60 if repeating");
    return std::make_shared<UNTimeIntervalNotificationTrigger>(timeInterval, repeats);
}

std::string UNTimeIntervalNotificationTrigger::description() const {
    return fmt::format("<UNTimeIntervalNotificationTrigger: repeats: {}, timeInterval: {}>",
                       repeats() ? "YES" : "NO", timeInterval_);
}

std::string UNCalendarNotificationTrigger::description() const {
    std::string fields;
    // Each set field brings its own leading space, so the format below has none after
    // "dateComponents:". Hour 9 and minute 30 give "dateComponents: Hour: 9 Minute: 30"; unset
    // fields are left out.
    const auto add = [&](const char* name, const std::optional<std::int64_t>& value) {
        if (value)
            fields += fmt::format(" {}: {}", name, *value);
    };
    add("Year", dateComponents_.year);
    add("Month", dateComponents_.month);
    add("Day", dateComponents_.day);
    add("Hour", dateComponents_.hour);
    add("Minute", dateComponents_.minute);
    return fmt::format("<UNCalendarNotificationTrigger: repeats: {}, dateComponents:{}>",
                       repeats() ? "YES" : "NO", fields);
}

std::string UNNotificationRequest::description() const {
    return fmt::format("<UNNotificationRequest: identifier: {}, category: {}, trigger: {}>",
                       identifier, content.categoryIdentifier,
                       trigger ? trigger->description() : std::string("(null)"));
}

std::string UNNotificationResponse::description() const {
    return fmt::format("<UNNotificationResponse: actionIdentifier: {}, notification: {}>",
                       actionIdentifier, notification.request.description());
}

UNNotificationCategorySet makeCategorySet(std::vector<UNNotificationCategory> categories) {
    UNNotificationCategorySet set;
    for (auto& category : categories) {
        // Whole values are compared, so two categories that share an identifier but differ in
        // their options both stay.
        if (std::find(set.begin(), set.end(), category) == set.end())
            set.push_back(std::move(category));
    }
    return set;
}
