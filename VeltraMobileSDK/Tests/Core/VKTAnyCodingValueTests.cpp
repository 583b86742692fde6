/*
 * Pins down how loosely typed JSON values and their keys are decoded, compared, encoded and
 * printed, then checks a few small conversions for time intervals and errors. The common thread is
 * that a value's type is part of its identity: numbers that look equal stay different when their
 * types differ. Decoding therefore has to pick types in a fixed order, or a round trip would not
 * compare equal.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <unordered_set>

#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTAnyCodingKey.h"
#include "VeltraMobileSDK/Sources/Core/VKTAnyCodingValue.h"
#include "VeltraMobileSDK/Sources/Core/VKTFoundationAdditions.h"

using Value = VKTAnyCodingValue;

TEST(VKTAnyCodingKeyTest, IntegerKeysKeepTheirInteger) {
    VKTAnyCodingKey seven(7);
    EXPECT_EQ(seven.stringValue, "7");
    EXPECT_EQ(seven.intValue, 7);
    EXPECT_EQ(seven, VKTAnyCodingKey(7));
    // The same text is not enough: a key made from an integer differs from one made from a string.
    EXPECT_NE(seven, VKTAnyCodingKey("7"));
    EXPECT_EQ(VKTAnyCodingKey(-3).stringValue, "-3");
    EXPECT_EQ(VKTAnyCodingKey("id").description(), "id");
    EXPECT_EQ(VKTAnyCodingKey("id").debugDescription(), "AnyCodingKey(\"id\")");
    EXPECT_EQ(VKTAnyCodingKey("a\"b").debugDescription(), "AnyCodingKey(\"a\\\"b\")");
    std::unordered_set<VKTAnyCodingKey> keys{VKTAnyCodingKey(7), VKTAnyCodingKey("7"),
                                             VKTAnyCodingKey(7)};
    // Three keys go in, but the two made from 7 are equal and hash alike, leaving 7 and "7".
    EXPECT_EQ(keys.size(), 2u);
}

TEST(VKTAnyCodingValueTest, DecodesJSONInTheSpecifiedOrderAndEncodesItBack) {
    // The last two numbers sit at the limits: 18446744073709551615 is 2^64 - 1 and fits only an
    // unsigned 64-bit integer, while 9223372036854775807 is the largest signed one and stays
    // signed.
    auto json = boost::json::parse(
        R"([1, "a", null, {"b": true}, 1.5, 18446744073709551615, 9223372036854775807])");
    auto value = Value::decode(json);
    auto* array = value.get<Value::Array>();
    ASSERT_TRUE(array);
    ASSERT_EQ(array->size(), 7u);
    EXPECT_EQ((*array)[0], Value(std::int64_t{1}));
    EXPECT_EQ((*array)[1], Value("a"));
    EXPECT_TRUE((*array)[2].isEmpty());
    // true decodes as a boolean, not as the number 1.
    EXPECT_EQ((*array)[3], Value(Value::Dictionary{{"b", Value(true)}}));
    EXPECT_EQ((*array)[4], Value(1.5));
    EXPECT_EQ((*array)[5], Value(std::uint64_t{18446744073709551615u}));
    EXPECT_EQ((*array)[6], Value(std::int64_t{9223372036854775807}));
    EXPECT_EQ(value.encode(), json);
    // Decoded containers compare equal to equal decoded containers.
    EXPECT_EQ(Value::decode(json), value);
}

TEST(VKTAnyCodingValueTest, ValuesOfDifferentTypesAreNeverEqual) {
    EXPECT_NE(Value(std::int64_t{1}), Value(1.0));
    // of<T>() keeps the exact width, whereas a plain int literal is stored as a 64-bit integer, as
    // the next line shows.
    EXPECT_NE(Value::of<std::int32_t>(1), Value(std::int64_t{1}));
    EXPECT_EQ(Value(1), Value(std::int64_t{1}));
    EXPECT_NE(Value(1.0f), Value(1.0));
    EXPECT_NE(Value(true), Value(std::int64_t{1}));
    EXPECT_EQ(Value(), Value(nullptr));
    EXPECT_EQ(Value(Value::Array{Value(1), Value("x")}), Value(Value::Array{Value(1), Value("x")}));
    // The arrays agree as far as the shorter one goes; the length still counts.
    EXPECT_NE(Value(Value::Array{Value(1)}), Value(Value::Array{Value(1), Value(1)}));
}

TEST(VKTAnyCodingValueTest, EncodesEveryKindItHolds) {
    using namespace std::chrono;
    // Dates encode as seconds since the start of 2001 in UTC, so one minute later gives 60.0.
    Clock::Date referenceDatePlusOneMinute = sys_days{2001y / January / 1} + 60s;
    EXPECT_EQ(Value(referenceDatePlusOneMinute).encode(), boost::json::value(60.0));
    EXPECT_EQ(Value(*URL::make("https://example.com/a")).encode(),
              boost::json::value("https://example.com/a"));
    // Narrow integers widen to 64 bits but keep their signedness.
    EXPECT_EQ(Value::of<std::uint8_t>(200).encode(), boost::json::value(std::uint64_t{200}));
    EXPECT_EQ(Value::of<std::int16_t>(-5).encode(), boost::json::value(std::int64_t{-5}));
    // 2.5 is exact in binary, so widening the float to a double changes nothing.
    EXPECT_EQ(Value(2.5f).encode(), boost::json::value(2.5));
    EXPECT_EQ(Value(Value::Array{Value(), Value(false)}).encode(),
              boost::json::parse("[null, false]"));
}

TEST(VKTAnyCodingValueTest, TextForms) {
    EXPECT_EQ(Value().description(), "nil");
    EXPECT_EQ(Value().debugDescription(), "AnyCodingValue(nil)");
    EXPECT_EQ(Value("text").description(), "text");
    EXPECT_EQ(Value("text").debugDescription(), "AnyCodingValue(\"text\")");
    EXPECT_EQ(Value(1).description(), "1");
    // The decimal stays, which tells a floating-point 1.0 from the integer 1.
    EXPECT_EQ(Value(1.0).description(), "1.0");
    EXPECT_EQ(Value(true).debugDescription(), "AnyCodingValue(true)");
    // Strings are quoted inside a container but plain on their own.
    EXPECT_EQ(Value(Value::Array{Value(1), Value("a"), Value()}).description(), "[1, \"a\", nil]");
    EXPECT_EQ(Value(Value::Dictionary{{"b", Value(true)}}).description(), "[\"b\": true]");
    // The colon tells an empty dictionary from an empty array.
    EXPECT_EQ(Value(Value::Dictionary{}).description(), "[:]");
}

TEST(VKTFoundationAdditionsTest, DispatchIntervalsFromSeconds) {
    EXPECT_EQ(VKTDispatchTimeInterval(2.5), std::chrono::microseconds(2'500'000));
    // 1.9 microseconds is cut to 1. The negative case gives -1 and not -2, so fractions are
    // dropped toward zero.
    EXPECT_EQ(VKTDispatchTimeInterval(0.0000019), std::chrono::microseconds(1));
    EXPECT_EQ(VKTDispatchTimeInterval(-0.0000019), std::chrono::microseconds(-1));
    EXPECT_EQ(VKTDispatchTimeInterval(std::nan("")), Clock::Duration::zero());
    // 1e300 seconds does not fit the duration type. The result is a very long interval of the
    // right sign, not an overflowed one; infinity is treated alike.
    EXPECT_GT(VKTDispatchTimeInterval(1e300), std::chrono::hours(24 * 365 * 200));
    EXPECT_LT(VKTDispatchTimeInterval(-INFINITY), -std::chrono::hours(24 * 365 * 200));
    EXPECT_EQ(VKTDispatchTimeIntervalZero, Clock::Duration::zero());
}

TEST(VKTFoundationAdditionsTest, CocoaErrorsAndResultErrors) {
    CocoaError described(CocoaError::fileWriteUnknown, "Cannot create temporary file at /tmp/x.");
    EXPECT_EQ(described.domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(described.code(), 512);
    EXPECT_EQ(described.localizedDescription(), "Cannot create temporary file at /tmp/x.");
    // Without a description the error carries no user info at all.
    EXPECT_TRUE(CocoaError(CocoaError::fileReadUnknown).userInfo().empty());

    Result<int> success(3);
    Result<int> failure(makeError<CocoaError>(CocoaError::fileReadUnknown));
    // Success gives null, so a caller can test the pointer to tell the two apart.
    EXPECT_EQ(getError(success), nullptr);
    EXPECT_EQ(getError(failure)->code(), 256);
}
