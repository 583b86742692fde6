/*
 * Holds decimal numbers as a sign, a 128-bit mantissa and a power-of-ten exponent, and parses,
 * prints, compares, rounds and converts them. Text and doubles go through the string constructor,
 * which rounds the digits and checks the exponent, while integers and rounding results go straight
 * to normalization. That step strips trailing zeros and gives zero a single form, which printing,
 * hashing and comparing all rely on. Conversions to integer types first compare with the range
 * constants, then round towards zero and read the result back from its plain text.
 */
#include "Orvane/DataKernel/YDecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane {

namespace {

constexpr std::int32_t kDefaultPrecision = 34;
// The longest digit count that is certain to fit the mantissa: 10^38 is below 2^128 (about 3.4 ×
// 10^38), while 10^39 is not.
constexpr std::int32_t kMaxDigits = 38;
// The exponent range of the platform decimal; beyond it a text is refused rather than expanded
// into thousands of digits.
constexpr std::int32_t kMinExponent = -128;
constexpr std::int32_t kMaxExponent = 127;

using Mantissa = unsigned __int128;

// Exact for n from 0 to 38; at 39 the product would wrap around silently, so callers must bound n
// first. A zero or negative n gives 1.
Mantissa powerOfTen(std::int32_t n) {
    Mantissa p = 1;
    for (std::int32_t i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

// std::to_string has no overload for a 128-bit integer, so the digits are taken from the last to
// the first and then reversed. Zero needs its own branch because the loop would leave the string
// empty.
std::string mantissaDigits(Mantissa m) {
    if (m == 0) {
        return "0";
    }
    std::string digits;
    while (m != 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

[[noreturn]] void notADecimal(std::string_view text) {
    throw NumberFormatException("Could not create Decimal from \"" + std::string(text) + "\"");
}

// Rounds a digit string to `keep` digits, half-even; returns how many digits were dropped (a
// carry out of the first digit drops one more).
std::int32_t roundDigitsHalfEven(std::string& digits, std::size_t keep) {
    // The caller must pass a keep of at least 1, since the last kept digit is read below to break
    // ties.
    if (digits.size() <= keep) {
        return 0;
    }
    const auto dropped = static_cast<std::int32_t>(digits.size() - keep);
    const char first = digits[keep];
    const bool restNonZero = std::any_of(digits.begin() + static_cast<std::ptrdiff_t>(keep) + 1,
                                         digits.end(), [](char c) { return c != '0'; });
    digits.resize(keep);
    const bool odd = (digits.back() - '0') % 2 == 1;
    // A tie is a first dropped digit of 5 with only zeros after it. Keeping three digits, 1245
    // stays at 124 because 4 is even, 1235 goes up to 124, and 12451 goes up to 125 because it
    // lies above the tie.
    const bool up = first > '5' || (first == '5' && (restNonZero || odd));
    if (!up) {
        return dropped;
    }
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return dropped;
        }
        *it = '0';
    }
    // Every kept digit was 9 and is now 0. For 9996 kept to three digits, 000 becomes 1000 and
    // then 100, and the returned count of 2 instead of 1 makes it 100 × 10^2 = 10000.
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    return dropped + 1;
}

}  // namespace

std::string_view toString(RoundingMode mode) {
    switch (mode) {
        case RoundingMode::HALF_UP:
            return "HALF_UP";
        case RoundingMode::HALF_EVEN:
            return "HALF_EVEN";
        case RoundingMode::FLOOR:
            return "FLOOR";
        case RoundingMode::CEILING:
            return "CEILING";
    }
    // Reached only by a value cast from outside the four enumerators.
    return "";
}

const MathContext MathContext::DEFAULT{kDefaultPrecision, RoundingMode::HALF_EVEN};

std::int32_t MathContext::hashCode() const {
    // Computed unsigned so that a large precision wraps instead of overflowing a signed integer.
    // The default context gives 34 × 31 + 1 + 1 = 1056.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(precision) * 31u +
                                     static_cast<std::uint32_t>(roundingMode) + 1u);
}

std::string MathContext::toString() const {
    // The free function has to be qualified, because the member toString hides it here.
    return "MathContext(precision=" + std::to_string(precision) +
           ", roundingMode=" + std::string(orvane::toString(roundingMode)) + ")";
}

// ---------------------------------------------------------------------------------------------

const YDecimal YDecimal::ZERO{std::int32_t{0}};
const YDecimal YDecimal::INT_MAX_VALUE{std::numeric_limits<std::int32_t>::max()};
const YDecimal YDecimal::INT_MIN_VALUE{std::numeric_limits<std::int32_t>::min()};
const YDecimal YDecimal::LONG_MAX_VALUE{std::numeric_limits<std::int64_t>::max()};
const YDecimal YDecimal::LONG_MIN_VALUE{std::numeric_limits<std::int64_t>::min()};
const YDecimal YDecimal::BYTE_MAX{std::int32_t{127}};
const YDecimal YDecimal::BYTE_MIN{std::int32_t{-128}};
const YDecimal YDecimal::SHORT_MAX{std::int32_t{32767}};
const YDecimal YDecimal::SHORT_MIN{std::int32_t{-32768}};
// The smallest positive float, not the most negative one, so it is no lower bound for a range
// check; toFloat uses its own constant for that.
const YDecimal YDecimal::FLOAT_MIN{std::string_view("1.4E-45")};
const YDecimal YDecimal::FLOAT_MAX{std::string_view("3.4028235E38")};

YDecimal::YDecimal(bool negative, Mantissa mantissa, std::int32_t exponent)
    : negative_(negative), mantissa_(mantissa), exponent_(exponent) {
    normalize();
}

YDecimal::YDecimal(std::int32_t value) : YDecimal(static_cast<std::int64_t>(value)) {}

YDecimal::YDecimal(std::int64_t value) {
    negative_ = value < 0;
    // Negating the smallest int64 directly would overflow, so one is added before the negation and
    // again after it in the wider type: -5 becomes 4 and then 5.
    mantissa_ = negative_ ? static_cast<Mantissa>(-(value + 1)) + 1 : static_cast<Mantissa>(value);
    normalize();
}

YDecimal::YDecimal(std::string_view text) {
    // sign? digits [. digits] [e sign? digits], at least one digit before the exponent
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    std::int64_t exponent = 0;
    bool anyDigit = false;
    for (; i < n && isASCIIDigit(text[i]); ++i) {
        anyDigit = true;
        // Leading zeros are skipped so that they do not use up the 34 significant digits. In a
        // fraction they still lower the exponent: 0.05 is stored as digit 5 with exponent -2.
        if (!digits.empty() || text[i] != '0') {
            digits.push_back(text[i]);
        }
    }
    if (i < n && text[i] == '.') {
        for (++i; i < n && isASCIIDigit(text[i]); ++i) {
            anyDigit = true;
            --exponent;
            if (!digits.empty() || text[i] != '0') {
                digits.push_back(text[i]);
            }
        }
    }
    // Digits on one side of the point are enough, so "5." and ".5" pass, while an empty text, a
    // lone sign or a lone point is refused.
    if (!anyDigit) {
        notADecimal(text);
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        if (i == n) {
            notADecimal(text);
        }
        std::int64_t e = 0;
        for (; i < n && isASCIIDigit(text[i]); ++i) {
            // Capped so that a very long exponent cannot overflow; the cap is far outside the
            // accepted range.
            e = std::min<std::int64_t>(e * 10 + (text[i] - '0'), 1'000'000'000);
        }
        exponent += negativeExponent ? -e : e;
    }
    if (i != n) {
        notADecimal(text);
    }
    if (digits.empty()) {
        // The members keep their defaults, so "-0" and "0e999" both give plain zero and skip the
        // exponent check. This comes after the syntax checks, so "0x" is still refused.
        return;  // zero
    }
    // Each dropped digit moves into the exponent, which keeps the magnitude: a 36-digit whole
    // number becomes 34 digits with exponent 2.
    exponent += roundDigitsHalfEven(digits, kDefaultPrecision);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    // Checked after the trailing zeros are stripped, so the spelling does not matter: "10e127" is
    // refused just like "1e128", and "1000e-130" passes as 1 × 10^-127. Values that are too small
    // are refused as well, not turned into zero.
    if (exponent < kMinExponent || exponent > kMaxExponent) {
        notADecimal(text);
    }
    negative_ = negative;
    for (char c : digits) {
        mantissa_ = mantissa_ * 10 + static_cast<unsigned>(c - '0');
    }
    exponent_ = static_cast<std::int32_t>(exponent);
}

YDecimal YDecimal::valueOf(double value) {
    if (!std::isfinite(value)) {
        std::string text = std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
        throw NumberFormatException("Cannot convert " + text + " to BigDecimal");
    }
    char buffer[64];
    // Without a precision argument to_chars writes the shortest text that reads back as the same
    // double, so 0.1 gives 0.1 and not its long binary expansion. A finite double such as 1e300
    // still fails in the text constructor, because its exponent is out of range.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return YDecimal(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// Leaves one representation per value: 1500 × 10^-2 becomes 15 × 10^0, and a negative result that
// rounded to zero loses its sign. The zero case must return early, as the loop below would never
// end for it.
void YDecimal::normalize() {
    if (mantissa_ == 0) {
        negative_ = false;
        exponent_ = 0;
        return;
    }
    while (mantissa_ % 10 == 0) {
        mantissa_ /= 10;
        ++exponent_;
    }
}

std::int32_t YDecimal::digitCount() const {
    std::int32_t count = 1;
    for (Mantissa m = mantissa_; m >= 10; m /= 10) {
        ++count;
    }
    return count;
}

std::string YDecimal::toString() const {
    std::string digits = mantissaDigits(mantissa_);
    std::string out = negative_ ? "-" : "";
    if (exponent_ >= 0) {
        out += digits;
        if (mantissa_ != 0) {
            out.append(static_cast<std::size_t>(exponent_), '0');
        }
        return out;
    }
    const auto fractionDigits = static_cast<std::size_t>(-exponent_);
    // With 12345 × 10^-2 the point falls inside the digits and gives 123.45. With 5 × 10^-3 there
    // are fewer digits than places, so two zeros are put in front, giving 0.005.
    if (fractionDigits < digits.size()) {
        out += digits.substr(0, digits.size() - fractionDigits);
        out += '.';
        out += digits.substr(digits.size() - fractionDigits);
    } else {
        out += "0.";
        out.append(fractionDigits - digits.size(), '0');
        out += digits;
    }
    return out;
}

std::int32_t YDecimal::hashCode() const {
    // Hashing the text agrees with numeric equality only because equal values are normalized alike
    // and print the same: 1.0 and 1 both hash "1".
    return unifiedHashCode(toString());
}

int YDecimal::compareTo(const YDecimal& other) const {
    if (negative_ != other.negative_) {
        return negative_ ? -1 : 1;
    }
    const int sign = negative_ ? -1 : 1;
    if (mantissa_ == 0 || other.mantissa_ == 0) {
        if (mantissa_ == other.mantissa_) {
            return 0;
        }
        return mantissa_ == 0 ? -1 : 1;  // both non-negative here
    }
    // The position of the leading digit decides first: 45 × 10^2 gives 4 and 123 gives 3, so 4500
    // is larger without any scaling. When the positions match, the exponents differ by exactly the
    // difference in digit counts, so scaling yields no more digits than the longer mantissa has.
    // For 1.5 and 2 that compares 15 with 20.
    const std::int32_t adjusted = exponent_ + digitCount();
    const std::int32_t otherAdjusted = other.exponent_ + other.digitCount();
    if (adjusted != otherAdjusted) {
        return adjusted < otherAdjusted ? -sign : sign;
    }
    // Same magnitude order: align both mantissas on the smaller exponent; they fit in 38 digits.
    Mantissa a = mantissa_;
    Mantissa b = other.mantissa_;
    if (exponent_ > other.exponent_) {
        a *= powerOfTen(exponent_ - other.exponent_);
    } else {
        b *= powerOfTen(other.exponent_ - exponent_);
    }
    if (a == b) {
        return 0;
    }
    return a < b ? -sign : sign;
}

YDecimal YDecimal::round(std::int32_t scale, RoundingMode mode) const {
    // The value already has no digits beyond the requested place, so there is nothing to round.
    if (mantissa_ == 0 || exponent_ >= -scale) {
        return *this;
    }
    // The number of mantissa digits to cut. For 1234.5 at scale 0 it is 1, which gives quotient
    // 1234 and remainder 5: an exact half, so HALF_EVEN keeps 1234 and HALF_UP gives 1235.
    const std::int64_t drop = -static_cast<std::int64_t>(scale) - exponent_;
    Mantissa quotient = 0;
    Mantissa remainder = mantissa_;
    bool aboveHalf = false;
    bool exactlyHalf = false;
    // When more than 38 digits are cut, the whole mantissa is below half a unit, so the initial
    // quotient of 0 and full remainder are already right. FLOOR and CEILING can still step away
    // from zero.
    if (drop <= kMaxDigits) {
        const Mantissa divisor = powerOfTen(static_cast<std::int32_t>(drop));
        quotient = mantissa_ / divisor;
        remainder = mantissa_ % divisor;
        aboveHalf = remainder > divisor - remainder;
        exactlyHalf = remainder == divisor - remainder;
    }
    bool up = false;
    switch (mode) {
        case RoundingMode::HALF_UP:
            up = aboveHalf || exactlyHalf;
            break;
        case RoundingMode::HALF_EVEN:
            up = aboveHalf || (exactlyHalf && quotient % 2 == 1);
            break;
        case RoundingMode::FLOOR:
            // The quotient is an absolute value, so going down means enlarging it for negative
            // numbers: -2.5 becomes -3 with FLOOR and -2 with CEILING.
            up = negative_ && remainder != 0;
            break;
        case RoundingMode::CEILING:
            up = !negative_ && remainder != 0;
            break;
    }
    return YDecimal(negative_, quotient + (up ? 1 : 0), -scale);
}

YDecimal YDecimal::roundToDefaultPrecision() const {
    const std::int32_t digits = digitCount();
    if (digits <= kDefaultPrecision) {
        return *this;
    }
    // This scale makes round cut exactly the digits beyond 34: 36 digits with exponent 0 give
    // scale -2.
    return round(kDefaultPrecision - exponent_ - digits, RoundingMode::HALF_EVEN);
}

namespace {

template <class I>
I checkedInteger(const YDecimal& value, const YDecimal& min, const YDecimal& max,
                 const char* message) {
    // The limits are tested before the fraction is dropped, so 127.5 is out of bounds for a byte
    // although its integer part would fit.
    if (value.compareTo(max) > 0 || value.compareTo(min) < 0) {
        throw NumberFormatException(message);
    }
    // In range, so the integer part (rounded towards zero) converts exactly.
    std::string text =
        value.round(0, value.isNegative() ? RoundingMode::CEILING : RoundingMode::FLOOR).toString();
    const auto result = parseDecimal<std::int64_t>(text);
    if (!result)
        throw NumberFormatException(message);
    return static_cast<I>(*result);
}

}  // namespace

std::int32_t YDecimal::toInt() const {
    return checkedInteger<std::int32_t>(*this, INT_MIN_VALUE, INT_MAX_VALUE, "Out of Int bounds");
}

std::int64_t YDecimal::toLong() const {
    return checkedInteger<std::int64_t>(*this, LONG_MIN_VALUE, LONG_MAX_VALUE,
                                        "Out of Long bounds");
}

std::int16_t YDecimal::toShort() const {
    return checkedInteger<std::int16_t>(*this, SHORT_MIN, SHORT_MAX, "Out of Short bounds");
}

std::int8_t YDecimal::toByte() const {
    return checkedInteger<std::int8_t>(*this, BYTE_MIN, BYTE_MAX, "Out of Byte bounds");
}

char16_t YDecimal::toChar() const {
    auto value = checkedInteger<std::int32_t>(*this, SHORT_MIN, SHORT_MAX, "Out of Char bounds");
    // Keeps the low 16 bits, so a negative number maps to the upper half: -1 gives 0xFFFF.
    return static_cast<char16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

double YDecimal::toDouble() const {
    // Beyond a double's range: ±infinity or ±0, never a silent 0 for a large value.
    const std::string text = toString();
    if (auto value = parseDouble(text))
        return *value;
    throw NumberFormatException("Cannot convert " + text + " to Double");
}

std::ostream& operator<<(std::ostream& os, const YDecimal& value) {
    return os << value.toString();
}

float YDecimal::toFloat() const {
    static const YDecimal lowest("-3.4028235E38");
    // Only magnitudes that are too large are refused; a tiny value such as 1e-50 passes and
    // becomes 0.
    if (compareTo(FLOAT_MAX) > 0 || compareTo(lowest) < 0) {
        throw NumberFormatException("Out of Float bounds");
    }
    return static_cast<float>(toDouble());
}

}  // namespace orvane
