#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"

#include <fmt/format.h>

#include <cmath>

#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"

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
        case OrvaneLabelFormat::date:
            return date_;
        case OrvaneLabelFormat::time:
            return time_;
        case OrvaneLabelFormat::datetime:
            return dateTime_;
        case OrvaneLabelFormat::currency:
            return std::make_shared<OrvaneCurrencyFormatter>("", true, style,
                                                             localeManager_->locale());
        case OrvaneLabelFormat::percentage:
            return std::make_shared<OrvanePercentageFormatter>(
                OrvaneDecimalFormatter::unlimitedPrecision, std::nullopt, localeManager_->locale());
        case OrvaneLabelFormat::plain:
            break;
    }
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
