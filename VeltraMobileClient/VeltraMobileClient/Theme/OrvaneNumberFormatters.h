#pragma once
// Decimal, percentage and currency values between the engine's machine text ("1234.5") and the
// text shown in and typed into a locale.

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeltraMobileClient/VeltraMobileClient/Theme/InputFormatterHelper.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/TextFormatter.h"

enum class CurrencyDisplayStyle { standard = 0, defaultSymbol = 1, plainNumber = 2 };

// The number parts shared by the decimal and currency formatters.
class OrvaneNumberFormatter : public InputTextFormatter {
  public:
    std::optional<double> valueFromModelText(std::string_view text) const;
    std::optional<double> valueFromDisplayText(std::string_view text) const;
    std::string modelText(double value) const;
    virtual std::string displayText(double value) const;

    std::optional<std::string> displayTextFromModelText(std::string_view modelText) const override;
    std::string locale() const override { return locale_; }
    void setLocale(std::string localeIdentifier) override;
    std::optional<std::string> formatInput(std::string_view text) override;
    std::optional<std::string> modelTextFromInput(std::string_view text) override;

    InputFormatterHelper& inputFormatterHelper();
    const NumberPresentation& presentationFormatter() const { return *presentation_; }

  protected:
    OrvaneNumberFormatter(std::string locale) : locale_(std::move(locale)) {}
    // Looks the presentation formatter up again for the current settings.
    void updatePresentation();
    virtual std::shared_ptr<const NumberPresentation> makePresentation(
        const std::string& locale) const = 0;

  private:
    std::string locale_;
    std::shared_ptr<const NumberPresentation> presentation_;
    std::unique_ptr<InputFormatterHelper> inputFormatterHelper_;
};

class OrvaneDecimalFormatter : public OrvaneNumberFormatter {
  public:
    static constexpr int unlimitedPrecision = INT_MAX;
    // Without a grouping flag the locale's style decides (it groups).
    explicit OrvaneDecimalFormatter(int precision = unlimitedPrecision,
                                    std::optional<bool> groupSeparator = {},
                                    std::optional<std::string> locale = {});

  private:
    std::shared_ptr<const NumberPresentation> makePresentation(
        const std::string& locale) const override;
    int precision_;
    std::optional<bool> groupSeparator_;
};

class OrvanePercentageFormatter final : public OrvaneDecimalFormatter {
  public:
    using OrvaneDecimalFormatter::OrvaneDecimalFormatter;
    std::string displayText(double value) const override;
};

class OrvaneCurrencyFormatter final : public OrvaneNumberFormatter {
  public:
    OrvaneCurrencyFormatter(std::string isoCode, bool allowDecimals,
                            CurrencyDisplayStyle style = CurrencyDisplayStyle::standard,
                            std::optional<std::string> locale = {});

    const std::string& currencyISOCode() const { return currencyISOCode_; }
    // The number 1 in this currency and locale: the form shows what surrounds the digit as the
    // unit beside the field.
    std::string unitSample() const;

  private:
    std::shared_ptr<const NumberPresentation> makePresentation(
        const std::string& locale) const override;
    std::string currencyISOCode_;
    bool allowDecimals_;
    CurrencyDisplayStyle style_;
};
