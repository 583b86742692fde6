/*
 * Fixes how text turns into numbers, for whole texts and for a number at the start of a longer
 * text. A double outside the range becomes infinity or a signed zero, while an integer outside the
 * range of its type gives no value at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Platform/Foundation/NumberText.h"

namespace {

TEST(NumberText, ReadsDoublesWithTheirRangeHandled) {
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Out of range is not an error here: 1e400 gives infinity and 1e-400 gives 0. Empty text, a
    // leading "+" and trailing characters give no value.
    const Case cases[] = {
        {"1.5", 1.5},       {"-2e3", -2000.0},    {"1e400", infinity},    {"-1e400", -infinity},
        {"1e-400", 0.0},    {"4e-320", 4e-320},  // subnormal, not 0
        {"", std::nullopt}, {"+1", std::nullopt}, {"1.5x", std::nullopt}, {"x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDouble(c.text), c.value) << c.text;
    // The sign needs its own check, because -0.0 == 0.0 and an equality test would accept either
    // zero.
    EXPECT_TRUE(std::signbit(*parseDouble("-1e-400")));
}

TEST(NumberText, ReadsTheNumberAtTheStartOfText) {
    const auto parsed = parseDoublePrefix("1e999px");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->value, std::numeric_limits<double>::infinity());
    // The length covers "1e999" and stops before "px", so a caller knows where the unit begins,
    // even when the value overflowed.
    EXPECT_EQ(parsed->length, 5u);
    EXPECT_FALSE(parseDoublePrefix("px"));
}

// The whole text as an integer, at both ends of the range and one past them.
TEST(NumberText, ReadsTheWholeTextAsAnIntegerOfItsType) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"-42", -42},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12x", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDecimal<std::int64_t>(c.text), c.value) << c.text;
    EXPECT_EQ(parseDecimal<std::uint16_t>("65535"), 65535);
    EXPECT_FALSE(parseDecimal<std::uint16_t>("65536"));
    // An unsigned type refuses a minus sign instead of wrapping to 65535.
    EXPECT_FALSE(parseDecimal<std::uint16_t>("-1"));
    // The 32-bit form takes a "+" too, and one sign at most.
    EXPECT_EQ(parseDecimalInt32("+2147483647"), 2147483647);
    // The sign and the range are judged separately: a "+" is accepted, but one past the maximum
    // still gives no value.
    EXPECT_FALSE(parseDecimalInt32("2147483648"));
    EXPECT_FALSE(parseDecimalInt32("+-1"));
    EXPECT_FALSE(parseDecimalInt32("+"));
}

}  // namespace
