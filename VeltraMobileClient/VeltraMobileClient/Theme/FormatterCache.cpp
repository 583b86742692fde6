/*
 * Builds ICU date and number formatters on first demand and keeps them in one process-wide cache.
 * A request is joined into a text key; under the cache's mutex the stored entry is returned, or a
 * new one is built and stored, and entries are never removed. The lock covers lookup and
 * construction only: parsing and formatting happen outside it and check that they run on the main
 * thread. Model formats use a fixed locale so that their text does not vary with the user's, while
 * presentation formats follow the locale passed in.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/FormatterCache.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>
#include <unicode/numfmt.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/IcuText.h"

namespace formatter_cache {
namespace {

using icu_text::unicode;
using icu_text::utf8;

using Kind = OrvaneDateFormatter::Kind;
using Option = OrvaneDateFormatter::Option;

// ICU refuses more than 999 fraction digits; a double never needs more than this.
constexpr int maximumUsefulFractionDigits = 340;

// Leaves the pattern as it is when the text does not occur in it.
void replaceFirst(icu::UnicodeString& pattern, const icu::UnicodeString& from,
                  const icu::UnicodeString& to) {
    const int32_t at = pattern.indexOf(from);
    if (at >= 0)
        pattern.replace(at, from.length(), to);
}

// Includes the no-break spaces that stood beside an emptied currency symbol.
void trimSpaces(icu::UnicodeString& text) {
    // UCHAR_WHITE_SPACE covers U+00A0 and U+202F, which u_isWhitespace leaves out. Stepping by
    // single code units is enough because all white space characters lie in the basic plane. A
    // text of nothing but spaces becomes empty.
    int32_t end = text.length();
    while (end > 0 && u_hasBinaryProperty(text.char32At(end - 1), UCHAR_WHITE_SPACE))
        --end;
    int32_t start = 0;
    while (start < end && u_hasBinaryProperty(text.char32At(start), UCHAR_WHITE_SPACE))
        ++start;
    text.retainBetween(start, end);
}

class IcuDateFormat final : public DateFormat {
  public:
    explicit IcuDateFormat(std::unique_ptr<icu::SimpleDateFormat> format)
        : format_(std::move(format)) {}

    std::optional<OrvaneDateFormatter::Date> parse(std::string_view text) const override {
        veltra::checkOnMainThread();  // ICU formatting changes the formatter
        const auto input = unicode(text);
        icu::ParsePosition position(0);
        const UDate date = format_->parse(input, position);
        // ICU stops at the first character it cannot use and still reports success, so the end
        // position is compared as well: "2024-01-05x" read as yyyy-MM-dd stops at 10 of 11 and is
        // refused.
        if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
            return std::nullopt;
        // Bounds the value before it is rounded to an integer, as llround has no defined result
        // for infinite or oversized input. The limit is in milliseconds, roughly 31,700 years on
        // either side of 1970.
        if (!std::isfinite(date) || std::abs(date) > 1e15)
            return std::nullopt;
        return OrvaneDateFormatter::Date{std::chrono::milliseconds(std::llround(date))};
    }

    std::string format(OrvaneDateFormatter::Date date) const override {
        veltra::checkOnMainThread();  // ICU formatting changes the formatter
        // Rounds down rather than toward zero, so times before 1970 fall into the right
        // millisecond: half a millisecond before the epoch gives -1, not 0.
        const auto millis = static_cast<double>(
            std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count());
        icu::UnicodeString out;
        format_->format(millis, out);
        return utf8(out);
    }

    std::string pattern() const override {
        icu::UnicodeString out;
        format_->toPattern(out);
        return utf8(out);
    }

  private:
    std::unique_ptr<icu::SimpleDateFormat> format_;
};

// For fixed formats: the POSIX locale keeps digits and separators the same for every user. Gives
// nullptr when ICU cannot build the format.
std::unique_ptr<icu::SimpleDateFormat> patternFormat(const char* pattern, const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(unicode(pattern),
                                                          icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return nullptr;
    // The formatter takes ownership of the zone.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(unicode(zone)));
    // A lenient formatter would roll 2024-02-30 over into March; this one refuses it.
    format->setLenient(false);
    return format;
}

// Starts from the locale's own short or medium style and then swaps the hour part of its pattern
// when a 12 or 24 hour clock is asked for. If both options are set, twelveHour wins.
std::unique_ptr<icu::SimpleDateFormat> presentationFormat(Kind kind,
                                                          OrvaneDateFormatter::Options options,
                                                          const icu::Locale& locale,
                                                          const std::string& zone) {
    const auto timeStyle =
        options.contains(Option::withSeconds) ? icu::DateFormat::kMedium : icu::DateFormat::kShort;
    std::unique_ptr<icu::DateFormat> format;
    switch (kind) {
        case Kind::dateTime:
            format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, timeStyle,
                                                                 locale));
            break;
        case Kind::time:
            format.reset(icu::DateFormat::createTimeInstance(timeStyle, locale));
            break;
        case Kind::date:
            format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
            break;
    }
    // The cast comes before the release: when it fails, also for a null format, `format` still
    // owns the object and deletes it.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple)
        return nullptr;
    format.release();
    std::unique_ptr<icu::SimpleDateFormat> result(simple);
    result->adoptTimeZone(icu::TimeZone::createTimeZone(unicode(zone)));
    // A date has no hour part, so the clock options do not apply to it.
    if (kind == Kind::date)
        return result;
    const bool seconds = options.contains(Option::withSeconds);
    icu::UnicodeString pattern;
    result->toPattern(pattern);
    if (options.contains(Option::twelveHour)) {
        replaceFirst(pattern, seconds ? u"HH:mm:ss" : u"HH:mm", seconds ? u"h:mm:ss a" : u"h:mm a");
    } else if (options.contains(Option::twentyFourHour)) {
        replaceFirst(pattern, seconds ? u"h:mm:ss\u202Fa" : u"h:mm\u202Fa",
                     seconds ? u"HH:mm:ss" : u"HH:mm");
    }
    result->applyPattern(pattern);
    return result;
}

std::unique_ptr<icu::SimpleDateFormat> makeDateFormat(DateRole role, Kind kind,
                                                      OrvaneDateFormatter::Options options,
                                                      std::string_view locale,
                                                      const std::string& zone) {
    switch (role) {
        case DateRole::model:
            switch (kind) {
                case Kind::dateTime:
                    // The quoted 'Z' is literal text and sets no zone by itself; the formatter has
                    // to be given GMT for the text to mean UTC.
                    return patternFormat("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", "GMT");
                case Kind::time:
                    return patternFormat("HH:mm:ss", zone.c_str());
                case Kind::date:
                    return patternFormat("yyyy-MM-dd", zone.c_str());
            }
            return nullptr;
        case DateRole::secondaryModel:
            // There is a second model form for plain dates without options only; other requests
            // get nullptr, which callers of dateFormat receive as well.
            if (kind != Kind::date || !options.isEmpty())
                return nullptr;
            // Same text form as the model's date and time, but read and written in the zone passed
            // in.
            return patternFormat("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", zone.c_str());
        case DateRole::presentation:
            return presentationFormat(kind, options, icu::Locale(std::string(locale).c_str()),
                                      zone);
    }
    return nullptr;
}

class IcuNumberFormat final : public NumberPresentation {
  public:
    IcuNumberFormat(std::unique_ptr<icu::DecimalFormat> format, bool monetary, bool trim,
                    int maximumFractionDigits)
        : format_(std::move(format)), trim_(trim), maximumFractionDigits_(maximumFractionDigits) {
        // Reads from the member, as the parameter has been moved from. Currency formats have
        // separators of their own, which can differ from the plain ones in some locales, so the
        // reported ones must match the style.
        const auto* symbols = format_->getDecimalFormatSymbols();
        decimalSeparator_ = utf8(
            symbols->getConstSymbol(monetary ? icu::DecimalFormatSymbols::kMonetarySeparatorSymbol
                                             : icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
        groupingSeparator_ = utf8(symbols->getConstSymbol(
            monetary ? icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol
                     : icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    }

    const std::string& decimalSeparator() const override { return decimalSeparator_; }
    const std::string& groupingSeparator() const override { return groupingSeparator_; }
    int maximumFractionDigits() const override { return maximumFractionDigits_; }

    std::optional<double> parse(std::string_view text) const override {
        veltra::checkOnMainThread();  // ICU formatting changes the formatter
        const auto input = unicode(text);
        if (input.isEmpty())
            return std::nullopt;
        icu::Formattable result;
        icu::ParsePosition position(0);
        format_->parse(input, result, position);
        // Accepts the text only when all of it was used: "12abc" stops at 2 of 5 and gives
        // nothing.
        if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        // ICU may return a whole number as an integer; getDouble converts it and reports an error
        // for anything that is no number.
        const double value = result.getDouble(status);
        if (U_FAILURE(status))
            return std::nullopt;
        return value;
    }

    std::optional<std::string> format(double value) const override {
        veltra::checkOnMainThread();  // ICU formatting changes the formatter
        icu::UnicodeString out;
        UErrorCode status = U_ZERO_ERROR;
        format_->format(value, out, nullptr, status);
        if (U_FAILURE(status))
            return std::nullopt;
        // Set for currencies without a symbol, where the locale's pattern can leave a space at
        // either end: "12,34 €" would otherwise come out as "12,34" followed by a no-break space.
        if (trim_)
            trimSpaces(out);
        return utf8(out);
    }

  private:
    std::unique_ptr<icu::DecimalFormat> format_;
    bool trim_;
    int maximumFractionDigits_;
    std::string decimalSeparator_;
    std::string groupingSeparator_;
};

std::unique_ptr<icu::DecimalFormat> decimalFormat(const icu::Locale& locale,
                                                  UNumberFormatStyle style) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(locale, style, status));
    if (U_FAILURE(status))
        return nullptr;
    // As with the date formats, ownership is released only after the cast has succeeded.
    auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get());
    if (!decimal)
        return nullptr;
    format.release();
    return std::unique_ptr<icu::DecimalFormat>(decimal);
}

// Checks the form only, not whether the currency exists: "EUR" passes, "eur" and "EURO" do not.
bool isCurrencyCode(std::string_view code) {
    return code.size() == 3 && std::all_of(code.begin(), code.end(), isASCIIUpper);
}

std::shared_ptr<const NumberPresentation> makeNumberFormat(const NumberSpec& spec) {
    // A negative limit becomes 0 and one of 1000 becomes 340.
    const int fractionDigits =
        std::clamp(spec.maximumFractionDigits, 0, maximumUsefulFractionDigits);
    // Ignores the other fields of the spec: a point as the separator, no grouping, and as many
    // decimals as the value needs, so 1234.5 gives "1234.5" and 2 gives "2".
    if (spec.style == NumberStyle::model) {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::DecimalFormat>(
            u"0.#", new icu::DecimalFormatSymbols(icu::Locale("en_US_POSIX"), status), status);
        format->setGroupingUsed(false);
        format->setMaximumFractionDigits(maximumUsefulFractionDigits);
        return std::make_shared<IcuNumberFormat>(std::move(format), false, false,
                                                 maximumUsefulFractionDigits);
    }
    const icu::Locale locale(spec.locale.c_str());
    const bool currency = spec.style != NumberStyle::decimal;
    // When the locale gives no usable format, the root locale's decimal format takes its place,
    // even for a currency style.
    auto format = decimalFormat(locale, currency ? UNUM_CURRENCY : UNUM_DECIMAL);
    if (!format)
        format = decimalFormat(icu::Locale::getRoot(), UNUM_DECIMAL);
    // With a code of another form the format keeps the currency of its locale.
    if (currency && isCurrencyCode(spec.currencyCode)) {
        UErrorCode status = U_ZERO_ERROR;
        auto code = unicode(spec.currencyCode);
        format->setCurrency(code.getTerminatedBuffer(), status);
    }
    const bool withoutSymbol = spec.style == NumberStyle::currencyWithoutSymbol;
    // Has to follow setCurrency, which sets symbols of its own. Both the local symbol and the
    // international code are emptied, since a pattern can use either.
    if (withoutSymbol) {
        icu::DecimalFormatSymbols symbols(*format->getDecimalFormatSymbols());
        symbols.setSymbol(icu::DecimalFormatSymbols::kCurrencySymbol, u"");
        symbols.setSymbol(icu::DecimalFormatSymbols::kIntlCurrencySymbol, u"");
        format->setDecimalFormatSymbols(symbols);
    }
    // Has to follow setCurrency too, because a currency brings its own number of decimals: with a
    // limit of 0, 12.34 in USD shows as 12.
    format->setMaximumFractionDigits(fractionDigits);
    // An unset value leaves the grouping to the locale.
    if (spec.grouping)
        format->setGroupingUsed(*spec.grouping);
    return std::make_shared<IcuNumberFormat>(std::move(format), currency, withoutSymbol,
                                             fractionDigits);
}

struct Cache {
    veltra::Mutex mutex;
    std::map<std::string, std::shared_ptr<const DateFormat>, std::less<>> dates GUARDED_BY(mutex);
    std::map<std::string, std::shared_ptr<const NumberPresentation>, std::less<>> numbers
        GUARDED_BY(mutex);
};

// Built on first use and never destroyed, so it stays usable while the process exits.
Cache& cache() {
    static NoDestructor<Cache> instance;
    return *instance;
}

}  // namespace

std::shared_ptr<const DateFormat> dateFormat(DateRole role, OrvaneDateFormatter::Kind kind,
                                             OrvaneDateFormatter::Options options,
                                             std::string_view locale) {
    // The zone is part of the key, so after a change of the device's zone a new formatter is built
    // instead of one for the old zone being returned.
    const std::string zone = DeviceLocale::currentTimeZone();
    // Model formats do not depend on the locale; clearing it lets all locales share one entry.
    if (role != DateRole::presentation)
        locale = {};
    const std::string key = fmt::format("{}|{}|{}|{}|{}", static_cast<int>(role),
                                        static_cast<int>(kind), options.rawValue(), locale, zone);
    auto& c = cache();
    veltra::MutexLock lock(c.mutex);
    if (auto it = c.dates.find(key); it != c.dates.end())
        return it->second;
    auto format = makeDateFormat(role, kind, options, locale, zone);
    std::shared_ptr<const DateFormat> result;
    if (format)
        result = std::make_shared<IcuDateFormat>(std::move(format));
    // A null result is stored as well, so a combination that has no format is not tried again on
    // each call.
    c.dates.emplace(key, result);
    return result;
}

std::shared_ptr<const NumberPresentation> numberFormat(const NumberSpec& spec) {
    // Grouping takes three values in the key: 1 for on, 0 for off and 2 for unset, since unset
    // follows the locale and must not share an entry with either.
    const std::string key =
        fmt::format("{}|{}|{}|{}|{}", static_cast<int>(spec.style), spec.maximumFractionDigits,
                    spec.grouping ? (*spec.grouping ? 1 : 0) : 2, spec.currencyCode, spec.locale);
    auto& c = cache();
    veltra::MutexLock lock(c.mutex);
    if (auto it = c.numbers.find(key); it != c.numbers.end())
        return it->second;
    auto result = makeNumberFormat(spec);
    c.numbers.emplace(key, result);
    return result;
}

// The cache is consulted on the first call only; later calls skip the key and the lock, and the
// returned reference stays valid until the process ends.
const NumberPresentation& modelNumberFormat() {
    // Never destroyed, as the cache it comes from: other threads may still format while the
    // process exits.
    static const NoDestructor<std::shared_ptr<const NumberPresentation>> format([] {
        NumberSpec spec;
        spec.style = NumberStyle::model;
        return numberFormat(spec);
    }());
    return **format;
}

}  // namespace formatter_cache
