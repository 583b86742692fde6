#pragma once
// The client store's field types, by which stored metadata and report definitions name the type
// of a field, and the typed value of a page element for each: what the offline tree compares and
// converts by. (Not the view metadata's field type.)

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Orvane/DataKernel/YDate.h"
#include "Orvane/DataKernel/YDecimal.h"

namespace orvane::objects {

enum class FieldType {
    Date,
    DateTime,
    AltDateTime,
    TimeOfDay,
    Decimal,
    Double,
    Integer,
    TrueFalse,
    AltTrueFalse,
    Text,
    Identifier,
    PageList,
    AltPageList,
    Page,
};

// "Date", "DateTime", "Date Time", "TimeOfDay", "Decimal", "Double", "Integer", "TrueFalse",
// "True-False", "Text", "Identifier", "PageList", "Page List", "Page".
std::string_view descriptor(FieldType type);
inline std::string_view toString(FieldType type) {
    return descriptor(type);
}
// The first type whose descriptor equals the text exactly.
std::optional<FieldType> fieldTypeFrom(std::string_view descriptor);

// A time of day, from midnight.
struct TimeOfDay {
    std::chrono::nanoseconds sinceMidnight{0};
    auto operator<=>(const TimeOfDay&) const = default;
};

// The typed value of an element: nothing, or the value of its field type's kind.
class Comparable {
  public:
    using Value = std::variant<std::monostate, YDate, YDateTime, TimeOfDay, YDecimal, double,
                               std::int32_t, bool, std::string>;

    Comparable() = default;
    template <class V>
    Comparable(V value) : value_(std::move(value)) {}

    bool isNull() const { return value_.index() == 0; }
    const Value& value() const { return value_; }
    // Below, equal to or above zero. Nothing sorts before every value; texts compare by their
    // characters' codes.
    int compareTo(const Comparable& other) const;
    bool operator==(const Comparable& other) const { return compareTo(other) == 0; }

  private:
    Value value_;
};

}  // namespace orvane::objects
