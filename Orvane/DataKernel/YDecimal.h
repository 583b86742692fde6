#pragma once
// The engine's decimal number: up to 38 significant decimal digits with a power-of-ten exponent.
// Values made from text or from a double are rounded to 34 significant digits, half-even; values
// made from integers stay exact. Equality and order are numeric (1.0 equals 1).

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace orvane {

enum class RoundingMode {
    HALF_UP,    // to nearest; a tie goes away from zero
    HALF_EVEN,  // to nearest; a tie goes to the even neighbour
    FLOOR,      // towards negative infinity
    CEILING,    // towards positive infinity
};
std::string_view toString(RoundingMode mode);

struct MathContext {
    std::int32_t precision = 34;
    RoundingMode roundingMode = RoundingMode::HALF_EVEN;

    static const MathContext DEFAULT;

    bool operator==(const MathContext&) const = default;
    std::int32_t hashCode() const;
    std::string toString() const;
};

class YDecimal {
  public:
    // Zero.
    YDecimal() = default;
    // Any decimal numeral (sign, digits, point, fraction, exponent), rounded to the default
    // precision. Anything else fails with NumberFormatException "Could not create Decimal from
    // \"text\"".
    explicit YDecimal(std::string_view text);
    explicit YDecimal(std::int32_t value);
    explicit YDecimal(std::int64_t value);

    // The shortest round-trip digits of the double, rounded to the default precision; NaN and the
    // infinities fail with "Cannot convert NaN to BigDecimal" and the like.
    static YDecimal valueOf(double value);

    // The C library's macros take INT_MAX and friends, hence the _VALUE suffix there.
    static const YDecimal ZERO;
    static const YDecimal INT_MAX_VALUE;
    static const YDecimal INT_MIN_VALUE;
    static const YDecimal LONG_MAX_VALUE;
    static const YDecimal LONG_MIN_VALUE;
    static const YDecimal BYTE_MAX;
    static const YDecimal BYTE_MIN;
    static const YDecimal SHORT_MAX;
    static const YDecimal SHORT_MIN;
    static const YDecimal FLOAT_MIN;
    static const YDecimal FLOAT_MAX;

    // Plain text: no exponent, no trailing zeros after the point, no point for a whole number.
    std::string toString() const;
    std::int32_t hashCode() const;
    int compareTo(const YDecimal& other) const;
    bool operator==(const YDecimal& other) const { return compareTo(other) == 0; }
    bool operator<(const YDecimal& other) const { return compareTo(other) < 0; }

    bool isNegative() const { return negative_; }
    bool isZero() const { return mantissa_ == 0; }

    // The fraction is dropped; values outside the type's range fail with NumberFormatException
    // "Out of Int bounds" and the like.
    std::int32_t toInt() const;
    std::int64_t toLong() const;
    std::int16_t toShort() const;
    std::int8_t toByte() const;
    char16_t toChar() const;
    double toDouble() const;
    float toFloat() const;

    // The value rounded to `scale` digits after the point (a negative scale rounds to tens,
    // hundreds...). Half-even rounds the absolute value, so it is symmetric about zero.
    YDecimal round(std::int32_t scale, RoundingMode mode) const;
    YDecimal roundToDefaultPrecision() const;

  private:
    using Mantissa = unsigned __int128;

    YDecimal(bool negative, Mantissa mantissa, std::int32_t exponent);
    void normalize();
    std::int32_t digitCount() const;

    bool negative_ = false;
    Mantissa mantissa_ = 0;      // no trailing zeros unless zero
    std::int32_t exponent_ = 0;  // value = ±mantissa × 10^exponent
};

std::ostream& operator<<(std::ostream& os, const YDecimal& value);

}  // namespace orvane
