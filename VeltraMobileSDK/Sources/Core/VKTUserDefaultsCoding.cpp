/*
 * Keeps JSON values in the user defaults as the bytes of their serialized text, and parses them
 * back on reading.
 */
#include "VeltraMobileSDK/Sources/Core/VKTUserDefaultsCoding.h"

#include <boost/json.hpp>

void VKTUserDefaultsEncodeValue(UserDefaults& defaults,
                                const std::optional<boost::json::value>& value,
                                std::string_view key) {
    // Absent and JSON null differ: an absent value removes the key, while null is stored as the
    // text "null" and is read back as a present value.
    if (!value) {
        defaults.removeObject(key);
        return;
    }
    auto text = boost::json::serialize(*value);
    defaults.setObject(PropertyList(PropertyList::Data(text.begin(), text.end())), key);
}

std::optional<boost::json::value> VKTUserDefaultsDecodeValue(const UserDefaults& defaults,
                                                             std::string_view key) {
    auto data = defaults.dataForKey(key);
    if (!data)
        return std::nullopt;
    // With an error code the parser reports bad or empty text here instead of throwing.
    boost::system::error_code error;
    auto value = boost::json::parse(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), error);
    if (error)
        return std::nullopt;
    return value;
}
