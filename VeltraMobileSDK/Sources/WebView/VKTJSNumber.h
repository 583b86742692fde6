#pragma once
// A number as page values hold it: a signed or unsigned 64-bit integer, or a single or double
// float. Numbers compare and hash by their numeric value whatever they are held as, and convert
// to other numeric types only when the conversion is exact.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

class VKTJSNumber {
  public:
    using Storage = std::variant<std::int64_t, std::uint64_t, float, double>;

    VKTJSNumber() : storage_(std::int64_t{0}) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) VKTJSNumber(I value) {
        if constexpr (std::is_signed_v<I>) {
            storage_ = static_cast<std::int64_t>(value);
        } else {
            storage_ = static_cast<std::uint64_t>(value);
        }
    }
    // Booleans count as 0 and 1.
    explicit VKTJSNumber(bool value) : storage_(std::int64_t{value ? 1 : 0}) {}
    VKTJSNumber(float value) : storage_(value) {}
    VKTJSNumber(double value) : storage_(value) {}

    const Storage& storage() const { return storage_; }

    // The value in the widest floating type, exact for every held number.
    long double exactValue() const;
    double doubleValue() const { return static_cast<double>(exactValue()); }
    bool isFinite() const { return std::isfinite(exactValue()); }
    // 0 or 1 (0.0 and 1.0 included): such a number also counts as a boolean.
    bool isZeroOrOne() const {
        const long double v = exactValue();
        return v == 0 || v == 1;
    }

    // The value as T when T holds it exactly: an integer type takes a whole number inside its
    // range, double every number but a 64-bit integer it cannot hold, float a number single
    // precision represents.
    template <class T>
    requires(std::is_arithmetic_v<T> && !std::same_as<T, bool>) std::optional<T> exactly()
    const;

    // The decimal text: whole numbers without fraction ("42"), others with theirs ("1.5"), in the
    // shortest form that reads back to the same number; "nan", "inf" and "-inf" when not finite.
    std::string description() const;
    // The same text as a JavaScript number literal ("NaN", "Infinity", "-Infinity").
    std::string javaScriptLiteral() const;

    bool operator==(const VKTJSNumber& other) const { return exactValue() == other.exactValue(); }
    std::size_t hash() const;

  private:
    Storage storage_;
};

template <class T>
requires(std::is_arithmetic_v<T> && !std::same_as<T, bool>) std::optional<T> VKTJSNumber::exactly()
const {
    const long double v = exactValue();
    if constexpr (std::is_integral_v<T>) {
        if (!std::isfinite(v) || std::trunc(v) != v)
            return std::nullopt;
        // Both bounds are powers of two, which long double holds exactly.
        const long double lowest = static_cast<long double>(std::numeric_limits<T>::min());
        const long double beyond = static_cast<long double>(std::numeric_limits<T>::max()) + 1.0L;
        if (v < lowest || v >= beyond)
            return std::nullopt;
        return static_cast<T>(v);
    } else {
        if (std::isnan(v))
            return static_cast<T>(v);
        if (std::isfinite(v) &&
            std::fabs(v) > static_cast<long double>(std::numeric_limits<T>::max()))
            return std::nullopt;
        const T converted = static_cast<T>(v);
        if (static_cast<long double>(converted) != v)
            return std::nullopt;
        return converted;
    }
}
