#pragma once
// The one value type that crosses the JavaScript bridge: every argument a page passes to a native
// plug-in method, and every promise result, event detail and component-event payload sent back.
// Immutable and cheap to copy (copies share one held value), so it may be read on any thread.
//
// Booleans and numbers overlap as the platform's number objects do: a boolean also counts as a
// number (0 or 1), and a number equal to 0 or 1 also counts as a boolean.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "VeltraMobileSDK/Sources/WebView/VKTJSNumber.h"

class PropertyList;

class VKTJSValue {
  public:
    enum class Kind { undefined, null, boolean, number, string, date, array, dictionary };
    struct Null {
        bool operator==(const Null&) const = default;
    };
    using Number = VKTJSNumber;
    using Date = std::chrono::system_clock::time_point;
    // An element holding nothing (undefined) is an absent element: JSON writes it as null.
    using Array = std::vector<VKTJSValue>;
    using Dictionary = std::map<std::string, VKTJSValue, std::less<>>;

    // Undefined.
    VKTJSValue() = default;
    VKTJSValue(Null);
    VKTJSValue(std::nullptr_t) : VKTJSValue(Null{}) {}
    VKTJSValue(bool value);
    template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool> && !std::is_same_v<N, char>)
        VKTJSValue(N number)
        : VKTJSValue(VKTJSNumber(number)) {}
    VKTJSValue(VKTJSNumber number);
    VKTJSValue(std::string text);
    VKTJSValue(std::string_view text) : VKTJSValue(std::string(text)) {}
    VKTJSValue(const char* text) : VKTJSValue(std::string(text)) {}
    VKTJSValue(Date date);
    VKTJSValue(Array array);
    VKTJSValue(Dictionary dictionary);
    // No other pointer may turn into a boolean by accident.
    template <class T>
    VKTJSValue(T*) = delete;
    // Nothing gives undefined.
    template <class T>
    VKTJSValue(const std::optional<T>& value)
        : VKTJSValue(value ? VKTJSValue(*value) : VKTJSValue()) {}

    // The two shared values of the process.
    static const VKTJSValue& undefined();
    static const VKTJSValue& null();

    // A value the page sent: a page boolean writes itself as the digit 1 or 0 (stringValue), a
    // page null or undefined arrives as null, data as null.
    static VKTJSValue fromPage(const PropertyList& value);

    Kind kind() const;
    bool isUndefined() const { return kind() == Kind::undefined; }
    bool isNull() const { return kind() == Kind::null; }
    bool isBoolean() const;
    bool isNumber() const { return kind() == Kind::number || kind() == Kind::boolean; }
    bool isString() const { return kind() == Kind::string; }
    bool isDate() const { return kind() == Kind::date; }
    bool isArray() const { return kind() == Kind::array; }
    bool isDictionary() const { return kind() == Kind::dictionary; }

    // "undefined", "null", the text itself, the number's decimal text, "true"/"false" for a
    // native boolean and "1"/"0" for a page boolean; a readable form for the other kinds.
    std::string stringValue() const;
    std::optional<std::string> stringValueIfPresent() const;
    // A number or boolean as it is; a text parsed as a decimal number in the user's current
    // locale (grouping separators accepted), 0 when it does not parse; else 0.
    VKTJSNumber numberValue() const;
    std::optional<VKTJSNumber> numberValueIfPresent() const;
    // A boolean's truth; false for undefined and null; true for everything else.
    bool boolValue() const;
    std::optional<bool> boolValueIfPresent() const;
    // A date as it is; else numberValue() seconds (not milliseconds) after 1970, held to the
    // range of the clock.
    Date dateValue() const;
    std::optional<Date> dateValueIfPresent() const;
    const Array& arrayValue() const;
    std::optional<Array> arrayValueIfPresent() const;
    const Dictionary& dictionaryValue() const;
    std::optional<Dictionary> dictionaryValueIfPresent() const;

    // numberValue() as T when the conversion is exact, else 0.
    template <class T>
    T numericValue() const {
        return numberValue().exactly<T>().value_or(T{});
    }
    // Nothing unless a number or boolean (texts are not parsed) that converts exactly.
    template <class T>
    std::optional<T> numericValueIfPresent() const {
        auto number = numberValueIfPresent();
        return number ? number->exactly<T>() : std::nullopt;
    }
    double doubleValue() const { return numericValue<double>(); }
    double cgFloatValue() const { return numericValue<double>(); }
    float floatValue() const { return numericValue<float>(); }
    long intValue() const { return numericValue<long>(); }
    std::int8_t int8Value() const { return numericValue<std::int8_t>(); }
    std::int16_t int16Value() const { return numericValue<std::int16_t>(); }
    std::int32_t int32Value() const { return numericValue<std::int32_t>(); }
    std::int64_t int64Value() const { return numericValue<std::int64_t>(); }
    unsigned long uintValue() const { return numericValue<unsigned long>(); }
    std::uint8_t uint8Value() const { return numericValue<std::uint8_t>(); }
    std::uint16_t uint16Value() const { return numericValue<std::uint16_t>(); }
    std::uint32_t uint32Value() const { return numericValue<std::uint32_t>(); }
    std::uint64_t uint64Value() const { return numericValue<std::uint64_t>(); }
    std::optional<double> doubleValueIfPresent() const { return numericValueIfPresent<double>(); }
    std::optional<double> cgFloatValueIfPresent() const { return numericValueIfPresent<double>(); }
    std::optional<float> floatValueIfPresent() const { return numericValueIfPresent<float>(); }
    std::optional<long> intValueIfPresent() const { return numericValueIfPresent<long>(); }
    std::optional<std::int8_t> int8ValueIfPresent() const {
        return numericValueIfPresent<std::int8_t>();
    }
    std::optional<std::int16_t> int16ValueIfPresent() const {
        return numericValueIfPresent<std::int16_t>();
    }
    std::optional<std::int32_t> int32ValueIfPresent() const {
        return numericValueIfPresent<std::int32_t>();
    }
    std::optional<std::int64_t> int64ValueIfPresent() const {
        return numericValueIfPresent<std::int64_t>();
    }
    std::optional<unsigned long> uintValueIfPresent() const {
        return numericValueIfPresent<unsigned long>();
    }
    std::optional<std::uint8_t> uint8ValueIfPresent() const {
        return numericValueIfPresent<std::uint8_t>();
    }
    std::optional<std::uint16_t> uint16ValueIfPresent() const {
        return numericValueIfPresent<std::uint16_t>();
    }
    std::optional<std::uint32_t> uint32ValueIfPresent() const {
        return numericValueIfPresent<std::uint32_t>();
    }
    std::optional<std::uint64_t> uint64ValueIfPresent() const {
        return numericValueIfPresent<std::uint64_t>();
    }

    // The value as a JavaScript literal for script text evaluated in the page: "undefined",
    // "null", "true"/"false" (also for a number equal to 0 or 1), a number, a single-quoted
    // string, compact JSON for arrays and dictionaries, a date as '2024-05-01 10:20:30 +0000'.
    std::string description() const;
    // "VKTJSValue(" + description() + ")".
    std::string debugDescription() const;
    // The compact JSON text of the held value, as it travels inside the bridge's messages:
    // undefined and null as null, numbers as numbers (1 stays 1), dates as the ISO-8601 text
    // that JSON.stringify gives a Date, numbers that are not finite as null.
    std::string jsonText() const;
    // Appends the JSON text to `out`.
    void writeJSON(std::string& out) const;

    // Equal when both hold nothing, or both hold equal values: texts by their bytes, numbers and
    // booleans by numeric value, arrays and dictionaries element by element, dates by instant.
    bool operator==(const VKTJSValue& other) const;
    std::size_t hash() const;

  private:
    struct Storage;
    explicit VKTJSValue(std::shared_ptr<const Storage> storage) : storage_(std::move(storage)) {}
    template <class T>
    static std::shared_ptr<const Storage> store(T value);

    std::shared_ptr<const Storage> storage_;  // null: undefined
};

template <>
struct std::hash<VKTJSValue> {
    std::size_t operator()(const VKTJSValue& value) const noexcept { return value.hash(); }
};

// Parses `text` as a decimal number by the rules of the locale (an ICU locale identifier such as
// "de_DE"; empty: the current locale). Nothing when the whole text does not parse.
std::optional<VKTJSNumber> VKTParseLocalizedNumber(std::string_view text,
                                                   const std::string& localeIdentifier = {});

// "2024-05-01 10:20:30 +0000".
std::string VKTJSDateText(VKTJSValue::Date date);
