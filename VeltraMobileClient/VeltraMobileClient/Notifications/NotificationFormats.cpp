/*
 * Converts notifications between JSON and the platform's notification types, and reads the request
 * actions carried in a push payload. The small readers at the top decide how a missing or mistyped
 * value is treated; the builders on top of them fail only for values they cannot do without, and
 * return the first error met. Requests are built from the content and a trigger, and a
 * configuration from categories, which are built from actions. The JSON writers use mostly the
 * same keys as the readers.
 */
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationFormats.h"

#include <boost/json.hpp>

#include <cmath>
#include <limits>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/UserNotifications/UNUserNotificationCenter.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

namespace json = boost::json;

namespace {

// Null both for a missing key and for a value that is not a string. The pointer refers into the
// object, so it must not outlive it.
const json::string* stringAt(const json::object& object, std::string_view key) {
    const auto* value = object.if_contains(key);
    return value ? value->if_string() : nullptr;
}

// For optional texts: missing, mistyped and empty values all come out as an empty string. Use
// stringAt where the difference matters.
std::string textAt(const json::object& object, std::string_view key) {
    const auto* text = stringAt(object, key);
    return text ? std::string(*text) : std::string();
}

std::optional<double> numberAt(const json::object& object, std::string_view key) {
    const auto* value = object.if_contains(key);
    if (!value || !value->is_number())
        return std::nullopt;
    // Integers are converted too, so 60 and 60.0 give the same result.
    return value->to_number<double>();
}

// A number without a fractional part, within the 64-bit range.
std::optional<std::int64_t> integralAt(const json::object& object, std::string_view key) {
    const auto* value = object.if_contains(key);
    if (!value)
        return std::nullopt;
    if (const auto* integer = value->if_int64())
        return *integer;
    // An unsigned value above the signed maximum is refused here, since the cast would turn it
    // into a negative number.
    if (const auto* unsignedInteger = value->if_uint64()) {
        if (*unsignedInteger <=
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(*unsignedInteger);
        return std::nullopt;
    }
    if (const auto* real = value->if_double()) {
        // 5.0 gives 5, while 5.5 gives nothing. The bound 9.2e18 lies just below 2^63 (about
        // 9.223e18), so the cast cannot overflow.
        if (std::isfinite(*real) && std::trunc(*real) == *real && std::fabs(*real) < 9.2e18)
            return static_cast<std::int64_t>(*real);
    }
    return std::nullopt;
}

// A fractional badge is cut to its whole part, as the platform's number conversion does.
std::int64_t badgeAt(const json::object& object) {
    // Whole numbers are tried first because a detour through double would lose digits above 2^53.
    // What is left is a fraction, a number out of range or no number: 3.7 gives 3, -3.7 gives -3,
    // and 1e19 or a text gives 0.
    if (auto integral = integralAt(object, "badge"))
        return *integral;
    const auto number = numberAt(object, "badge");
    if (!number || !std::isfinite(*number) || std::fabs(*number) >= 9.2e18)
        return 0;
    return static_cast<std::int64_t>(*number);
}

bool flagAt(const json::object& object, std::string_view key) {
    const auto* value = object.if_contains(key);
    const auto* flag = value ? value->if_bool() : nullptr;
    // Only a JSON true counts; the text "true" and the number 1 both read as false.
    return flag && *flag;
}

const json::object* objectAt(const json::object& object, std::string_view key) {
    const auto* value = object.if_contains(key);
    return value ? value->if_object() : nullptr;
}

// The array under `key` when every element is an object.
const json::array* arrayOfObjectsAt(const json::object& object, std::string_view key) {
    const auto* value = object.if_contains(key);
    const auto* array = value ? value->if_array() : nullptr;
    if (!array)
        return nullptr;
    // One element of another type rejects the whole array, so callers can use as_object() on each
    // element without checking. An empty array passes and is not null.
    for (const auto& element : *array) {
        if (!element.is_object())
            return nullptr;
    }
    return array;
}

json::value optionalJSON(const std::optional<std::int64_t>& value) {
    // An unset component is written as null rather than left out, so the keys of a calendar
    // trigger are the same each time.
    return value ? json::value(*value) : json::value(nullptr);
}

ErrorPtr identifierError() {
    return std::make_shared<const CocoaError>(CocoaError::coderInvalidValue,
                                              "The `identifier` value is missing or invalid.");
}

}  // namespace

ErrorPtr makeNotificationRequestError(std::string localizedDescription) {
    // The domain and code are the same for each caller; only the message tells the failures apart.
    return makeError(UNErrorDomain,
                     static_cast<std::int64_t>(UNErrorCode::notificationInvalidNoContent),
                     std::move(localizedDescription));
}

Result<UNNotificationRequest> makeNotificationRequest(const json::object& object) {
    // The identifier is the one required field. The other content fields fall back to empty or
    // unset values, but a bad trigger also fails the request.
    const auto* identifier = stringAt(object, "identifier");
    if (!identifier)
        return makeNotificationRequestError(
            VKTLocalizedString("Notification identifier not found."));

    UNNotificationContent content;
    content.title = textAt(object, "title");
    content.subtitle = textAt(object, "subtitle");
    content.body = textAt(object, "body");
    // The badge is set even when the key is absent, and is then 0, which on this platform removes
    // the app icon's badge.
    content.badge = badgeAt(object);
    // Without a sound text the content keeps its default; "default" selects the system sound, and
    // other texts are taken as a sound's name.
    if (const auto* sound = stringAt(object, "sound")) {
        content.sound = *sound == "default" ? UNNotificationSound::defaultSound()
                                            : UNNotificationSound::named(std::string(*sound));
    }
    content.categoryIdentifier = textAt(object, "category");
    if (const auto* userInfo = objectAt(object, "userInfo")) {
        auto converted = propertyListFromJSON(*userInfo);
        if (auto* dictionary = converted.dictionaryValue())
            content.userInfo = std::move(*dictionary);
    }

    // An empty object stands in for a missing trigger, so that case takes the same path as a
    // trigger without a type. It is static because the conditional below then refers to it without
    // copying either object.
    static const json::object noTrigger;
    const auto* triggerObject = objectAt(object, "trigger");
    auto trigger = makeNotificationTrigger(triggerObject ? *triggerObject : noTrigger);
    if (!trigger)
        return trigger.error();
    return UNNotificationRequest{std::string(*identifier), std::move(content),
                                 std::move(trigger).value()};
}

Result<UNNotificationTriggerPtr> makeNotificationTrigger(const json::object& object) {
    const auto* type = stringAt(object, "type");
    // No type is a success holding a null pointer, not an error: the platform delivers a request
    // without a trigger right away. A type that is present but unknown is an error.
    if (!type)
        return UNNotificationTriggerPtr();
    if (equalsIgnoringASCIICase(*type, "timeInterval"))
        return makeTimeIntervalTrigger(object);
    if (equalsIgnoringASCIICase(*type, "calendar"))
        return makeCalendarTrigger(object);
    return makeNotificationRequestError(VKTLocalizedString("Invalid notification trigger type."));
}

Result<UNNotificationTriggerPtr> makeTimeIntervalTrigger(const json::object& object) {
    // The default of 60 seconds is also the least allowed for a repeating trigger, so leaving out
    // the interval works with and without "repeat". An interval of 30 passes only without it.
    const double interval = numberAt(object, "interval").value_or(60);
    const bool repeats = flagAt(object, "repeat");
    // Checked before make is called, so a bad interval comes back as an error the caller can
    // report.
    if (!UNTimeIntervalNotificationTrigger::isValid(interval, repeats)) {
        return makeNotificationRequestError(
            VKTLocalizedString("Invalid notification trigger interval: it must be greater than 0, "
                               "and at least 60 seconds when the notification repeats."));
    }
    return UNNotificationTriggerPtr(UNTimeIntervalNotificationTrigger::make(interval, repeats));
}

UNNotificationTriggerPtr makeCalendarTrigger(const json::object& object) {
    // Components that are missing or not whole numbers stay unset, and the platform matches only
    // those that are set. With hour 9, minute 30 and repeat true, the trigger fires each day at
    // 9:30.
    DateComponents components;
    components.year = integralAt(object, "year");
    components.month = integralAt(object, "month");
    components.day = integralAt(object, "day");
    components.hour = integralAt(object, "hour");
    components.minute = integralAt(object, "minute");
    return std::make_shared<UNCalendarNotificationTrigger>(components, flagAt(object, "repeat"));
}

json::object triggerJSON(const UNNotificationTrigger& trigger) {
    // The keys match those makeNotificationTrigger reads, so the result can be turned back into a
    // trigger. Null components read back as unset.
    if (const auto* interval = dynamic_cast<const UNTimeIntervalNotificationTrigger*>(&trigger)) {
        return {{"type", "timeInterval"},
                {"interval", interval->timeInterval()},
                {"repeat", interval->repeats()}};
    }
    if (const auto* calendar = dynamic_cast<const UNCalendarNotificationTrigger*>(&trigger)) {
        const auto& components = calendar->dateComponents();
        return {{"type", "calendar"},
                {"year", optionalJSON(components.year)},
                {"month", optionalJSON(components.month)},
                {"day", optionalJSON(components.day)},
                {"hour", optionalJSON(components.hour)},
                {"minute", optionalJSON(components.minute)},
                {"repeat", calendar->repeats()}};
    }
    // Another kind of trigger gives an empty object, which a reader can tell from the null that
    // requestJSON writes when there is no trigger.
    return {};
}

json::object userInfoJSON(const UNNotificationContent& content) {
    auto value = propertyListToJSON(PropertyList(content.userInfo));
    // The type is checked before as_object(), which throws on a value that is not an object; the
    // caller gets an object in either case.
    return value.is_object() ? std::move(value.as_object()) : json::object();
}

json::object requestJSON(const UNNotificationRequest& request) {
    const auto& content = request.content;
    // An unset badge is written as 0, the same value badgeAt gives for a missing one. The sound is
    // not part of the output.
    return {{"identifier", request.identifier},
            {"title", content.title},
            {"subtitle", content.subtitle},
            {"body", content.body},
            {"badge", content.badge.value_or(0)},
            {"category", content.categoryIdentifier},
            {"userInfo", userInfoJSON(content)},
            {"trigger",
             request.trigger ? json::value(triggerJSON(*request.trigger)) : json::value(nullptr)}};
}

json::object responseJSON(const UNNotificationResponse& response) {
    json::object result{{"notification", requestJSON(response.notification.request)}};
    // A tap on the notification itself and its dismissal are platform identifiers, not buttons, so
    // neither gets an "action" entry. A button "reply" with the text "Hi" gives {"id": "reply",
    // "userText": "Hi"}; without a text input the "userText" key is absent.
    if (response.actionIdentifier != UNNotificationDefaultActionIdentifier &&
        response.actionIdentifier != UNNotificationDismissActionIdentifier) {
        json::object action{{"id", response.actionIdentifier}};
        if (response.userText)
            action["userText"] = *response.userText;
        result["action"] = std::move(action);
    }
    return result;
}

UNNotificationActionOptions notificationActionOptions(const json::object& object) {
    UNNotificationActionOptions options;
    // The options are compared as texts: "true" sets one, while a JSON true reads as an empty text
    // and does not. Likewise, an activation mode other than "foreground" adds no option.
    if (textAt(object, "authenticationRequired") == "true")
        options.insert(UNNotificationActionOption::authenticationRequired);
    if (textAt(object, "destructive") == "true")
        options.insert(UNNotificationActionOption::destructive);
    if (textAt(object, "activationMode") == "foreground")
        options.insert(UNNotificationActionOption::foreground);
    return options;
}

Result<UNNotificationAction> makeNotificationAction(const json::object& object) {
    const auto* identifier = stringAt(object, "identifier");
    if (!identifier)
        return identifierError();
    // Starts as a plain button; the text input fields are filled in only for the type "textInput".
    // A missing title becomes an empty text and is no error.
    UNNotificationAction action{std::string(*identifier), textAt(object, "title"),
                                notificationActionOptions(object), std::nullopt};
    if (textAt(object, "type") == "textInput") {
        action.textInput = UNTextInputNotificationFields{textAt(object, "textInputButtonTitle"),
                                                         textAt(object, "textInputPlaceholder")};
    }
    return action;
}

Result<UNNotificationCategory> makeNotificationCategory(const json::object& object) {
    const auto* identifier = stringAt(object, "identifier");
    if (!identifier)
        return identifierError();
    const auto* actionObjects = arrayOfObjectsAt(object, "actions");
    // The array must be present, though it may be empty: a category without buttons is valid, one
    // without the key is not.
    if (!actionObjects) {
        return ErrorPtr(std::make_shared<const CocoaError>(
            CocoaError::coderInvalidValue, "The `actions` value is missing or invalid."));
    }
    UNNotificationCategory category;
    category.identifier = std::string(*identifier);
    for (const auto& element : *actionObjects) {
        auto action = makeNotificationAction(element.as_object());
        // One bad action fails the whole category, so a category is not registered with some of
        // its buttons missing.
        if (!action)
            return action.error();
        category.actions.push_back(std::move(action).value());
    }
    return category;
}

Result<std::shared_ptr<const NotificationsConfiguration>> NotificationsConfiguration::make(
    const json::object& dictionary) {
    std::vector<UNNotificationCategory> categories;
    // Unlike a category's actions, the categories are optional: when the array is missing or has
    // an element that is no object, the configuration is made with none. An object that is no
    // valid category fails the whole configuration instead.
    if (const auto* categoryObjects = arrayOfObjectsAt(dictionary, "categories")) {
        for (const auto& element : *categoryObjects) {
            auto category = makeNotificationCategory(element.as_object());
            if (!category)
                return category.error();
            categories.push_back(std::move(category).value());
        }
    }
    return std::make_shared<const NotificationsConfiguration>(std::move(categories));
}

Result<InteractiveNotificationAction> InteractiveNotificationAction::make(
    const json::object& object) {
    const auto* urlText = stringAt(object, "url");
    // The URL is the only required value. A missing text and one that cannot be made into a URL
    // end in the same error.
    auto url = urlText ? urlEscapingAndTrimming(std::string_view(*urlText)) : std::nullopt;
    if (!url) {
        return ErrorPtr(std::make_shared<const CocoaError>(CocoaError::coderValueNotFound));
    }
    InteractiveNotificationAction action{std::move(*url)};
    if (const auto* method = stringAt(object, "method"))
        action.method = asciiUppercase(std::string(*method));
    if (const auto* params = objectAt(object, "params")) {
        // Collected apart and moved in only when each value is a text, so the params are taken
        // whole or not at all. With {"a": "1", "b": 2}, "a" is dropped as well, and the action is
        // still made.
        std::map<std::string, std::string> values;
        bool allTexts = true;
        for (const auto& [key, value] : *params) {
            if (!value.is_string()) {
                allTexts = false;
                break;
            }
            values.emplace(std::string(key), std::string(value.get_string()));
        }
        if (allTexts)
            action.params = std::move(values);
    }
    return action;
}

std::map<std::string, InteractiveNotificationAction> notificationActions(
    const UNNotificationContent& content) {
    std::map<std::string, InteractiveNotificationAction> actions;
    // Each step gives null when a level is missing or not a dictionary, and the next step passes
    // the null on. A push without actions thus gives an empty map.
    const auto* aps = content.userInfo.find("aps");
    const auto* apsDictionary = aps ? aps->dictionaryValue() : nullptr;
    const auto* entries = apsDictionary ? apsDictionary->find("actions") : nullptr;
    const auto* entriesDictionary = entries ? entries->dictionaryValue() : nullptr;
    if (!entriesDictionary)
        return actions;
    // A first pass over the entries, before one is converted: a single entry that is no dictionary
    // empties the whole result. The as_object() call in the second loop relies on this.
    for (const auto& entry : *entriesDictionary) {
        if (!entry.value.dictionaryValue())
            return {};
    }
    for (const auto& entry : *entriesDictionary) {
        const auto value = propertyListToJSON(entry.value);
        // An entry without a usable URL is left out and the others stay. If "accept" has a URL and
        // "decline" has none, the map holds only "accept". The keys are the identifiers that
        // actionFor in NativeHandler looks up.
        if (auto action = InteractiveNotificationAction::make(value.as_object()))
            actions.emplace(entry.key, std::move(action).value());
    }
    return actions;
}
