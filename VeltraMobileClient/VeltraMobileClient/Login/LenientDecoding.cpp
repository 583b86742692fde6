#include "VeltraMobileClient/VeltraMobileClient/Login/LenientDecoding.h"

#include <boost/json.hpp>

#include <charconv>
#include <limits>

#include "Platform/Foundation/NumberText.h"

ConfigurationDecodingError::ConfigurationDecodingError(std::string key,
                                                       std::string debugDescription)
    : CocoaError(coderReadCorrupt,
                 "The data couldn't be read because it isn't in the correct "
                 "format. (" +
                     key + ": " + debugDescription + ")"),
      key_(std::move(key)),
      debugDescription_(std::move(debugDescription)) {}

namespace {

[[noreturn]] void fail(std::string_view key) {
    throw ConfigurationDecodingError(std::string(key),
                                     ConfigurationDecodingError::valueCannotBeDecoded);
}

// Decimal digits with an optional sign, within 64 bits.
std::optional<std::int64_t> integerFromText(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

const boost::json::value* memberValue(const boost::json::object& object, std::string_view key) {
    return object.if_contains(key);
}

bool decodeLenientBool(const boost::json::value& value, std::string_view key) {
    if (value.is_bool())
        return value.get_bool();
    if (value.is_string()) {
        if (value.get_string() == "true")
            return true;
        if (value.get_string() == "false")
            return false;
    }
    fail(key);
}

double decodeLenientDouble(const boost::json::value& value, std::string_view key) {
    if (value.is_number())
        return value.to_number<double>();
    if (value.is_string()) {
        std::string_view text = value.get_string();
        // The C conversion takes one leading sign; parseDouble only takes "-".
        if (!text.empty() && text.front() == '+' && text.size() > 1 && text[1] != '-')
            text.remove_prefix(1);
        if (auto number = parseDouble(text))
            return *number;
    }
    fail(key);
}

std::int64_t decodeLenientInt64(const boost::json::value& value, std::string_view key) {
    if (value.is_int64())
        return value.get_int64();
    if (value.is_uint64() &&
        value.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(value.get_uint64());
    if (value.is_string()) {
        if (auto number = integerFromText(value.get_string()))
            return *number;
    }
    fail(key);
}

std::string decodeLenientString(const boost::json::value& value, std::string_view key) {
    if (value.is_string())
        return std::string(value.get_string());
    fail(key);
}

URL decodeLenientURL(const boost::json::value& value, std::string_view key) {
    if (value.is_string()) {
        if (auto url = URL::make(value.get_string()))
            return *url;
    }
    fail(key);
}
