#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineIndicatorConfiguration.h"

#include <boost/json.hpp>

#include <cmath>
#include <optional>

#include "Platform/Foundation/UserInfoJSON.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

namespace {

std::optional<std::int64_t> wholeNumber(const boost::json::value& value) {
    if (const auto* number = value.if_int64())
        return *number;
    if (const auto* number = value.if_uint64(); number && *number <= INT64_MAX)
        return static_cast<std::int64_t>(*number);
    if (const auto* number = value.if_double(); number && std::isfinite(*number) &&
                                                std::trunc(*number) == *number &&
                                                std::fabs(*number) < 9.2e18)
        return static_cast<std::int64_t>(*number);
    return std::nullopt;
}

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
    const UserInfo& userInfo, const char* metadataKey) {
    const auto* metadata = jsonObjectInUserInfo(userInfo, metadataKey);
    // The portal layout may hand the page's dictionary on as it came from the bridge.
    boost::json::object converted;
    if (!metadata) {
        const auto found = userInfo.find(metadataKey);
        if (found != userInfo.end())
            if (const auto* page = std::any_cast<VKTJSValue::Dictionary>(&found->second)) {
                boost::system::error_code error;
                auto value = boost::json::parse(VKTJSValue(*page).jsonText(), error);
                if (!error && value.is_object()) {
                    converted = std::move(value.get_object());
                    metadata = &converted;
                }
            }
    }
    const auto* indicator = objectIn(objectIn(metadata, "offline"), "indicator");
    return fromDictionary(indicator ? *indicator : boost::json::object{});
}
