#pragma once
// What the native screens need of a value formatter: model text (the engine's machine text) to
// display text, in a presentation locale the caller may change.

#include <optional>
#include <string>
#include <string_view>

class TextFormatter {
  public:
    virtual ~TextFormatter() = default;
    virtual std::optional<std::string> displayTextFromModelText(
        std::string_view modelText) const = 0;
    // ICU locale identifier of the presentation side ("de_DE").
    virtual std::string locale() const = 0;
    virtual void setLocale(std::string localeIdentifier) = 0;
};

// A formatter that also reformats what the user types into a number field.
class InputTextFormatter : public TextFormatter {
  public:
    virtual std::optional<std::string> formatInput(std::string_view text) = 0;
    virtual std::optional<std::string> modelTextFromInput(std::string_view text) = 0;
};

// A number formatter of the presentation side, as the typing rules see it.
class NumberPresentation {
  public:
    virtual ~NumberPresentation() = default;
    virtual const std::string& decimalSeparator() const = 0;
    virtual const std::string& groupingSeparator() const = 0;
    virtual int maximumFractionDigits() const = 0;
    // The whole text must be a number.
    virtual std::optional<double> parse(std::string_view text) const = 0;
    virtual std::optional<std::string> format(double value) const = 0;
};
