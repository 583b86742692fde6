#pragma once
// Strict reading of the JSON objects the authentication values are stored and answered as:
// failures throw a CocoaError (coderReadCorrupt) that names the member.

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

namespace vkt_auth_json {

[[noreturn]] inline void corrupt(const std::string& what) {
    throw CocoaError(CocoaError::coderReadCorrupt, what);
}

inline const boost::json::object& object(const boost::json::value& json, const char* type) {
    if (!json.is_object())
        corrupt(std::string("A ") + type + " must be a JSON object.");
    return json.get_object();
}

// Absent for a missing or null member.
inline std::optional<std::string> optionalString(const boost::json::object& json,
                                                 std::string_view key) {
    const auto* value = json.if_contains(key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        corrupt("\"" + std::string(key) + "\" must be a string.");
    return std::string(value->get_string());
}

inline std::string requiredString(const boost::json::object& json, std::string_view key) {
    auto text = optionalString(json, key);
    if (!text)
        corrupt("No value for \"" + std::string(key) + "\".");
    return std::move(*text);
}

}  // namespace vkt_auth_json
