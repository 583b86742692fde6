#pragma once
// A wheel of dates or times: its date within the minimum and maximum, turned in steps of the
// minute interval (times) or of days (dates). A tap above the selection band turns it one step
// back, below one step on, and sends valueChanged. The locale decides the clock of the time
// wheel ("en_US" 12 hours, others 24). 216 points high. Main thread only.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIControl.h"

class UIDatePicker : public UIControl {
  public:
    using Date = std::chrono::system_clock::time_point;
    enum class Mode { time = 0, date = 1, dateAndTime = 2, countDownTimer = 3 };
    enum class Style { automatic = 0, wheels = 1, compact = 2, inline_ = 3 };

    UIDatePicker();
    static std::shared_ptr<UIDatePicker> make() { return std::make_shared<UIDatePicker>(); }
    std::string kind() const override { return "UIDatePicker"; }
    void drawContent(_cairo* context, CGRect bounds) override;
    CGRect drawnRect() override;

    Mode datePickerMode() const { return mode_; }
    void setDatePickerMode(Mode mode);
    Style preferredDatePickerStyle() const { return style_; }
    void setPreferredDatePickerStyle(Style style) { style_ = style; }
    // Now, when made; held within the limits.
    Date date() const { return date_; }
    void setDate(Date date, bool animated = false);
    const std::optional<Date>& minimumDate() const { return minimumDate_; }
    void setMinimumDate(std::optional<Date> date);
    const std::optional<Date>& maximumDate() const { return maximumDate_; }
    void setMaximumDate(std::optional<Date> date);
    // Minutes between the time wheel's entries, 1 to 30.
    int minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(int minutes);
    // Nothing: the device's.
    const std::optional<std::string>& locale() const { return locale_; }
    void setLocale(std::optional<std::string> locale);

    // What the band shows now: the date ("2024-05-17"), or the time ("09:05", "9:05 AM").
    std::string displayedText() const;

    CGSize intrinsicContentSize() override { return {noIntrinsicMetric, 216}; }
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;

  private:
    Date clamped(Date date) const;

    Mode mode_ = Mode::dateAndTime;
    Style style_ = Style::automatic;
    Date date_;
    std::optional<Date> minimumDate_;
    std::optional<Date> maximumDate_;
    int minuteInterval_ = 1;
    std::optional<std::string> locale_;
};
