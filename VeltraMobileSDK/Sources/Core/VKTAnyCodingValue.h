#pragma once
// A box around any JSON-like value, for decoding and encoding free-form JSON (cookie properties,
// token claims, parts of the client's configuration). The absent value (JSON null) is the empty
// marker. Values of different types are never equal: the integer 1 and the double 1.0 differ, and
// so do an Int32 and an Int64 of the same value.

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/URL.h"

namespace boost::json {
class value;
}

class VKTAnyCodingValue {
  public:
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    using Array = std::vector<VKTAnyCodingValue>;
    using Dictionary = std::map<std::string, VKTAnyCodingValue>;
    using Value = std::variant<Empty, bool, std::int8_t, std::int16_t, std::int32_t, std::int64_t,
                               std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t, float,
                               double, std::string, Clock::Date, URL, Array, Dictionary>;

    VKTAnyCodingValue() = default;
    VKTAnyCodingValue(Value value) : value_(std::move(value)) {}
    VKTAnyCodingValue(std::nullptr_t) {}
    VKTAnyCodingValue(const char* text) : value_(std::string(text)) {}
    // An integer literal is a signed 64-bit integer, as JSON decoding makes it; of<T>() makes
    // the other integer types.
    VKTAnyCodingValue(int integer) : value_(static_cast<std::int64_t>(integer)) {}
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, VKTAnyCodingValue> &&
             std::is_constructible_v<Value, T&&>) VKTAnyCodingValue(T&& value)
        : value_(std::forward<T>(value)) {}

    template <class T>
    static VKTAnyCodingValue of(T value) {
        return VKTAnyCodingValue(Value(std::in_place_type<T>, value));
    }

    const Value& value() const { return value_; }
    bool isEmpty() const { return std::holds_alternative<Empty>(value_); }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&value_);
    }

    // Null, bool, signed then unsigned 64-bit integer, double, string, array, object: the first
    // that fits. Never fails for a parsed JSON value.
    static VKTAnyCodingValue decode(const boost::json::value& json);
    // Dates as seconds since 2001-01-01 (the platform encoder's default), URLs as their text.
    boost::json::value encode() const;

    // "nil" for the empty marker, else the value's own text form.
    std::string description() const;
    // AnyCodingValue(nil), AnyCodingValue("text"), AnyCodingValue(1)
    std::string debugDescription() const;

    bool operator==(const VKTAnyCodingValue&) const = default;

  private:
    Value value_;
};
