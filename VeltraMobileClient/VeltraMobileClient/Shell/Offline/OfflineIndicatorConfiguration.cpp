/*
 * Reads the indicator's settings leniently from JSON: a configuration starts with its defaults,
 * and a value replaces one only if it has a usable type. The portal metadata route walks down to
 * the nested dictionary and then uses the same reader.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineIndicatorConfiguration.h"

#include <boost/json.hpp>

#include <cmath>
#include <optional>

#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"

namespace {

// JSON may carry a whole number as signed, unsigned or floating point, and all three are accepted
// if they fit. 4000.0 gives 4000, while 4000.5 and the string "4000" give nothing.
std::optional<std::int64_t> wholeNumber(const boost::json::value& value) {
    if (const auto* number = value.if_int64())
        return *number;
    if (const auto* number = value.if_uint64(); number && *number <= INT64_MAX)
        return static_cast<std::int64_t>(*number);
    // The bound lies just under 2^63, about 9.22e18, beyond which the cast would be undefined.
    if (const auto* number = value.if_double(); number && std::isfinite(*number) &&
                                                std::trunc(*number) == *number &&
                                                std::fabs(*number) < 9.2e18)
        return static_cast<std::int64_t>(*number);
    return std::nullopt;
}

// Accepts a null object so that lookups can be nested: a missing outer step carries through as
// null.
const boost::json::object* objectIn(const boost::json::object* object, std::string_view key) {
    if (!object)
        return nullptr;
    const auto* value = object->if_contains(key);
    return value ? value->if_object() : nullptr;
}

}  // namespace

OfflineIndicatorConfiguration OfflineIndicatorConfiguration::fromDictionary(
    const boost::json::object& dictionary) {
    OfflineIndicatorConfiguration configuration;
    if (const auto* value = dictionary.if_contains("enabled"); value && value->is_bool())
        configuration.enabled = value->get_bool();
    if (const auto* value = dictionary.if_contains("deferOngoingSyncNotificationBy"))
        if (const auto number = wholeNumber(*value))
            configuration.deferOngoingSyncNotificationBy = *number;
    if (const auto* value = dictionary.if_contains("hideSuccessfulSyncNotificationAfter"))
        if (const auto number = wholeNumber(*value))
            configuration.hideSuccessfulSyncNotificationAfter = *number;
    return configuration;
}

OfflineIndicatorConfiguration OfflineIndicatorConfiguration::fromPortalMetadata(
    const UserInfo& userInfo) {
    const auto metadata = PortalMetadata::object(userInfo);
    const auto* indicator =
        objectIn(objectIn(metadata ? &*metadata : nullptr, "offline"), "indicator");
    return fromDictionary(indicator ? *indicator : boost::json::object{});
}
