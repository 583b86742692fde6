#pragma once
// The portal metadata that a portal layout publishes with its configuration notification: the
// page's configuration dictionary as the web-view bridge delivered it, under
// "VKTPortalMetadataKey". Every reader takes it in that one form, through here.

#include <boost/json/object.hpp>

#include <optional>

#include "Platform/Foundation/Error.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

namespace PortalMetadata {

inline constexpr const char* key = "VKTPortalMetadataKey";

// The user info that carries the metadata as the publisher sends it.
inline UserInfo userInfo(VKTJSValue::Dictionary metadata) {
    return UserInfo{{key, std::move(metadata)}};
}

// The published dictionary as a JSON object; nothing when the user info holds none.
std::optional<boost::json::object> object(const UserInfo& userInfo);

}  // namespace PortalMetadata
