#pragma once
// JSON encoding and decoding of the caller's types for JSON requests and responses. A type is
// encodable when it has `boost::json::value encode() const` or a Boost.JSON value_from
// conversion, decodable when it has `static T decode(const boost::json::value&)` or a value_to
// conversion. Failures throw a CocoaError: coderInvalidValue when a value cannot be written
// (for example a number that is not finite), coderReadCorrupt when the bytes are not the JSON
// of a T.

#include <boost/json.hpp>

#include <concepts>
#include <exception>
#include <string>

#include "Platform/URLLoading/HTTPHeaderFields.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

namespace vkt_json_detail {

template <class T>
concept SelfEncoding = requires(const T& value) {
    { value.encode() } -> std::convertible_to<boost::json::value>;
};

template <class T>
concept SelfDecoding = requires(const boost::json::value& json) {
    { T::decode(json) } -> std::convertible_to<T>;
};

}  // namespace vkt_json_detail

class VKTJSONEncoder {
  public:
    template <class T>
    Bytes encode(const T& value) const {
        boost::json::value json;
        try {
            if constexpr (vkt_json_detail::SelfEncoding<T>) {
                json = value.encode();
            } else {
                json = boost::json::value_from(value);
            }
        } catch (const Error&) {
            throw;
        } catch (const std::exception& error) {
            throw CocoaError(CocoaError::coderInvalidValue, invalidValueText(error.what()));
        }
        return write(json);
    }

    // Compact JSON; throws coderInvalidValue for numbers that are not finite.
    static Bytes write(const boost::json::value& json);

  private:
    static std::string invalidValueText(const std::string& reason);
};

class VKTJSONDecoder {
  public:
    template <class T>
    T decode(const Bytes& data) const {
        const boost::json::value json = parse(data);
        try {
            if constexpr (vkt_json_detail::SelfDecoding<T>) {
                return T::decode(json);
            } else {
                return boost::json::value_to<T>(json);
            }
        } catch (const Error&) {
            throw;
        } catch (const std::exception& error) {
            throw CocoaError(CocoaError::coderReadCorrupt, corruptText(error.what()));
        }
    }

    // Strict JSON with a bounded nesting depth; throws coderReadCorrupt.
    static boost::json::value parse(const Bytes& data);

  private:
    static std::string corruptText(const std::string& reason);
};
