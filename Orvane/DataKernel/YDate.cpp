/*
 * Holds calendar dates and UTC moments and converts them to and from ISO 8601 text. A moment is a
 * count of whole seconds since the epoch plus 0 to 999,999,999 nanoseconds, so a time before 1970
 * has its seconds rounded down and a remainder that is never negative. Parsing checks digits and
 * separators by position before it reads numbers, and reports bad text through unparsable. The
 * hash of YDateTime is taken from its formatted text, so a change to that format changes the hash
 * too.
 */
#include "Orvane/DataKernel/YDate.h"

#include <date/date.h>

#include <limits>
#include <ostream>

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Clock.h"

namespace orvane {

using namespace std::chrono;

namespace {

[[noreturn]] void unparsable(std::string_view text) {
    throw DateTimeFormatException("Text '" + std::string(text) + "' could not be parsed");
}

// The bounds test comes first, so a range past the end gives false and reads nothing. numberAt has
// no tests of its own and needs this to have held for the same range.
bool digitsAt(std::string_view text, std::size_t pos, std::size_t count) {
    if (pos + count > text.size()) {
        return false;
    }
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!isASCIIDigit(text[i])) {
            return false;
        }
    }
    return true;
}

// Callers pass at most 9 digits, which fits an int: 999999999 is below 2147483647.
int numberAt(std::string_view text, std::size_t pos, std::size_t count) {
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// yyyy-MM-dd at the start of the text, exactly these digits.
bool isExtendedDate(std::string_view text) {
    // The size test must precede text[4] and text[7]. Anything after the tenth character is
    // ignored, since date-times start the same way; a plain date needs its own length test.
    return digitsAt(text, 0, 4) && text.size() >= 10 && text[4] == '-' && digitsAt(text, 5, 2) &&
           text[7] == '-' && digitsAt(text, 8, 2);
}

// Expects text that has passed isExtendedDate. Digits alone do not make a date: ok() refuses
// 2023-02-29 and accepts 2024-02-29.
year_month_day checkedDate(std::string_view text) {
    year_month_day ymd{year{numberAt(text, 0, 4)},
                       month{static_cast<unsigned>(numberAt(text, 5, 2))},
                       day{static_cast<unsigned>(numberAt(text, 8, 2))}};
    if (!ymd.ok()) {
        unparsable(text);
    }
    return ymd;
}

// ±hh:mm or ±hh:mm:ss, in seconds east of UTC.
seconds parseOffset(std::string_view zone, std::string_view text) {
    if (zone == "Z") {
        return seconds{0};
    }
    // Testing the length first keeps the indexed reads inside zone. An empty zone fails here, so a
    // date-time without a zone is refused.
    bool shape = (zone.size() == 6 || zone.size() == 9) && (zone[0] == '+' || zone[0] == '-') &&
                 digitsAt(zone, 1, 2) && zone[3] == ':' && digitsAt(zone, 4, 2) &&
                 (zone.size() == 6 || (zone[6] == ':' && digitsAt(zone, 7, 2)));
    if (!shape) {
        unparsable(text);
    }
    int h = numberAt(zone, 1, 2);
    int m = numberAt(zone, 4, 2);
    int s = zone.size() == 9 ? numberAt(zone, 7, 2) : 0;
    // The limit is 18 hours either way: +18:00 passes, +18:01 does not.
    if (h > 18 || m > 59 || s > 59 || (h == 18 && (m > 0 || s > 0))) {
        unparsable(text);
    }
    // The sign applies to the whole sum: -05:30 gives 18000 + 1800 = 19800, then -19800.
    seconds offset = hours{h} + minutes{m} + seconds{s};
    return zone[0] == '-' ? -offset : offset;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// YDate

YDate::YDate(year_month_day localDate) : localDate_(localDate) {}

YDate YDate::from(const YDateTime& dateTime) {
    return dateTime.date();
}

// Packs the date into decimal digits: 2024-03-05 gives 20240000 + 300 + 5 = 20240305. Unsigned
// arithmetic lets negative years wrap without overflow.
std::int32_t YDate::hashCode() const {
    auto y = static_cast<std::uint32_t>(static_cast<int>(localDate_.year()));
    auto m = static_cast<unsigned>(localDate_.month());
    auto d = static_cast<unsigned>(localDate_.day());
    return static_cast<std::int32_t>(y * 10000u + m * 100u + d);
}

std::string YDate::toString() const {
    return YDateFormatter::ISO_8601().format(*this);
}

// ---------------------------------------------------------------------------------------------
// YDateTime

YDateTime::YDateTime(sys_seconds epochSeconds, std::int32_t nanosecond)
    : seconds_(epochSeconds), nanos_(nanosecond) {
    if (nanos_ < 0 || nanos_ >= 1'000'000'000) {
        throw IllegalArgumentException("Nanosecond of second out of range: " +
                                       std::to_string(nanosecond));
    }
}

YDateTime YDateTime::fromTimePoint(system_clock::time_point timePoint) {
    auto ns = duration_cast<nanoseconds>(timePoint.time_since_epoch());
    // Rounds down, not toward zero: -0.5 s becomes second -1 plus 500,000,000 ns. Truncation would
    // leave a negative remainder, which the constructor refuses.
    auto secs = floor<seconds>(ns);
    return YDateTime(sys_seconds{secs}, static_cast<std::int32_t>((ns - secs).count()));
}

// Second -1 with 500,000,000 ns gives -1000 + 500 = -500. Anything below a millisecond is dropped.
std::int64_t YDateTime::epochMilliseconds() const {
    return seconds_.time_since_epoch().count() * 1000 + nanos_ / 1'000'000;
}

system_clock::time_point YDateTime::timePoint() const {
    using Rep = system_clock::duration::rep;
    // The sum below is formed in nanoseconds and could overflow. With a 64-bit Rep the limit is
    // 9223372035 s, where the - 1 leaves room for the nanosecond part. A moment in 9999 therefore
    // becomes max().
    constexpr auto kLimit = std::numeric_limits<Rep>::max() / 1'000'000'000 - 1;
    auto secs = seconds_.time_since_epoch().count();
    if (secs > kLimit) {
        return system_clock::time_point::max();
    }
    if (secs < -kLimit) {
        return system_clock::time_point::min();
    }
    return system_clock::time_point{
        duration_cast<system_clock::duration>(seconds{secs} + nanoseconds{nanos_})};
}

// The day is the one in UTC. Rounding down puts second -1 on 1969-12-31.
YDate YDateTime::date() const {
    return YDate(year_month_day{floor<days>(seconds_)});
}

// Keeps whole milliseconds only, which is all that toString prints.
YDateTime YDateTime::now() {
    auto ms = floor<milliseconds>(Clock::current()->date());
    auto secs = floor<seconds>(ms);
    return YDateTime(secs, static_cast<std::int32_t>((ms - secs).count() * 1'000'000));
}

YDateTime YDateTime::from(const YDate& date) {
    return YDateTime(sys_seconds{sys_days{date.localDate()}});
}

// Moments that differ only below the millisecond have the same text and so the same hash.
std::int32_t YDateTime::hashCode() const {
    return unifiedHashCode(toString());
}

std::string YDateTime::toString() const {
    return YDateTimeFormatter::ISO_8601().format(*this);
}

std::ostream& operator<<(std::ostream& os, const YDate& date) {
    return os << date.toString();
}

std::ostream& operator<<(std::ostream& os, const YDateTime& dateTime) {
    return os << dateTime.toString();
}

// ---------------------------------------------------------------------------------------------
// Formatters

const YDateFormatter& YDateFormatter::ISO_8601() {
    static const ISO8601YDateFormatter formatter;
    return formatter;
}

const YDateTimeFormatter& YDateTimeFormatter::ISO_8601() {
    static const ISO8601YDateTimeFormatter formatter;
    return formatter;
}

YDate ISO8601YDateFormatter::parse(std::string_view text) const {
    std::string extended(text);
    // Turns 20240305 into 2024-03-05. Any 8 characters take this path; the test below finds those
    // that are not digits, and the error then quotes the text with the added dashes.
    if (text.size() == 8) {
        extended = std::string(text.substr(0, 4)) + "-" + std::string(text.substr(4, 2)) + "-" +
                   std::string(text.substr(6, 2));
    }
    if (extended.size() != 10 || !isExtendedDate(extended)) {
        unparsable(extended);
    }
    return YDate(checkedDate(extended));
}

std::string ISO8601YDateFormatter::format(const YDate& date) const {
    return date::format("%F", sys_days{date.localDate()});
}

// Turns 20240305T101530+0530 into 2024-03-05T10:15:30+05:30; length 20 means an hhmm offset, 22 an
// hhmmss one. Text with a dash or under 16 characters, the length of 20240305T101530Z, is returned
// unchanged, which keeps the fixed positions below in range.
std::string ISO8601YDateTimeFormatter::toExtendedForm(std::string_view text) {
    if (text.find('-') != std::string_view::npos || text.size() < 16) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 6);
    out.append(text.substr(0, 4)).append("-");
    out.append(text.substr(4, 2)).append("-");
    out.append(text.substr(6, 5)).append(":");
    out.append(text.substr(11, 2)).append(":");
    if (text[15] == '+' && text.size() == 20) {
        out.append(text.substr(13, 5)).append(":").append(text.substr(18));
    } else if (text[15] == '+' && text.size() == 22) {
        out.append(text.substr(13, 5)).append(":");
        out.append(text.substr(18, 2)).append(":").append(text.substr(20));
    } else {
        out.append(text.substr(13));
    }
    return out;
}

YDateTime ISO8601YDateTimeFormatter::parse(std::string_view original) const {
    const std::string text = toExtendedForm(original);
    // yyyy-MM-ddTHH:mm[:ss[.fraction]] then the zone. Counted in seconds: nanosecond time points
    // end in 2262, and servers write 9999-12-31 for "never".
    if (!isExtendedDate(text) || text.size() < 16 || text[10] != 'T' || !digitsAt(text, 11, 2) ||
        text[13] != ':' || !digitsAt(text, 14, 2)) {
        unparsable(text);
    }
    const int hour = numberAt(text, 11, 2);
    const int minute = numberAt(text, 14, 2);
    int second = 0;
    std::int32_t nanos = 0;
    // From here pos marks the first unread character. Seconds and fraction are optional, so
    // 2024-03-05T10:15Z leaves it at the Z, and whatever remains at the end is taken as the zone.
    std::size_t pos = 16;
    if (pos < text.size() && text[pos] == ':') {
        if (!digitsAt(text, pos + 1, 2)) {
            unparsable(text);
        }
        second = numberAt(text, pos + 1, 2);
        pos += 3;
        if (pos < text.size() && text[pos] == '.') {
            std::size_t digits = 0;
            while (pos + 1 + digits < text.size() && isASCIIDigit(text[pos + 1 + digits])) {
                ++digits;
            }
            if (digits == 0 || digits > 9) {
                unparsable(text);
            }
            nanos = numberAt(text, pos + 1, digits);
            // Scales the fraction to nanoseconds: .5 is read as 5 and multiplied by 10 eight
            // times, giving 500,000,000.
            for (std::size_t i = digits; i < 9; ++i) {
                nanos *= 10;
            }
            pos += 1 + digits;
        }
    }
    if (hour > 23 || minute > 59 || second > 59) {
        unparsable(text);
    }
    const seconds offset = parseOffset(std::string_view(text).substr(pos), text);
    const sys_seconds local =
        sys_days{checkedDate(text)} + hours{hour} + minutes{minute} + seconds{second};
    // Offsets count east of UTC, hence the subtraction: 10:15:30+05:30 is 04:45:30 UTC.
    return YDateTime(local - offset, nanos);
}

// Prints UTC with three decimals, cut and not rounded: 999,999,999 ns gives .999. Parsing the
// result does not bring back what was below a millisecond.
std::string ISO8601YDateTimeFormatter::format(const YDateTime& dateTime) const {
    const sys_seconds secs = dateTime.epochSeconds();
    const sys_days day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{secs - day};
    std::string out;
    out.reserve(24);
    out += alignInteger(static_cast<int>(ymd.year()), 4);
    out += '-';
    out += alignInteger(static_cast<unsigned>(ymd.month()), 2);
    out += '-';
    out += alignInteger(static_cast<unsigned>(ymd.day()), 2);
    out += 'T';
    out += alignInteger(time.hours().count(), 2);
    out += ':';
    out += alignInteger(time.minutes().count(), 2);
    out += ':';
    out += alignInteger(time.seconds().count(), 2);
    out += '.';
    out += alignInteger(dateTime.nanosecond() / 1'000'000, 3);
    out += 'Z';
    return out;
}

// The sign does not count toward the width: -5 at width 4 gives -0005, and 12345 stays as it is.
// Going through value + 1 avoids the overflow of negating the smallest 64-bit integer.
std::string ISO8601YDateTimeFormatter::alignInteger(std::int64_t value, int width) {
    const std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1
                                              : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

}  // namespace orvane
