#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Orvane/Widgets/WidgetTree.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"

namespace {

std::optional<bool> boolField(const orvane::widgets::WidgetState& state, std::string_view key) {
    const std::string* text = state.field(key);
    if (text && *text == "true")
        return true;
    if (text && *text == "false")
        return false;
    return std::nullopt;
}

std::optional<int> intField(const orvane::widgets::WidgetState& state, std::string_view key) {
    const std::string* text = state.field(key);
    if (!text || text->empty())
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

// Seconds and the clock the state asks for; a clock other than 12 or 24 keeps the locale's.
OrvaneDateFormatter::Options clockOptions(const orvane::widgets::WidgetState& state) {
    OrvaneDateFormatter::Options options;
    if (boolField(state, "withSeconds").value_or(false))
        options.insert(OrvaneDateFormatter::Option::withSeconds);
    const auto clock = intField(state, "clockFormat");
    if (clock == 24)
        options.insert(OrvaneDateFormatter::Option::twentyFourHour);
    else if (clock == 12)
        options.insert(OrvaneDateFormatter::Option::twelveHour);
    return options;
}

}  // namespace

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
    applyLocale(localeManager_->locale());
    // The formatters are the observer's own: the token is released before they are.
    localeObservation_ = localeManager_->observeLocale(
        [this](const std::string&, const std::string& locale) { applyLocale(locale); });
}

OrvaneFormatter::~OrvaneFormatter() {
    localeObservation_.invalidate();
}

void OrvaneFormatter::applyLocale(const std::string& locale) {
    time_->setLocale(locale);
    date_->setLocale(locale);
    dateTime_->setLocale(locale);
}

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

std::shared_ptr<TextFormatter> OrvaneFormatter::valueFormatter(
    const orvane::widgets::WidgetState& state, CurrencyDisplayStyle style) {
    using Kind = OrvaneDateFormatter::Kind;
    const std::string& kind = state.kind;
    if (kind == "DateTimeState") {
        const std::string* formatter = state.field("formatter");
        if (formatter && *formatter == "SHORT")
            return std::make_shared<OrvaneDateFormatter>(OrvaneDateFormatter::Options{}, Kind::date,
                                                         dateTime_->locale());
        if (formatter && *formatter == "TIME_ONLY")
            return std::make_shared<OrvaneDateFormatter>(OrvaneDateFormatter::Options{}, Kind::time,
                                                         dateTime_->locale());
        return std::make_shared<OrvaneDateFormatter>(clockOptions(state), Kind::dateTime,
                                                     dateTime_->locale());
    }
    if (kind == "TimeState")
        return std::make_shared<OrvaneDateFormatter>(clockOptions(state), Kind::time,
                                                     time_->locale());
    if (kind == "DateState")
        return date_;
    if (kind == "DecimalState" || kind == "PercentageState") {
        // A negative precision allows no fraction digits.
        const int precision = std::max(
            0, intField(state, "precision").value_or(OrvaneDecimalFormatter::unlimitedPrecision));
        const auto grouping = boolField(state, "groupSeparator");
        if (kind == "PercentageState")
            return std::make_shared<OrvanePercentageFormatter>(precision, grouping,
                                                               localeManager_->locale());
        return std::make_shared<OrvaneDecimalFormatter>(precision, grouping,
                                                        localeManager_->locale());
    }
    if (kind == "CurrencyState") {
        const std::string* isoCode = state.field("isoCode");
        return std::make_shared<OrvaneCurrencyFormatter>(
            isoCode ? *isoCode : std::string(), boolField(state, "allowDecimals").value_or(true),
            style, localeManager_->locale());
    }
    if (kind == "IntegerState")
        return std::make_shared<OrvaneDecimalFormatter>(0, boolField(state, "groupSeparator"),
                                                        localeManager_->locale());
    return nullptr;
}

std::string OrvaneFormatter::formattedDisplayText(std::string_view text, OrvaneLabelFormat format,
                                                  CurrencyDisplayStyle style) {
    std::string result(text);
    if (const auto formatter = valueFormatter(format, style)) {
        if (auto display = formatter->displayTextFromModelText(text))
            result = std::move(*display);
    }
    return result.empty() ? "\u2014\u2014" : result;
}

std::string coordinateDescription(double latitude, double longitude) {
    const auto number = [](double value) {
        std::string text = fmt::format("{}", value);
        if (std::isfinite(value) && text.find_first_of(".eE") == std::string::npos)
            text += ".0";
        return text;
    };
    return number(latitude) + "," + number(longitude);
}
