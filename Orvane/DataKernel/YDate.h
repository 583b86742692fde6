#pragma once
// Calendar dates and UTC instants of the server's data, with the one ISO-8601 text form the
// engine uses for them. A date and a date-time are distinct types: neither equals the other.

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

// A text that is not one of the accepted ISO-8601 forms.
ORVANE_THROWABLE_KIND(DateTimeFormatException, IllegalArgumentException);

class YDateTime;

class YDate {
  public:
    explicit YDate(std::chrono::year_month_day localDate);

    const std::chrono::year_month_day& localDate() const { return localDate_; }

    // The calendar date of the instant in UTC.
    static YDate from(const YDateTime& dateTime);

    bool operator==(const YDate& other) const { return localDate_ == other.localDate_; }
    // year × 10000 + month × 100 + day.
    std::int32_t hashCode() const;
    // yyyy-MM-dd
    std::string toString() const;

  private:
    std::chrono::year_month_day localDate_;
};

// An instant in UTC with nanosecond precision, kept as seconds since 1970 and the nanoseconds of
// that second, so that every four-digit year fits.
class YDateTime {
  public:
    // 1970-01-01T00:00:00Z
    YDateTime() = default;
    explicit YDateTime(std::chrono::sys_seconds epochSeconds, std::int32_t nanosecond = 0);
    // From a platform time point (nanoseconds on this platform).
    static YDateTime fromTimePoint(std::chrono::system_clock::time_point timePoint);

    std::chrono::sys_seconds epochSeconds() const { return seconds_; }
    std::int32_t nanosecond() const { return nanos_; }
    std::int64_t epochMilliseconds() const;
    // Saturates for instants beyond the platform time point's range (about 1678 to 2262).
    std::chrono::system_clock::time_point timePoint() const;
    // The calendar date of the instant in UTC.
    YDate date() const;

    // The clock's current wall time, with the fraction below a millisecond dropped.
    static YDateTime now();
    // The start of the date in UTC.
    static YDateTime from(const YDate& date);

    bool operator==(const YDateTime& other) const {
        return seconds_ == other.seconds_ && nanos_ == other.nanos_;
    }
    // The hash of the text form's UTF-16 units.
    std::int32_t hashCode() const;
    // yyyy-MM-ddTHH:mm:ss.SSSZ, always UTC and with milliseconds.
    std::string toString() const;

  private:
    std::chrono::sys_seconds seconds_{};
    std::int32_t nanos_ = 0;
};

std::ostream& operator<<(std::ostream& os, const YDate& date);
std::ostream& operator<<(std::ostream& os, const YDateTime& dateTime);

class YDateFormatter {
  public:
    virtual ~YDateFormatter() = default;
    virtual YDate parse(std::string_view text) const = 0;
    virtual std::string format(const YDate& date) const = 0;

    static const YDateFormatter& ISO_8601();
};

class YDateTimeFormatter {
  public:
    virtual ~YDateTimeFormatter() = default;
    virtual YDateTime parse(std::string_view text) const = 0;
    virtual std::string format(const YDateTime& dateTime) const = 0;

    static const YDateTimeFormatter& ISO_8601();
};

// yyyy-MM-dd; the basic form yyyyMMdd (exactly 8 characters) is accepted too.
class ISO8601YDateFormatter final : public YDateFormatter {
  public:
    YDate parse(std::string_view text) const override;
    std::string format(const YDate& date) const override;
};

// Reads the extended ISO-8601 instant (2024-03-05T10:15:30.123Z, offsets ±hh:mm[:ss]) and the
// server's basic form yyyyMMddTHHmmss[.SSS] followed by Z, +hhmm or +hhmmss. Writes
// yyyy-MM-ddTHH:mm:ss.SSSZ.
class ISO8601YDateTimeFormatter final : public YDateTimeFormatter {
  public:
    YDateTime parse(std::string_view text) const override;
    std::string format(const YDateTime& dateTime) const override;

    // The absolute value's digits, zero-padded to width, with "-" in front when negative.
    static std::string alignInteger(std::int64_t value, int width);
    // The basic form rewritten into the extended form; other texts unchanged.
    static std::string toExtendedForm(std::string_view text);
};

}  // namespace orvane
