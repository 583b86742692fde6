#pragma once
// The kernel's catalogue of conversions between the value kinds that pages, lists and literals
// hold. Each conversion is a function object made once and shared, so that a caller can pick one
// and apply it to many values, or hand a pair of them to a codec; only pageTo makes a new one on
// every call, since it holds its class.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Orvane/DataKernel/KernelValue.h"

namespace orvane::kernel {

class ClassDefinition;
class DataProvider;

// Any numeric value: an integer, a double or a decimal.
using Number = std::variant<std::int32_t, double, YDecimal>;
using PagePtr = std::shared_ptr<const DataProvider>;

// An optional sign and decimal digits within the 32-bit range, and nothing else.
std::optional<std::int32_t> parseInt32(std::string_view text);

class ValueConverters {
  public:
    template <class From, class To>
    using Fn = std::function<To(const From&)>;

    static const Fn<std::string, YDate>& textToDate();
    static const Fn<YDate, std::string>& dateToText();
    static const Fn<YDate, YDate>& dateToDate();
    static const Fn<YDecimal, YDecimal>& decimalToDecimal();
    static const Fn<YDateTime, YDateTime>& datetimeToDatetime();
    static const Fn<std::string, YDateTime>& textToDateTime();
    // NumberFormatException "Could not create Decimal from \"text\"".
    static const Fn<std::string, YDecimal>& textToDecimal();
    static const Fn<YDecimal, std::string>& decimalToText();
    // NumberFormatException "Out of Int bounds".
    static const Fn<YDecimal, std::int32_t>& decimalToInteger();
    static const Fn<YDecimal, double>& decimalToDouble();
    static const Fn<YDecimal, bool>& decimalToBoolean();
    static const Fn<YDateTime, std::string>& datetimeToText();
    static const Fn<bool, std::string>& booleanToText();
    static const Fn<bool, bool>& booleanToBoolean();
    // Truncates; NaN gives 0 and values beyond the range the nearest bound.
    static const Fn<double, std::int32_t>& doubleToInteger();
    static const Fn<double, double>& doubleToDouble();
    static const Fn<double, bool>& doubleToBoolean();
    static const Fn<double, std::string>& doubleToText();
    static const Fn<std::int32_t, std::int32_t>& integerToInteger();
    static const Fn<std::int32_t, double>& integerToDouble();
    static const Fn<std::int32_t, std::string>& integerToText();
    static const Fn<std::int32_t, bool>& integerToBoolean();
    // NumberFormatException for anything but a sign and digits within the 32-bit range.
    static const Fn<std::string, std::int32_t>& textToInteger();
    // Decimal floating-point text, "NaN" and the infinities; NumberFormatException otherwise.
    static const Fn<std::string, double>& textToDouble();
    // Accepts any value, not only text.
    static const Fn<Value, Value>& textToText();
    // True exactly for "true".
    static const Fn<std::string, bool>& textToBoolean();
    static const Fn<std::string, Value>& textToValue();
    // A new function on every call: the page itself when `classDefinition` is an ancestor of its
    // type, else IllegalArgumentException "Failed requirement.".
    static Fn<PagePtr, PagePtr> pageTo(std::shared_ptr<const ClassDefinition> classDefinition);
    // NumberFormatException "Cannot convert NaN to BigDecimal" and the like.
    static const Fn<double, YDecimal>& doubleToDecimal();
    static const Fn<std::int32_t, YDecimal>& integerToDecimal();
    static const Fn<Value, Value>& valueToValue();
    static const Fn<YDateTime, YDate>& datetimeToDate();
    static const Fn<YDate, YDateTime>& dateToDatetime();
    static const Fn<bool, Value>& booleanToValue();
    static const Fn<double, Number>& doubleToNumber();
    static const Fn<double, Value>& doubleToValue();
    static const Fn<std::int32_t, Number>& integerToNumber();
    static const Fn<std::int32_t, Value>& integerToValue();
    static const Fn<Number, std::int32_t>& numberToInteger();
    static const Fn<Number, double>& numberToDouble();

    ValueConverters() = delete;
};

}  // namespace orvane::kernel
