#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"

#include <boost/json/parse.hpp>

std::optional<boost::json::object> PortalMetadata::object(const UserInfo& userInfo) {
    const auto found = userInfo.find(key);
    if (found == userInfo.end())
        return std::nullopt;
    const auto* dictionary = std::any_cast<VKTJSValue::Dictionary>(&found->second);
    if (!dictionary)
        return std::nullopt;
    // The bridge's own JSON text of the value: what the page sent, read back as JSON.
    boost::system::error_code error;
    auto value = boost::json::parse(VKTJSValue(*dictionary).jsonText(), error);
    if (error || !value.is_object())
        return std::nullopt;
    return std::move(value.get_object());
}
