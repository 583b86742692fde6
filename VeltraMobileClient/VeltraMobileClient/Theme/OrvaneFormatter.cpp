/*
 * Chooses a text formatter for a label format or a widget state and turns machine text into
 * display text. Three date and time formatters live as long as the object and are moved to each
 * new locale by an observer. The other formatters are built per request with the locale current at
 * that moment, so they do not follow a later change. A null formatter means the text is shown as
 * it is.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Orvane/Widgets/Model/WidgetStates.h"
#include "Platform/CoreLocation/CLLocation.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"

namespace {

// Seconds and the clock the state asks for; a clock other than 12 or 24 keeps the locale's.
OrvaneDateFormatter::Options clockOptions(bool withSeconds, std::int32_t clockFormat) {
    // Seconds and clock are independent: true with 24 gives withSeconds and twentyFourHour, while
    // false with 0 gives an empty set.
    OrvaneDateFormatter::Options options;
    if (withSeconds)
        options.insert(OrvaneDateFormatter::Option::withSeconds);
    if (clockFormat == 24)
        options.insert(OrvaneDateFormatter::Option::twentyFourHour);
    else if (clockFormat == 12)
        options.insert(OrvaneDateFormatter::Option::twelveHour);
    return options;
}

}  // namespace

// The instance is built on the first call, which also starts its locale observation.
OrvaneFormatter& OrvaneFormatter::shared() {
    static OrvaneFormatter instance(ApplicationLocaleManager::shared());
    return instance;
}

OrvaneFormatter::OrvaneFormatter(std::shared_ptr<ApplicationLocaleManager> localeManager)
    : localeManager_(std::move(localeManager)),
      time_(std::make_shared<OrvaneDateFormatter>(OrvaneDateFormatter::Options{},
                                                  OrvaneDateFormatter::Kind::time)),
      date_(std::make_shared<OrvaneDateFormatter>(OrvaneDateFormatter::Options{},
                                                  OrvaneDateFormatter::Kind::date)),
      dateTime_(std::make_shared<OrvaneDateFormatter>(OrvaneDateFormatter::Options{},
                                                      OrvaneDateFormatter::Kind::dateTime)) {
    // The three formatters were made without a locale and so start on the device's; this moves
    // them to the application's locale at once instead of at the next change.
    applyLocale(localeManager_->locale());
    // The formatters are the observer's own: the token is released before they are.
    localeObservation_ = localeManager_->observeLocale(
        [this](const std::string&, const std::string& locale) { applyLocale(locale); });
}

// The observer holds a bare pointer to this object, so it is cancelled in the body, before any
// member is destroyed.
OrvaneFormatter::~OrvaneFormatter() {
    localeObservation_.invalidate();
}

void OrvaneFormatter::applyLocale(const std::string& locale) {
    time_->setLocale(locale);
    date_->setLocale(locale);
    dateTime_->setLocale(locale);
}

// Date and time results are the shared instances: they follow locale changes, and calling
// setLocale on one affects every holder. Currency and percentage results are new objects on each
// call.
std::shared_ptr<TextFormatter> OrvaneFormatter::valueFormatter(OrvaneLabelFormat format,
                                                               CurrencyDisplayStyle style) {
    switch (format) {
        case OrvaneLabelFormat::Date:
            return date_;
        case OrvaneLabelFormat::Time:
            return time_;
        case OrvaneLabelFormat::DateTime:
            return dateTime_;
        case OrvaneLabelFormat::Currency:
            // A label format carries no currency, so the ISO code is empty here; the widget state
            // overload passes the state's own code.
            return std::make_shared<OrvaneCurrencyFormatter>("", true, style,
                                                             localeManager_->locale());
        case OrvaneLabelFormat::Percentage:
            return std::make_shared<OrvanePercentageFormatter>(
                OrvaneDecimalFormatter::unlimitedPrecision, std::nullopt, localeManager_->locale());
        case OrvaneLabelFormat::Plain:
            break;
    }
    return nullptr;
}

// The reported kind decides which state type the reference is cast to, without a runtime check, so
// a state must report the kind that matches its concrete type. Kinds without a formatter give
// null.
std::shared_ptr<TextFormatter> OrvaneFormatter::valueFormatter(const OrvaneWidgetState& state,
                                                               CurrencyDisplayStyle style) {
    using Kind = OrvaneDateFormatter::Kind;
    using WidgetKind = orvane::view::WidgetKind;
    using Formatter = orvane::view::DateTimeFormatState::Formatter;
    switch (state.kind()) {
        case WidgetKind::DateTime: {
            const auto& dateTime = static_cast<const orvane::view::DateTimeState&>(state);
            // The short and time-only forms ignore the state's seconds and clock settings; only
            // the full form below passes them on. All three take the locale last applied to the
            // shared formatter, but as separate objects they keep it afterwards.
            if (dateTime.formatter == Formatter::SHORT)
                return std::make_shared<OrvaneDateFormatter>(OrvaneDateFormatter::Options{},
                                                             Kind::date, dateTime_->locale());
            if (dateTime.formatter == Formatter::TIME_ONLY)
                return std::make_shared<OrvaneDateFormatter>(OrvaneDateFormatter::Options{},
                                                             Kind::time, dateTime_->locale());
            return std::make_shared<OrvaneDateFormatter>(
                clockOptions(dateTime.withSeconds, dateTime.clockFormat), Kind::dateTime,
                dateTime_->locale());
        }
        case WidgetKind::Time: {
            const auto& time = static_cast<const orvane::view::TimeState&>(state);
            return std::make_shared<OrvaneDateFormatter>(
                clockOptions(time.withSeconds, time.clockFormat), Kind::time, time_->locale());
        }
        case WidgetKind::Date:
            // A date has no per-widget settings, so the shared instance serves, and it keeps
            // following the locale.
            return date_;
        case WidgetKind::Decimal: {
            const auto& decimal = static_cast<const orvane::view::DecimalState&>(state);
            // A negative precision allows no fraction digits.
            return std::make_shared<OrvaneDecimalFormatter>(
                std::max(0, decimal.precision.value_or(OrvaneDecimalFormatter::unlimitedPrecision)),
                decimal.groupSeparator, localeManager_->locale());
        }
        case WidgetKind::Percentage: {
            const auto& percentage = static_cast<const orvane::view::PercentageState&>(state);
            return std::make_shared<OrvanePercentageFormatter>(
                std::max(0,
                         percentage.precision.value_or(OrvaneDecimalFormatter::unlimitedPrecision)),
                percentage.groupSeparator, localeManager_->locale());
        }
        case WidgetKind::Currency: {
            const auto& currency = static_cast<const orvane::view::CurrencyState&>(state);
            return std::make_shared<OrvaneCurrencyFormatter>(
                currency.isoCode, currency.allowDecimals, style, localeManager_->locale());
        }
        case WidgetKind::Integer: {
            const auto& integer = static_cast<const orvane::view::IntegerState&>(state);
            // A precision of 0 makes the decimal formatter serve whole numbers.
            return std::make_shared<OrvaneDecimalFormatter>(0, integer.groupSeparator,
                                                            localeManager_->locale());
        }
        default:
            return nullptr;
    }
}

// Starts from the raw text and replaces it only when a formatter exists and can read it, so
// unreadable input is shown unchanged rather than lost.
std::string OrvaneFormatter::formattedDisplayText(std::string_view text, OrvaneLabelFormat format,
                                                  CurrencyDisplayStyle style) {
    std::string result(text);
    if (const auto formatter = valueFormatter(format, style)) {
        if (auto display = formatter->displayTextFromModelText(text))
            result = std::move(*display);
    }
    // Tested after formatting, so both an empty input left as it was and an empty formatted result
    // appear as two dashes.
    return result.empty() ? "\u2014\u2014" : result;
}

// Latitude comes first; both arguments are plain doubles, so swapping them would still compile.
std::string coordinateDescription(double latitude, double longitude) {
    return description(CLLocationCoordinate2D{latitude, longitude});
}
