/*
 * Checks the decimal type from text through comparison, conversion and rounding. Construction
 * reads a numeral exactly and then rounds it to 34 significant digits, and the value prints in
 * plain digits without trailing fraction zeros. Equality, hash and order follow the numeric value
 * and not the way it was written. Conversions to narrower types throw NumberFormatException when
 * the value lies outside their bounds. Most tests walk a table and attach the input to the failure
 * output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/DataKernel/YDecimal.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {
namespace {

// An input numeral and the plain text it must print as.
struct TextCase {
    const char* input;
    const char* text;
};

TEST(YDecimal, ReadsTextExactlyAndRoundsTo34DigitsHalfEven) {
    // Precision counts significant digits, so zeros after the point do not use it up. On an exact
    // tie the last kept digit becomes even: a final 2 followed by 5 stays 2, and a 3 followed by 5
    // becomes 4. In the case of 35 digits, the nines carry and add a digit. Zero has no sign.
    const TextCase cases[] = {
        {"1.50", "1.5"},
        {"100", "100"},
        {"1.5E3", "1500"},
        {"-0.001", "-0.001"},
        {"0", "0"},
        {"-0.000", "0"},
        {"+7", "7"},
        {".5", "0.5"},
        {"5.", "5"},
        {"1e-3", "0.001"},
        {"0.1234567890123456789012345678901234567", "0.1234567890123456789012345678901235"},
        {"1.0000000000000000000000000000000025", "1.000000000000000000000000000000002"},
        {"-1.0000000000000000000000000000000035", "-1.000000000000000000000000000000004"},
        {"0.00012345678901234567890123456789012345", "0.0001234567890123456789012345678901234"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012350000"},
        {"99999999999999999999999999999999995", "100000000000000000000000000000000000"},
        {"3.4028235E38", "340282350000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YDecimal(c.input).toString(), c.text) << c.input;
    }
}

TEST(YDecimal, RefusesWhatIsNotANumeral) {
    // The whole text must be a numeral, so surrounding spaces fail. The last two are well formed,
    // but their exponents are out of range.
    for (const char* text : {"abc", "", "-", ".", "1e", "1e+", "1.2.3", "NaN", "Infinity", " 1",
                             "1 ", "0x10", "1e999999999999", "1e-500"}) {
        try {
            YDecimal d(text);
            ADD_FAILURE() << text << " gave " << d.toString();
        } catch (const NumberFormatException& e) {
            // The message quotes the input unchanged, so even the empty text appears between its
            // quotes.
            EXPECT_EQ(std::string(e.what()),
                      "Could not create Decimal from \"" + std::string(text) + "\"");
        }
    }
}

TEST(YDecimal, EqualityAndOrderAreNumeric) {
    EXPECT_EQ(YDecimal("1.0"), YDecimal(std::int32_t{1}));
    // Equal values must share a hash, so it is taken from the normalised text, here the single
    // digit 1.
    EXPECT_EQ(YDecimal("1.0").hashCode(), YDecimal(std::int32_t{1}).hashCode());
    EXPECT_EQ(YDecimal("1.0").hashCode(), unifiedHashCode("1"));
    // Ordering by text would place 10 before 2.
    EXPECT_EQ(YDecimal("2").compareTo(YDecimal("10")), -1);
    EXPECT_EQ(YDecimal("10").compareTo(YDecimal("10.00")), 0);
    EXPECT_EQ(YDecimal("-2").compareTo(YDecimal("-10")), 1);
    EXPECT_EQ(YDecimal("-0.5").compareTo(YDecimal("0")), -1);
    // The longer fraction is the smaller number here, so digits must be compared by place and not
    // by count.
    EXPECT_EQ(YDecimal("0.001").compareTo(YDecimal("0.0009999")), 1);
    EXPECT_EQ(YDecimal("123.45").compareTo(YDecimal("123.4500001")), -1);
}

TEST(YDecimal, ConversionsCheckTheWholeValueAgainstTheirBounds) {
    EXPECT_EQ(YDecimal(std::int32_t{2147483647}).toInt(), 2147483647);
    EXPECT_EQ(YDecimal("-2147483648").toInt(), std::numeric_limits<std::int32_t>::min());
    // The fraction is cut toward zero, where rounding down would give -8.
    EXPECT_EQ(YDecimal("-7.9").toInt(), -7);
    EXPECT_EQ(YDecimal("127").toByte(), 127);
    EXPECT_EQ(YDecimal(std::numeric_limits<std::int64_t>::min()).toLong(),
              std::numeric_limits<std::int64_t>::min());
    // The value -1 keeps its low 16 bits, which read as 65535 in an unsigned character.
    EXPECT_EQ(YDecimal("-1").toChar(), char16_t{65535});
    EXPECT_EQ(YDecimal("0").toFloat(), 0.0f);
    EXPECT_EQ(YDecimal("-1").toFloat(), -1.0f);
    EXPECT_EQ(YDecimal("0.1").toDouble(), 0.1);
    // Lambdas without captures convert to a plain function pointer, which lets each row carry its
    // own conversion.
    struct Failure {
        const char* text;
        void (*convert)(const YDecimal&);
        const char* message;
    };
    // Bounds are tested before the fraction is cut: 2147483647.5 would fit after truncation but is
    // refused. The two float rows lie just beyond the largest float, about 3.4028235E38, on either
    // side.
    const Failure failures[] = {
        {"2147483648", [](const YDecimal& d) { d.toInt(); }, "Out of Int bounds"},
        {"2147483647.5", [](const YDecimal& d) { d.toInt(); }, "Out of Int bounds"},
        {"200", [](const YDecimal& d) { d.toByte(); }, "Out of Byte bounds"},
        {"32768", [](const YDecimal& d) { d.toShort(); }, "Out of Short bounds"},
        {"40000", [](const YDecimal& d) { d.toChar(); }, "Out of Char bounds"},
        {"9223372036854775808", [](const YDecimal& d) { d.toLong(); }, "Out of Long bounds"},
        {"3.5E38", [](const YDecimal& d) { d.toFloat(); }, "Out of Float bounds"},
        {"-3.5E38", [](const YDecimal& d) { d.toFloat(); }, "Out of Float bounds"},
    };
    for (const auto& f : failures) {
        try {
            f.convert(YDecimal(f.text));
            ADD_FAILURE() << f.text;
        } catch (const NumberFormatException& e) {
            EXPECT_STREQ(e.what(), f.message) << f.text;
        }
    }
}

TEST(YDecimal, ValueOfDoubleUsesShortestDigits) {
    // The double nearest to 0.1 is slightly larger than 0.1. The conversion takes the shortest
    // digits that identify the double, not its exact binary expansion.
    EXPECT_EQ(YDecimal::valueOf(0.1).toString(), "0.1");
    EXPECT_EQ(YDecimal::valueOf(1.5e20).toString(), "150000000000000000000");
    EXPECT_EQ(YDecimal::valueOf(-2.5e-5).toString(), "-0.000025");
    try {
        YDecimal::valueOf(std::nan(""));
        FAIL();
    } catch (const NumberFormatException& e) {
        EXPECT_STREQ(e.what(), "Cannot convert NaN to BigDecimal");
    }
    // A decimal has no form for infinity, so it throws like NaN.
    EXPECT_THROW(YDecimal::valueOf(-INFINITY), NumberFormatException);
}

// The scale is the number of fraction digits to keep. A negative scale rounds to the left of the
// point, so -2 means whole hundreds.
struct RoundCase {
    const char* value;
    int scale;
    RoundingMode mode;
    const char* result;
};

TEST(YDecimal, RoundsInEachMode) {
    // HALF_UP sends ties away from zero, so -2.5 gives -3, while FLOOR and CEILING follow the
    // number line and treat the signs differently. 1250 lies midway between 1200 and 1300 and goes
    // to the even 2. Since 1.005 is held exactly, it is a true tie and gives 1.01. Rounding 5 up
    // to a multiple of 10^50 gives 10^50 itself, and a scale wider than the value adds no zeros.
    const RoundCase cases[] = {
        {"2.5", 0, RoundingMode::HALF_EVEN, "2"},
        {"3.5", 0, RoundingMode::HALF_EVEN, "4"},
        {"-2.5", 0, RoundingMode::HALF_EVEN, "-2"},
        {"-3.5", 0, RoundingMode::HALF_EVEN, "-4"},
        {"2.5", 0, RoundingMode::HALF_UP, "3"},
        {"-2.5", 0, RoundingMode::HALF_UP, "-3"},
        {"-2.4", 0, RoundingMode::HALF_UP, "-2"},
        {"2.7", 0, RoundingMode::FLOOR, "2"},
        {"-2.1", 0, RoundingMode::FLOOR, "-3"},
        {"2.1", 0, RoundingMode::CEILING, "3"},
        {"-2.7", 0, RoundingMode::CEILING, "-2"},
        {"1234", -2, RoundingMode::HALF_EVEN, "1200"},
        {"1250", -2, RoundingMode::HALF_EVEN, "1200"},
        {"1.005", 2, RoundingMode::HALF_UP, "1.01"},
        {"0.004", 2, RoundingMode::CEILING, "0.01"},
        {"-0.004", 2, RoundingMode::HALF_EVEN, "0"},
        {"5", -50, RoundingMode::CEILING,
         "1"
         "00000000000000000000000000000000000000000000000000"},
        {"1.5", 3, RoundingMode::FLOOR, "1.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YDecimal(c.value).round(c.scale, c.mode).toString(), c.result)
            << c.value << " at " << c.scale << " " << toString(c.mode);
    }
}

TEST(YDecimal, MathContextDefault) {
    // This context matches the 34 digits and half-even ties seen when reading text.
    EXPECT_EQ(MathContext::DEFAULT.toString(), "MathContext(precision=34, roundingMode=HALF_EVEN)");
    // Even very small constants print in full, without an exponent.
    EXPECT_EQ(YDecimal::FLOAT_MIN.toString(), "0.0000000000000000000000000000000000000000000014");
    EXPECT_EQ(YDecimal::LONG_MIN_VALUE.toString(), "-9223372036854775808");
}

}  // namespace
}  // namespace orvane
