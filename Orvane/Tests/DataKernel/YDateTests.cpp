/*
 * Checks reading, printing and converting of dates and instants. Date text is parsed straight to a
 * calendar day, while compact instant text is first rewritten to the extended form and then
 * parsed. Instants are normalised to UTC and cut to milliseconds when printed, and equality and
 * hash are checked on that normalised form. The clock test swaps in a global clock and must put it
 * back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/DataKernel/YDate.h"
#include "Platform/Foundation/Clock.h"

namespace orvane {
namespace {

using namespace std::chrono;

// The slashes are the calendar operators of chrono and build a year, month and day, with no
// division.
YDate march5() {
    return YDate(year{2024} / 3 / 5);
}

TEST(YDate, ParsesBothFormsAndFormatsExtended) {
    EXPECT_EQ(YDateFormatter::ISO_8601().parse("20240305"), march5());
    EXPECT_EQ(YDateFormatter::ISO_8601().parse("2024-03-05"), march5());
    EXPECT_EQ(march5().toString(), "2024-03-05");
    // The hash is the date read as digits: 2024 * 10000 + 3 * 100 + 5.
    EXPECT_EQ(march5().hashCode(), 20240305);
    // Fields need their full width, and a well-formed text such as 30 February must still name a
    // real day.
    for (const char* bad : {"2024-3-5", "2024-02-30", "2024-03-5", "2024-03-05T", "abcdefgh", "",
                            "+2024-03-05", "2024/03/05"}) {
        EXPECT_THROW(YDateFormatter::ISO_8601().parse(bad), DateTimeFormatException) << bad;
    }
    try {
        YDateFormatter::ISO_8601().parse("2024-3-5");
    } catch (const IllegalArgumentException& e) {
        // The message doubles each hyphen of the input.
        EXPECT_STREQ(e.what(), "Text '2024--3--5' could not be parsed");
    }
}

// One input with its two expected stages. The last field is in UTC with exactly three fraction
// digits.
struct InstantCase {
    const char* text;
    const char* extended;  // after the basic-form rewriting
    const char* formatted;
};

TEST(YDateTime, RewritesTheBasicFormAndParsesInstants) {
    // Normalising subtracts the offset: 10:15:30 at +01:00 is 09:15:30, and 00:15:30 at -01:30 is
    // 01:45:30. Digits past the millisecond are cut, not rounded.
    const InstantCase cases[] = {
        {"20240305T101530Z", "2024-03-05T10:15:30Z", "2024-03-05T10:15:30.000Z"},
        {"20240305T101530.123Z", "2024-03-05T10:15:30.123Z", "2024-03-05T10:15:30.123Z"},
        {"20240305T101530+0100", "2024-03-05T10:15:30+01:00", "2024-03-05T09:15:30.000Z"},
        {"20240305T101530+010000", "2024-03-05T10:15:30+01:00:00", "2024-03-05T09:15:30.000Z"},
        {"2024-03-05T10:15:30+01:00", "2024-03-05T10:15:30+01:00", "2024-03-05T09:15:30.000Z"},
        {"2024-03-05T10:15:30.123456789Z", "2024-03-05T10:15:30.123456789Z",
         "2024-03-05T10:15:30.123Z"},
        {"2024-03-05T00:15:30-01:30", "2024-03-05T00:15:30-01:30", "2024-03-05T01:45:30.000Z"},
        {"9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999Z"},
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z", "0001-01-01T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        // Text that is already extended passes through the rewriting unchanged.
        EXPECT_EQ(ISO8601YDateTimeFormatter::toExtendedForm(c.text), c.extended) << c.text;
        EXPECT_EQ(YDateTimeFormatter::ISO_8601().parse(c.text).toString(), c.formatted) << c.text;
    }
    // A compact text with a minus offset, or with both a fraction and an offset, is refused,
    // though the extended form takes -01:30. Hour 24, a lower-case z, an empty fraction and ten
    // fraction digits also fail.
    for (const char* bad :
         {"", "20240305T101530 GMT", "2024-03-05T10:15:30", "20240305T101530-0100",
          "2024-03-05T24:00:00Z", "2024-03-05T10:15:30.Z", "2024-03-05T10:15:30z",
          "2024-03-05T10:15:30.1234567891Z", "2024-03-05T10:15:30+19:00", "2024-03-05 10:15:30Z",
          "20240305T111530.123+0100"}) {
        EXPECT_THROW(YDateTimeFormatter::ISO_8601().parse(bad), DateTimeFormatException) << bad;
    }
}

TEST(YDateTime, EqualityHashAndConversions) {
    auto a = YDateTimeFormatter::ISO_8601().parse("2024-03-05T10:15:30.123Z");
    auto b = YDateTimeFormatter::ISO_8601().parse("2024-03-05T11:15:30.123+01:00");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    // The hash is that of the UTC text, so equal instants written with different offsets agree.
    EXPECT_EQ(a.hashCode(), unifiedHashCode("2024-03-05T10:15:30.123Z"));
    EXPECT_EQ(YDateTime::from(march5()).toString(), "2024-03-05T00:00:00.000Z");
    EXPECT_EQ(YDate::from(YDateTimeFormatter::ISO_8601().parse("2024-03-05T23:30:00Z")), march5());
    EXPECT_EQ(a.date(), march5());
    EXPECT_EQ(a.epochMilliseconds(), 1709633730123);
    EXPECT_EQ(YDateTime::fromTimePoint(a.timePoint()), a);
    // The width counts digits without the sign, so -5 at width 2 becomes -05. A longer number is
    // not cut.
    EXPECT_EQ(ISO8601YDateTimeFormatter::alignInteger(-5, 2), "-05");
    EXPECT_EQ(ISO8601YDateTimeFormatter::alignInteger(12345, 4), "12345");
}

TEST(YDateTime, NowReadsTheClockToTheMillisecond) {
    // The sum is in nanoseconds, but the system clock may tick more coarsely, so an explicit cast
    // is needed.
    auto clock = std::make_shared<VirtualClock>(
        system_clock::time_point{duration_cast<system_clock::duration>(
            sys_days{year{2024} / 3 / 5}.time_since_epoch() + hours{10} + nanoseconds{123456789})});
    Clock::setCurrent(clock);
    YDateTime first = YDateTime::now();
    YDateTime second = YDateTime::now();
    // The current clock is global, so it is reset once both readings are taken and before other
    // tests can see it.
    Clock::setCurrent(nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.toString(), "2024-03-05T10:00:00.123Z");
    // 123456789 nanoseconds are cut to 123 milliseconds, and the remaining 456789 are dropped.
    EXPECT_EQ(first.nanosecond(), 123000000);
}

}  // namespace
}  // namespace orvane
