/*
 * Checks the conversions between scalar values: what each accepts, how it rounds or prints, and
 * which failure it raises. Each accessor on ValueConverters returns a function object, which the
 * tests then call with a value. Failing conversions go through failureOf, which turns the
 * exception into text that can be compared. The last test also covers object values and pages,
 * using a fixture model.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Orvane/DataKernel/ValueConverters.h"
#include "Orvane/Tests/DataKernel/KernelModelFixture.h"

namespace orvane::kernel {
namespace {

using VC = ValueConverters;

// Calls f, discards its result and returns the exception's name and message joined by a colon. A
// call that succeeds gives a fixed text, so a missing failure shows up as a mismatch. Exceptions
// not derived from Throwable pass through.
template <class F, class... A>
std::string failureOf(const F& f, const A&... args) {
    try {
        f(args...);
    } catch (const Throwable& e) {
        return std::string(e.name()) + ": " + e.what();
    }
    return "no failure";
}

TEST(ValueConverters, BooleansFollowTheExactTextTrue) {
    // These look true to a reader but convert to false without an error, as does empty text.
    for (const char* text : {"True", "TRUE", "1", "yes", ""}) {
        EXPECT_FALSE(VC::textToBoolean()(text)) << text;
    }
    EXPECT_TRUE(VC::textToBoolean()("true"));
    EXPECT_FALSE(VC::textToBoolean()(VC::booleanToText()(false)));
    EXPECT_FALSE(VC::integerToBoolean()(0));
    EXPECT_TRUE(VC::integerToBoolean()(-1));
    EXPECT_FALSE(VC::doubleToBoolean()(0.0));
    EXPECT_FALSE(VC::doubleToBoolean()(-0.0));
    // NaN does not equal zero, so it converts to true. The tiny value below shows that the double
    // is not truncated to an integer first.
    EXPECT_TRUE(VC::doubleToBoolean()(std::nan("")));
    EXPECT_TRUE(VC::doubleToBoolean()(1e-300));
    EXPECT_FALSE(VC::decimalToBoolean()(YDecimal("0")));
    // The number of trailing zeros does not matter, as the value is still zero.
    EXPECT_FALSE(VC::decimalToBoolean()(YDecimal("0.00")));
    EXPECT_TRUE(VC::decimalToBoolean()(YDecimal("0.01")));
}

TEST(ValueConverters, DoublesTruncateSaturateAndPrintInTheEngineForm) {
    // Fractions are cut toward zero, NaN becomes 0 and values out of range stop at the nearest
    // limit. The minimum is written as a subtraction because 2147483648 does not fit a 32-bit int
    // literal.
    const struct {
        double value;
        std::int32_t integer;
    } truncations[] = {
        {2.9, 2}, {-2.9, -2}, {std::nan(""), 0}, {1e20, 2147483647}, {-1e20, -2147483647 - 1}};
    for (const auto& c : truncations) {
        EXPECT_EQ(VC::doubleToInteger()(c.value), c.integer) << c.value;
        EXPECT_EQ(VC::numberToInteger()(Number(c.value)), c.integer) << c.value;
    }
    // Plain notation runs from 0.001 to just below 1e7, and outside that range the text takes an
    // exponent. At least one fraction digit is printed.
    const struct {
        double value;
        const char* text;
    } texts[] = {{1, "1.0"},         {1e7, "1.0E7"}, {9999999, "9999999.0"}, {0.001, "0.001"},
                 {0.0001, "1.0E-4"}, {-0.0, "-0.0"}, {-2.5e10, "-2.5E10"}};
    for (const auto& c : texts) {
        const std::string text = VC::doubleToText()(c.value);
        EXPECT_EQ(text, c.text);
        // Comparison treats -0.0 and 0.0 as equal, so the text check above is what pins the sign.
        EXPECT_EQ(VC::textToDouble()(text), c.value) << "reads back " << text;
    }
    for (double special : {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
        const double back = VC::textToDouble()(VC::doubleToText()(special));
        // NaN is unequal to itself and needs its own test.
        EXPECT_TRUE(std::isnan(special) ? std::isnan(back) : back == special);
    }
    EXPECT_EQ(VC::textToDouble()("+1.5e2"), 150.0);
    // A numeral too large for a double reads as infinity and does not fail.
    EXPECT_EQ(VC::textToDouble()("1e400"), std::numeric_limits<double>::infinity());
    // Since infinities and NaN round-trip above, these lower-case words are not the spellings that
    // doubleToText writes.
    for (const char* bad : {"", "abc", "inf", "nan", "1.5x", " 1", "0x10"}) {
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(failureOf(VC::textToDouble(), std::string(bad)).rfind("NumberFormatException", 0),
                  0u)
            << bad;
    }
}

TEST(ValueConverters, IntegerTextIsASignAndDigitsWithinRange) {
    EXPECT_EQ(VC::integerToText()(-42), "-42");
    EXPECT_EQ(VC::textToInteger()("+42"), 42);
    EXPECT_EQ(VC::textToInteger()("-2147483648"), -2147483647 - 1);
    // Text that is a number in another notation is refused too, and 2147483648 is one above the
    // largest value.
    for (const char* bad : {"42.0", " 42", "2147483648", "", "+", "+-1", "4e2"}) {
        EXPECT_EQ(
            failureOf(VC::textToInteger(), std::string(bad)).rfind("NumberFormatException", 0), 0u)
            << bad;
    }
}

TEST(ValueConverters, DecimalsCarryTheirOwnFailures) {
    EXPECT_EQ(VC::decimalToInteger()(YDecimal("2147483647")), 2147483647);
    // A decimal out of range throws, whereas a double out of range is clamped.
    EXPECT_EQ(failureOf(VC::decimalToInteger(), YDecimal("2147483648")),
              "NumberFormatException: Out of Int bounds");
    // A Number follows the rule of what it holds: this decimal fails, while the double 1e20
    // saturated earlier.
    EXPECT_EQ(failureOf(VC::numberToInteger(), Number(YDecimal("2147483648"))),
              "NumberFormatException: Out of Int bounds");
    EXPECT_EQ(failureOf(VC::doubleToDecimal(), std::nan("")),
              "NumberFormatException: Cannot convert NaN to BigDecimal");
    EXPECT_EQ(failureOf(VC::textToDecimal(), std::string("1,5")),
              "NumberFormatException: Could not create Decimal from \"1,5\"");
    // The trailing zero is dropped, so 12.50 comes back as the text of 12.5.
    EXPECT_EQ(VC::decimalToText()(VC::textToDecimal()("12.50")), YDecimal("12.5").toString());
    EXPECT_EQ(VC::integerToDecimal()(7), YDecimal("7"));
    EXPECT_EQ(VC::numberToDouble()(Number(YDecimal("2.5"))), 2.5);
    EXPECT_EQ(VC::numberToDouble()(Number(3)), 3.0);
}

TEST(ValueConverters, DatesUseTheIsoFormattersAndUtc) {
    // The compact form is accepted on input, but the output has hyphens.
    const YDate day = VC::textToDate()("20240131");
    EXPECT_EQ(VC::dateToText()(day), "2024-01-31");
    const YDateTime start = VC::dateToDatetime()(day);
    EXPECT_EQ(VC::datetimeToText()(start), "2024-01-31T00:00:00.000Z");
    // The day is taken in UTC, so the last second of 31 January still belongs to that date.
    EXPECT_EQ(VC::datetimeToDate()(VC::textToDateTime()("2024-01-31T23:59:59Z")), day);
    EXPECT_EQ(failureOf(VC::textToDate(), std::string("31/01/2024")).rfind("DateTimeFormat", 0),
              0u);
}

TEST(ValueConverters, SharedFunctionsAreMadeOncePageToEveryTime) {
    // Comparing addresses proves that both calls return the same function object.
    EXPECT_EQ(&VC::textToDate(), &VC::textToDate());
    testing::MemberModel model;
    auto page = PagePtr(model.newMember());
    Value object(std::const_pointer_cast<DataProvider>(page));
    // Despite its name, textToText hands back its input whatever it holds. The object is the same
    // one and the integer stays an integer.
    EXPECT_EQ(VC::textToText()(object).object<DataProvider>(), page);
    EXPECT_EQ(VC::textToText()(Value(5)), Value(5));

    // A member page is accepted as party and as member and is returned unchanged. A page of an
    // unrelated class is refused.
    EXPECT_EQ(VC::pageTo(model.party)(page), page);
    EXPECT_EQ(VC::pageTo(model.member)(page), page);
    EXPECT_EQ(failureOf(VC::pageTo(model.address), page),
              "IllegalArgumentException: Failed requirement.");
}

}  // namespace
}  // namespace orvane::kernel
