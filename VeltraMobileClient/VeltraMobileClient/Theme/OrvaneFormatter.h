#pragma once
// The one factory of value formatters for the native screens. Its three date formatters follow
// the application locale; formatters it makes keep the locale they were made with.

#include <memory>
#include <string>
#include <string_view>

#include "Orvane/Engine/Contract/ViewStateTypes.h"
#include "Platform/Foundation/Observation.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneDateFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneNumberFormatters.h"

class ApplicationLocaleManager;
namespace orvane::view {
class WidgetState;
}
using OrvaneWidgetState = orvane::view::WidgetState;

// How the engine asks for a label's value to be shown (the engine's own enumeration).
using OrvaneLabelFormat = orvane::LabelFormat;

class OrvaneFormatter {
  public:
    static OrvaneFormatter& shared();
    // A factory following `localeManager`'s locale.
    explicit OrvaneFormatter(std::shared_ptr<ApplicationLocaleManager> localeManager);
    ~OrvaneFormatter();

    // Nothing for the plain format.
    std::shared_ptr<TextFormatter> valueFormatter(
        OrvaneLabelFormat format, CurrencyDisplayStyle style = CurrencyDisplayStyle::standard);
    // The formatter of an engine field state of the date-time, time, date, decimal, percentage,
    // currency and integer kinds; nothing for other kinds.
    std::shared_ptr<TextFormatter> valueFormatter(
        const OrvaneWidgetState& state,
        CurrencyDisplayStyle style = CurrencyDisplayStyle::standard);

    const std::shared_ptr<OrvaneDateFormatter>& time() const { return time_; }
    const std::shared_ptr<OrvaneDateFormatter>& date() const { return date_; }
    const std::shared_ptr<OrvaneDateFormatter>& dateTime() const { return dateTime_; }

    // The display text of a label's value: never empty ("——" stands for nothing).
    std::string formattedDisplayText(std::string_view text, OrvaneLabelFormat format,
                                     CurrencyDisplayStyle style = CurrencyDisplayStyle::standard);

  private:
    void applyLocale(const std::string& locale);

    std::shared_ptr<ApplicationLocaleManager> localeManager_;
    std::shared_ptr<OrvaneDateFormatter> time_;
    std::shared_ptr<OrvaneDateFormatter> date_;
    std::shared_ptr<OrvaneDateFormatter> dateTime_;
    ObservationToken localeObservation_;
};

// "48.5,9.0": latitude and longitude in the shortest text that reads back the same double.
std::string coordinateDescription(double latitude, double longitude);
