#pragma once
// Tolerant reading of configuration values: a value of the wanted JSON type, or a JSON string
// that holds one ("true", "300", "6"). Any other form of a present value is a decoding error.

#include <boost/json/fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

// A value of a configuration file that cannot be read: the key it sits under and why.
class ConfigurationDecodingError : public CocoaError {
  public:
    static constexpr const char* valueCannotBeDecoded = "Value cannot be decoded.";

    ConfigurationDecodingError(std::string key, std::string debugDescription);
    const std::string& key() const { return key_; }
    const std::string& debugDescription() const { return debugDescription_; }

  private:
    std::string key_;
    std::string debugDescription_;
};

// Each throws ConfigurationDecodingError naming `key` when `value` has another form.
bool decodeLenientBool(const boost::json::value& value, std::string_view key);
double decodeLenientDouble(const boost::json::value& value, std::string_view key);
std::int64_t decodeLenientInt64(const boost::json::value& value, std::string_view key);
std::string decodeLenientString(const boost::json::value& value, std::string_view key);
// A URL reference, absolute or relative, kept as written.
URL decodeLenientURL(const boost::json::value& value, std::string_view key);

// The value under `key`, or null when the key is missing (a JSON null is returned as it is).
const boost::json::value* memberValue(const boost::json::object& object, std::string_view key);
