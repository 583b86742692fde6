#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneNumberFormatters.h"

#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/FormatterCache.h"

using formatter_cache::NumberStyle;

std::optional<double> OrvaneNumberFormatter::valueFromModelText(std::string_view text) const {
    return formatter_cache::modelNumberFormat().parse(text);
}

std::optional<double> OrvaneNumberFormatter::valueFromDisplayText(std::string_view text) const {
    return presentation_->parse(text);
}

std::string OrvaneNumberFormatter::modelText(double value) const {
    return formatter_cache::modelNumberFormat().format(value).value_or(std::string());
}

std::string OrvaneNumberFormatter::displayText(double value) const {
    return presentation_->format(value).value_or(std::string());
}

std::optional<std::string> OrvaneNumberFormatter::displayTextFromModelText(
    std::string_view modelText) const {
    if (auto value = valueFromModelText(modelText))
        return displayText(*value);
    return std::nullopt;
}

void OrvaneNumberFormatter::setLocale(std::string localeIdentifier) {
    locale_ = std::move(localeIdentifier);
    updatePresentation();
}

void OrvaneNumberFormatter::updatePresentation() {
    presentation_ = makePresentation(locale_);
    if (inputFormatterHelper_)
        inputFormatterHelper_->setPresentationFormatter(presentation_);
}

InputFormatterHelper& OrvaneNumberFormatter::inputFormatterHelper() {
    if (!inputFormatterHelper_)
        inputFormatterHelper_ = std::make_unique<InputFormatterHelper>(presentation_);
    return *inputFormatterHelper_;
}

std::optional<std::string> OrvaneNumberFormatter::formatInput(std::string_view text) {
    return inputFormatterHelper().format(text);
}

std::optional<std::string> OrvaneNumberFormatter::modelTextFromInput(std::string_view text) {
    const auto formatted = formatInput(text);
    if (!formatted)
        return std::nullopt;
    const auto value = valueFromDisplayText(*formatted);
    if (!value)
        return std::nullopt;
    return modelText(*value);
}

OrvaneDecimalFormatter::OrvaneDecimalFormatter(int precision, std::optional<bool> groupSeparator,
                                               std::optional<std::string> locale)
    : OrvaneNumberFormatter(locale ? std::move(*locale) : DeviceLocale::currentLocale()),
      precision_(precision),
      groupSeparator_(groupSeparator) {
    updatePresentation();
}

std::shared_ptr<const NumberPresentation> OrvaneDecimalFormatter::makePresentation(
    const std::string& locale) const {
    return formatter_cache::numberFormat({.style = NumberStyle::decimal,
                                          .maximumFractionDigits = precision_,
                                          .grouping = groupSeparator_,
                                          .currencyCode = {},
                                          .locale = locale});
}

std::string OrvanePercentageFormatter::displayText(double value) const {
    auto text = OrvaneDecimalFormatter::displayText(value);
    if (!text.empty())
        text += '%';
    return text;
}

OrvaneCurrencyFormatter::OrvaneCurrencyFormatter(std::string isoCode, bool allowDecimals,
                                                 CurrencyDisplayStyle style,
                                                 std::optional<std::string> locale)
    : OrvaneNumberFormatter(locale ? std::move(*locale) : DeviceLocale::currentLocale()),
      currencyISOCode_(std::move(isoCode)),
      allowDecimals_(allowDecimals),
      style_(style) {
    updatePresentation();
}

std::shared_ptr<const NumberPresentation> OrvaneCurrencyFormatter::makePresentation(
    const std::string& locale) const {
    NumberStyle numberStyle = NumberStyle::currency;
    if (style_ == CurrencyDisplayStyle::plainNumber)
        numberStyle = NumberStyle::decimal;
    else if (style_ == CurrencyDisplayStyle::standard && currencyISOCode_.empty())
        numberStyle = NumberStyle::currencyWithoutSymbol;
    return formatter_cache::numberFormat({.style = numberStyle,
                                          .maximumFractionDigits = allowDecimals_ ? 2 : 0,
                                          .grouping = true,
                                          .currencyCode = currencyISOCode_,
                                          .locale = locale});
}

std::string OrvaneCurrencyFormatter::unitSample() const {
    const OrvaneCurrencyFormatter sample(currencyISOCode_, false, CurrencyDisplayStyle::standard,
                                         locale());
    return sample.displayText(1);
}
