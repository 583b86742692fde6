/*
 * Converts raw list values to display text with pairs of ICU formats, one that reads the machine
 * form and one that writes the form shown. Both formatters set up their pair once and reuse it in
 * format(), which gives nothing unless the whole raw text was understood. The number formatters
 * come from factory functions, the integer one being the decimal one with its fraction digits cut
 * to zero.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/ListFieldFormatters.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/IcuText.h"

using icu_text::unicode;
using icu_text::utf8;

struct ListDateFormatter::Formats {
    std::unique_ptr<icu::SimpleDateFormat> input;
    std::unique_ptr<icu::SimpleDateFormat> output;
};

ListDateFormatter::ListDateFormatter(std::string_view inputFormat, std::string_view outputFormat,
                                     std::string_view timeZone)
    : formats_(std::make_unique<Formats>()) {
    // The locale is read once, here; a later change of the device locale does not reach an
    // existing formatter.
    const icu::Locale locale(DeviceLocale::currentLocale().c_str());
    UErrorCode status = U_ZERO_ERROR;
    formats_->input = std::make_unique<icu::SimpleDateFormat>(unicode(inputFormat), locale, status);
    status = U_ZERO_ERROR;
    formats_->output =
        std::make_unique<icu::SimpleDateFormat>(unicode(outputFormat), locale, status);
    // The output format takes ownership of the zone. The input format keeps ICU's default zone,
    // which applies to raw text that names no zone of its own.
    formats_->output->adoptTimeZone(icu::TimeZone::createTimeZone(unicode(timeZone)));
}

ListDateFormatter::~ListDateFormatter() = default;

std::optional<std::string> ListDateFormatter::format(std::string_view raw) const {
    const auto input = unicode(raw);
    icu::ParsePosition position(0);
    const UDate date = formats_->input->parse(input, position);
    // ICU's parse accepts a matching prefix, so the end position is checked too: text left over
    // after the date makes the value invalid.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    icu::UnicodeString out;
    formats_->output->format(date, out);
    return utf8(out);
}

struct ListNumberFormatter::Formats {
    std::unique_ptr<icu::DecimalFormat> input;
    std::unique_ptr<icu::DecimalFormat> output;
};

ListNumberFormatter::ListNumberFormatter() : formats_(std::make_unique<Formats>()) {}
ListNumberFormatter::~ListNumberFormatter() = default;

std::unique_ptr<ListNumberFormatter> ListNumberFormatter::decimalFormatter(
    std::string_view locale) {
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<ListNumberFormatter> formatter(new ListNumberFormatter);
    UErrorCode status = U_ZERO_ERROR;
    // The format adopts the symbols object, so it is not deleted here.
    formatter->formats_->input = std::make_unique<icu::DecimalFormat>(
        u"0.#", new icu::DecimalFormatSymbols(icu::Locale("en_US_POSIX"), status), status);
    status = U_ZERO_ERROR;
    const icu::Locale output(std::string(locale).c_str());
    formatter->formats_->output = std::make_unique<icu::DecimalFormat>(
        u"#,##0.###", new icu::DecimalFormatSymbols(output, status), status);
    // The locale's own grouping and separators, no rounding of the digits given.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> localeFormat(
        icu::NumberFormat::createInstance(output, status));
    // The locale's pattern carries its group sizes, such as 12,34,567 in Hindi. If ICU gives
    // another kind of format, the pattern set above stays.
    if (auto* decimal = dynamic_cast<icu::DecimalFormat*>(localeFormat.get())) {
        icu::UnicodeString pattern;
        decimal->toPattern(pattern);
        status = U_ZERO_ERROR;
        formatter->formats_->output->applyPattern(pattern, status);
    }
    formatter->formats_->output->setMinimumFractionDigits(0);
    // Has to follow applyPattern, which sets the fraction limits anew: with three digits, 1.23456
    // would be shown as 1.235.
    formatter->formats_->output->setMaximumFractionDigits(340);
    return formatter;
}

std::unique_ptr<ListNumberFormatter> ListNumberFormatter::integerFormatter(
    std::string_view locale) {
    auto formatter = decimalFormatter(locale);
    // ICU rounds halves to the even neighbour by default, so 2.5 gives 2 and 3.5 gives 4.
    formatter->formats_->output->setMaximumFractionDigits(0);
    return formatter;
}

std::optional<std::string> ListNumberFormatter::format(std::string_view raw) const {
    const auto input = unicode(raw);
    if (input.isEmpty())
        return std::nullopt;
    icu::Formattable value;
    icu::ParsePosition position(0);
    formats_->input->parse(input, value, position);
    // The input pattern has no grouping, so "1,234" stops at the comma and is rejected rather than
    // read as 1.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    icu::UnicodeString out;
    UErrorCode status = U_ZERO_ERROR;
    formats_->output->format(value, out, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return utf8(out);
}
