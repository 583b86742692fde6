/*
 * Fixes how a VKTJSValue is classified, converted, printed, compared and hashed, whether it was
 * built natively or came through fromPage. The plain getters fall back to a default such as 0 or
 * an empty container, while those ending in IfPresent answer only when the kind fits and the
 * conversion loses nothing. Numbers 0 and 1 and the booleans overlap, which shows in the type
 * tests, the descriptions, equality and the hash. description() writes a JavaScript literal and
 * jsonText() writes JSON, and the two differ for several values.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "Platform/Foundation/PropertyList.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

namespace {

using namespace std::chrono_literals;
using Kind = VKTJSValue::Kind;

// Goes through fromPage so that the value keeps its page origin, which changes its text though not
// its equality with a native boolean.
VKTJSValue pageBoolean(bool value) {
    return VKTJSValue::fromPage(PropertyList(value));
}

// Counts from the start of 1970 in UTC, so at(0) prints as 1970-01-01T00:00:00.000Z.
VKTJSValue::Date at(std::int64_t seconds) {
    return VKTJSValue::Date{std::chrono::seconds{seconds}};
}

struct KindCase {
    const char* name;
    VKTJSValue value;
    Kind kind;
    // Kept apart from kind because the tests overlap: the number 1 has Kind::number, yet answers
    // true to both isBoolean and isNumber.
    bool isBoolean;
    bool isNumber;
};

TEST(VKTJSValueTest, EveryKindAnswersItsTestsWithBooleansAndNumbersOverlapping) {
    // Among the numbers only 0 and 1 pass as booleans; 2 and 3.5 do not. The string "12" is no
    // number here, although numberValue() can parse it.
    const KindCase cases[] = {
        {"undefined", VKTJSValue(), Kind::undefined, false, false},
        {"null", VKTJSValue::null(), Kind::null, false, false},
        {"native true", VKTJSValue(true), Kind::boolean, true, true},
        {"page false", pageBoolean(false), Kind::boolean, true, true},
        {"number 1", VKTJSValue(1), Kind::number, true, true},
        {"number 0.0", VKTJSValue(0.0), Kind::number, true, true},
        {"number 2", VKTJSValue(2), Kind::number, false, true},
        {"number 3.5", VKTJSValue(3.5), Kind::number, false, true},
        {"string", VKTJSValue("12"), Kind::string, false, false},
        {"date", VKTJSValue(at(0)), Kind::date, false, false},
        {"array", VKTJSValue(VKTJSValue::Array{}), Kind::array, false, false},
        {"dictionary", VKTJSValue(VKTJSValue::Dictionary{}), Kind::dictionary, false, false},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, as the checks below are the same for all rows.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.kind(), c.kind);
        EXPECT_EQ(c.value.isBoolean(), c.isBoolean);
        EXPECT_EQ(c.value.isNumber(), c.isNumber);
        // From here on a test must be true for its own kind and for no other.
        EXPECT_EQ(c.value.isUndefined(), c.kind == Kind::undefined);
        EXPECT_EQ(c.value.isNull(), c.kind == Kind::null);
        EXPECT_EQ(c.value.isString(), c.kind == Kind::string);
        EXPECT_EQ(c.value.isDate(), c.kind == Kind::date);
        EXPECT_EQ(c.value.isArray(), c.kind == Kind::array);
        EXPECT_EQ(c.value.isDictionary(), c.kind == Kind::dictionary);
    }
}

TEST(VKTJSValueTest, AMissingArgumentReadsAsUndefined) {
    const VKTJSValue& missing = VKTJSValue::undefined();
    EXPECT_TRUE(missing.isUndefined());
    EXPECT_EQ(missing.stringValue(), "undefined");
    EXPECT_FALSE(missing.boolValue());
    EXPECT_EQ(missing.numberValue(), VKTJSNumber(0));
    EXPECT_EQ(missing.dateValue(), at(0));
    EXPECT_TRUE(missing.arrayValue().empty());
    EXPECT_TRUE(missing.dictionaryValue().empty());
    EXPECT_EQ(missing.description(), "undefined");
    EXPECT_EQ(missing.jsonText(), "null");
}

TEST(VKTJSValueTest, ThePageNumberOneIsAlsoTrue) {
    const auto one = VKTJSValue::fromPage(PropertyList(1));
    EXPECT_TRUE(one.boolValue());
    EXPECT_EQ(one.intValue(), 1);
    // The description takes the boolean reading, while JSON and text keep the digit, so a 1 sent
    // back to the page is still a number.
    EXPECT_EQ(one.description(), "true");
    EXPECT_EQ(one.jsonText(), "1");
    EXPECT_EQ(one.stringValue(), "1");
}

TEST(VKTJSValueTest, TheNumberTwoIsNoBooleanButTrue) {
    const VKTJSValue two(2);
    // The strict getter accepts 0 and 1 only. The plain one goes by truth, so 2 counts as true.
    EXPECT_FALSE(two.boolValueIfPresent().has_value());
    EXPECT_TRUE(two.boolValue());
    EXPECT_EQ(two.description(), "2");
}

TEST(VKTJSValueTest, TextParsesAsANumberOnlyInThePlainGetters) {
    const VKTJSValue text("12");
    EXPECT_EQ(text.numberValue(), VKTJSNumber(12));
    EXPECT_EQ(text.intValue(), 12);
    // The strict getters do not parse: the value is a string, so it has no number, even though the
    // plain getter reads 12 from the same text.
    EXPECT_FALSE(text.intValueIfPresent().has_value());
    EXPECT_FALSE(text.numberValueIfPresent().has_value());
    EXPECT_EQ(text.stringValueIfPresent(), "12");
    // Text that does not parse gives 0, just like the text "0" would, so this getter cannot tell
    // the two apart.
    EXPECT_EQ(VKTJSValue("twelve").numberValue(), VKTJSNumber(0));
    EXPECT_EQ(VKTJSValue("").numberValue(), VKTJSNumber(0));
    EXPECT_EQ(VKTJSValue(12).stringValueIfPresent(), std::nullopt);
}

TEST(VKTJSValueTest, NumbersFromTextFollowTheLocale) {
    EXPECT_EQ(VKTParseLocalizedNumber("1,000", "en_US"), VKTJSNumber(1000));
    EXPECT_EQ(VKTParseLocalizedNumber("1.5", "en_US"), VKTJSNumber(1.5));
    // The comma is the decimal mark in German but groups thousands in American English: "1,000" is
    // 1000 there, and "1,5" is 1.5 here.
    EXPECT_EQ(VKTParseLocalizedNumber("1,5", "de_DE"), VKTJSNumber(1.5));
    // The whole text has to be a number; a leading 12 is not taken from "12abc".
    EXPECT_EQ(VKTParseLocalizedNumber("12abc", "en_US"), std::nullopt);
    EXPECT_EQ(VKTParseLocalizedNumber("", "en_US"), std::nullopt);
}

TEST(VKTJSValueTest, AFractionConvertsOnlyToFloatingTypes) {
    const VKTJSValue value(3.5);
    // The fraction is not cut off to 3. An inexact conversion counts as none, so the plain getter
    // returns its default of 0.
    EXPECT_EQ(value.intValue(), 0);
    EXPECT_FALSE(value.intValueIfPresent().has_value());
    EXPECT_EQ(value.doubleValue(), 3.5);
    EXPECT_EQ(value.floatValueIfPresent(), 3.5f);
}

TEST(VKTJSValueTest, ConversionsAreExact) {
    // What counts is the value and not the stored type: 3.0 has no fraction and fits.
    EXPECT_EQ(VKTJSValue(3.0).int8ValueIfPresent(), std::int8_t{3});
    EXPECT_EQ(VKTJSValue(300).int8ValueIfPresent(), std::nullopt);
    // Neither wrapped nor clamped: keeping the low eight bits of 300 would give 44, and clamping
    // would give 127, but the result is 0.
    EXPECT_EQ(VKTJSValue(300).int8Value(), 0);
    EXPECT_EQ(VKTJSValue(-1).uint32ValueIfPresent(), std::nullopt);
    EXPECT_EQ(VKTJSValue(255).uint8ValueIfPresent(), std::uint8_t{255});
    // The largest 64-bit value must not pass through a double, which would round it up to 2^64.
    EXPECT_EQ(VKTJSValue(std::numeric_limits<std::uint64_t>::max()).uint64ValueIfPresent(),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(VKTJSValue(std::numeric_limits<std::uint64_t>::max()).int64ValueIfPresent(),
              std::nullopt);
    // 2^53 + 1 has no double.
    EXPECT_EQ(VKTJSValue(std::int64_t{9007199254740993}).doubleValueIfPresent(), std::nullopt);
    // 2^53 itself is a power of two and converts exactly, one below the value refused above.
    EXPECT_EQ(VKTJSValue(std::int64_t{9007199254740992}).doubleValueIfPresent(),
              9007199254740992.0);
    // The double nearest to 0.1 needs more bits than a float has, and 1e300 is beyond a float's
    // range; 0.5 is a power of two and fits.
    EXPECT_EQ(VKTJSValue(0.1).floatValueIfPresent(), std::nullopt);
    EXPECT_EQ(VKTJSValue(1e300).floatValueIfPresent(), std::nullopt);
    EXPECT_EQ(VKTJSValue(0.5).floatValueIfPresent(), 0.5f);
    EXPECT_EQ(VKTJSValue(true).intValue(), 1);
    EXPECT_EQ(pageBoolean(false).uint8ValueIfPresent(), std::uint8_t{0});
}

TEST(VKTJSValueTest, BooleansWriteThemselvesByTheirOrigin) {
    EXPECT_EQ(VKTJSValue(true).stringValue(), "true");
    EXPECT_EQ(VKTJSValue(false).stringValue(), "false");
    // A boolean from the page gives "1" or "0" as text, where a native one gives "true" or
    // "false". Both are the same in JSON and compare equal, so equal values can still differ in
    // stringValue().
    EXPECT_EQ(pageBoolean(true).stringValue(), "1");
    EXPECT_EQ(pageBoolean(false).stringValue(), "0");
    EXPECT_EQ(pageBoolean(true).jsonText(), "true");
    EXPECT_EQ(pageBoolean(true), VKTJSValue(true));
}

TEST(VKTJSValueTest, AnythingButABooleanUndefinedOrNullIsTrue) {
    // The text is not parsed, so "false" is true. The empty string is true as well, unlike in
    // JavaScript.
    EXPECT_TRUE(VKTJSValue("false").boolValue());
    EXPECT_TRUE(VKTJSValue("").boolValue());
    EXPECT_TRUE(VKTJSValue(VKTJSValue::Array{}).boolValue());
    EXPECT_FALSE(VKTJSValue::null().boolValue());
    // Zero is false because it doubles as a boolean.
    EXPECT_FALSE(VKTJSValue(0).boolValue());
}

TEST(VKTJSValueTest, NumbersBecomeDatesInSeconds) {
    const VKTJSValue seconds(1700000000);
    EXPECT_EQ(seconds.dateValue(), at(1700000000));
    // A number is no date to the strict getter; only a value of the date kind passes, as at(5)
    // does below.
    EXPECT_FALSE(seconds.dateValueIfPresent().has_value());
    // A millisecond timestamp lands far in the future, held to the clock's range.
    EXPECT_GT(VKTJSValue(1700000000000.0).dateValue(), at(1700000000) + 24h * 365 * 200);
    // 1e300 seconds lies past any date the clock can hold, so the result stops at the maximum
    // instead of overflowing.
    EXPECT_EQ(VKTJSValue(1e300).dateValue(), VKTJSValue::Date::max());
    EXPECT_EQ(VKTJSValue(at(5)).dateValueIfPresent(), at(5));
}

TEST(VKTJSValueTest, DescriptionsAreJavaScriptLiterals) {
    // Strings stand in single quotes at the top level but in double quotes inside containers,
    // where undefined also turns into null. Dictionary keys come out sorted: b is given first and
    // a is printed first. The line separators U+2028 and U+2029 are escaped, since older
    // JavaScript ends a line at them even inside a string literal.
    const struct {
        VKTJSValue value;
        std::string literal;
    } cases[] = {
        {VKTJSValue(), "undefined"},
        {VKTJSValue::null(), "null"},
        {VKTJSValue(false), "false"},
        {VKTJSValue(1.0), "true"},
        {VKTJSValue(42), "42"},
        {VKTJSValue(-1.5), "-1.5"},
        {VKTJSValue(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {VKTJSValue(-std::numeric_limits<double>::infinity()), "-Infinity"},
        {VKTJSValue("it's\\ \r\n\xE2\x80\xA8\xE2\x80\xA9"), R"('it\'s\\ \r\n\u2028\u2029')"},
        {VKTJSValue(VKTJSValue::Array{1, "a", VKTJSValue(), true}), R"([1,"a",null,true])"},
        {VKTJSValue(VKTJSValue::Dictionary{{"b", 2}, {"a", "x\"y"}}), R"({"a":"x\"y","b":2})"},
        {VKTJSValue(at(1714558830)), "'2024-05-01 10:20:30 +0000'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.description(), c.literal);
        EXPECT_EQ(c.value.debugDescription(), "VKTJSValue(" + c.literal + ")");
    }
}

TEST(VKTJSValueTest, JSONWritesEveryValueTheBridgeSends) {
    // Unlike description(), this writes 1.0 as 1 and a top-level undefined as null. Infinity has
    // no JSON form and becomes null too, while the largest 64-bit integer keeps all its digits.
    // Slashes are left unescaped. Each invalid byte gets its own replacement character, so two bad
    // bytes give two.
    const struct {
        VKTJSValue value;
        std::string json;
    } cases[] = {
        {VKTJSValue(), "null"},
        {VKTJSValue(1.0), "1"},
        {VKTJSValue(0.1), "0.1"},
        {VKTJSValue(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {VKTJSValue(std::numeric_limits<double>::infinity()), "null"},
        {VKTJSValue("\x01\t/\xE2\x80\xA8"), R"("\u0001\t/\u2028")"},
        // Bytes that are no UTF-8 cannot reach the page as they are.
        {VKTJSValue("a\xFF\xC3"), "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
        // A date is written as JSON.stringify writes a Date.
        {VKTJSValue(at(1714558830) + 250ms), R"("2024-05-01T10:20:30.250Z")"},
        {VKTJSValue(VKTJSValue::Array{VKTJSValue(at(0))}), R"(["1970-01-01T00:00:00.000Z"])"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.jsonText(), c.json);
}

TEST(VKTJSValueTest, PageValuesArriveWithTheirKinds) {
    PropertyList::Dictionary object;
    object.set("n", PropertyList(2.5));
    object.set("list", PropertyList(PropertyList::Array{PropertyList(nullptr), PropertyList("s")}));
    const auto value = VKTJSValue::fromPage(PropertyList(object));
    ASSERT_TRUE(value.isDictionary());
    EXPECT_EQ(value.dictionaryValue().at("n"), VKTJSValue(2.5));
    const auto& list = value.dictionaryValue().at("list").arrayValue();
    // Stops here on a wrong size, because the indexing below would otherwise read past the end.
    ASSERT_EQ(list.size(), 2u);
    // A null inside a page array arrives as null and not as undefined, which is a different value.
    EXPECT_TRUE(list[0].isNull());
    EXPECT_EQ(list[1], VKTJSValue("s"));
}

TEST(VKTJSValueTest, EqualValuesAreEqualAndHashAlike) {
    // Equality goes by value: 1, 1.0 and a page's true are equal, but 1 and "1" are not, and null
    // differs from undefined. This is stricter than JavaScript's ==.
    EXPECT_EQ(VKTJSValue::undefined(), VKTJSValue());
    EXPECT_NE(VKTJSValue::null(), VKTJSValue::undefined());
    EXPECT_EQ(VKTJSValue(1), VKTJSValue(1.0));
    EXPECT_EQ(VKTJSValue(1), pageBoolean(true));
    EXPECT_NE(VKTJSValue(1), VKTJSValue("1"));
    EXPECT_EQ(VKTJSValue(VKTJSValue::Array{1, "a"}), VKTJSValue(VKTJSValue::Array{1.0, "a"}));
    EXPECT_EQ(VKTJSValue(at(3)), VKTJSValue(at(3)));

    // The same text reaches the two values by different routes, so both comparison and hash have
    // to depend on the characters alone.
    const VKTJSValue native("navigationitemselect");
    const auto fromPage = VKTJSValue::fromPage(PropertyList("navigationitemselect"));
    EXPECT_EQ(native, fromPage);
    EXPECT_EQ(native.hash(), fromPage.hash());
    // Unordered containers need equal values to hash alike, so the hash must ignore the number
    // type and the split between 1 and true.
    EXPECT_EQ(VKTJSValue(1).hash(), VKTJSValue(1.0f).hash());
    EXPECT_EQ(VKTJSValue(1).hash(), pageBoolean(true).hash());
    // Three different number types all hold 2, so they collapse into one element.
    std::unordered_set<VKTJSValue> set{VKTJSValue(2), VKTJSValue(2.0), VKTJSValue(std::uint8_t{2})};
    EXPECT_EQ(set.size(), 1u);
}

}  // namespace
