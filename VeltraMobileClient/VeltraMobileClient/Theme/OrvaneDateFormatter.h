#pragma once
// Dates, times and date-times between the engine's machine text and the text shown in a locale.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/OptionSet.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/TextFormatter.h"

namespace formatter_cache {
class DateFormat;
}

class OrvaneDateFormatter : public TextFormatter {
  public:
    using Date = std::chrono::system_clock::time_point;
    enum class Kind { dateTime = 0, time = 1, date = 2 };
    enum class Option : unsigned { withSeconds = 1, twelveHour = 2, twentyFourHour = 4 };
    using Options = OptionSet<Option>;

    // Without a locale the presentation follows the device's locale.
    OrvaneDateFormatter(Options options, Kind kind, std::optional<std::string> locale = {});
    ~OrvaneDateFormatter() override;

    Kind kind() const { return kind_; }
    Options options() const { return options_; }

    // A date accepts a full ISO date-time text as well when made without options.
    std::optional<Date> valueFromModelText(std::string_view text) const;
    std::optional<Date> valueFromDisplayText(std::string_view text) const;
    std::string modelText(Date date) const;
    std::string displayText(Date date) const;
    std::optional<std::string> displayTextFromModelText(std::string_view modelText) const override;

    std::optional<Date> date(std::string_view modelText) const {
        return valueFromModelText(modelText);
    }
    std::optional<std::string> displayString(std::string_view modelText) const {
        return displayTextFromModelText(modelText);
    }

    std::string locale() const override { return locale_; }
    void setLocale(std::string localeIdentifier) override;
    std::string presentationPattern() const;

  private:
    Kind kind_;
    Options options_;
    std::string locale_;
    std::shared_ptr<const formatter_cache::DateFormat> model_;
    std::shared_ptr<const formatter_cache::DateFormat> secondaryModel_;
    std::shared_ptr<const formatter_cache::DateFormat> presentation_;
};
