#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Foundation/NumberText.h"

namespace {

TEST(NumberText, ReadsDoublesWithTheirRangeHandled) {
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1.5", 1.5},       {"-2e3", -2000.0},    {"1e400", infinity},    {"-1e400", -infinity},
        {"1e-400", 0.0},    {"4e-320", 4e-320},  // subnormal, not 0
        {"", std::nullopt}, {"+1", std::nullopt}, {"1.5x", std::nullopt}, {"x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDouble(c.text), c.value) << c.text;
    EXPECT_TRUE(std::signbit(*parseDouble("-1e-400")));
}

TEST(NumberText, ReadsTheNumberAtTheStartOfText) {
    const auto parsed = parseDoublePrefix("1e999px");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->value, std::numeric_limits<double>::infinity());
    EXPECT_EQ(parsed->length, 5u);
    EXPECT_FALSE(parseDoublePrefix("px"));
}

}  // namespace
