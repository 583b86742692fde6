/*
 * Converts between a machine text, a time point and the text shown to the user. Parsing and
 * writing machine text use formats made without a locale, while the display side uses one made for
 * the current locale, so a locale change replaces only that one.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneDateFormatter.h"

#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/FormatterCache.h"

using formatter_cache::DateRole;

// The presentation format reads the locale member, not the argument, which has already been moved
// from; this relies on the locale being declared before the formats.
OrvaneDateFormatter::OrvaneDateFormatter(Options options, Kind kind,
                                         std::optional<std::string> locale)
    : kind_(kind),
      options_(options),
      locale_(locale ? std::move(*locale) : DeviceLocale::currentLocale()),
      model_(formatter_cache::dateFormat(DateRole::model, kind, options, {})),
      secondaryModel_(formatter_cache::dateFormat(DateRole::secondaryModel, kind, options, {})),
      presentation_(formatter_cache::dateFormat(DateRole::presentation, kind, options, locale_)) {}

OrvaneDateFormatter::~OrvaneDateFormatter() = default;

std::optional<OrvaneDateFormatter::Date> OrvaneDateFormatter::valueFromModelText(
    std::string_view text) const {
    if (auto date = model_->parse(text))
        return date;
    // The second format is optional and is tried only after the first fails; machine text is never
    // written with it.
    if (secondaryModel_)
        return secondaryModel_->parse(text);
    return std::nullopt;
}

std::optional<OrvaneDateFormatter::Date> OrvaneDateFormatter::valueFromDisplayText(
    std::string_view text) const {
    return presentation_->parse(text);
}

std::string OrvaneDateFormatter::modelText(Date date) const {
    return model_->format(date);
}

std::string OrvaneDateFormatter::displayText(Date date) const {
    return presentation_->format(date);
}

std::optional<std::string> OrvaneDateFormatter::displayTextFromModelText(
    std::string_view modelText) const {
    if (auto date = valueFromModelText(modelText))
        return displayText(*date);
    return std::nullopt;
}

// The locale is stored first because the new presentation format is built from it.
void OrvaneDateFormatter::setLocale(std::string localeIdentifier) {
    locale_ = std::move(localeIdentifier);
    presentation_ = formatter_cache::dateFormat(DateRole::presentation, kind_, options_, locale_);
}

std::string OrvaneDateFormatter::presentationPattern() const {
    return presentation_->pattern();
}
