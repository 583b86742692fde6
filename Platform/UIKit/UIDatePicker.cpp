/*
 * Holds one date between optional limits and turns it a step at a time. Every write of the date
 * goes through the same clamp, whether it comes from a setter, a changed limit or a tap, so the
 * stored date fits the limits set at that moment. A tap runs the base control's handling first,
 * then moves the date and tells the targets.
 */
#include "Platform/UIKit/UIDatePicker.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UITouch.h"

UIDatePicker::UIDatePicker()
    : date_(std::chrono::time_point_cast<Date::duration>(Clock::current()->date())) {}

void UIDatePicker::setDatePickerMode(Mode mode) {
    veltra::checkOnMainThread();
    mode_ = mode;
    setNeedsDisplay();
}

// The maximum is applied last, so it wins when the minimum lies above it.
UIDatePicker::Date UIDatePicker::clamped(Date date) const {
    if (minimumDate_ && date < *minimumDate_)
        date = *minimumDate_;
    if (maximumDate_ && date > *maximumDate_)
        date = *maximumDate_;
    return date;
}

void UIDatePicker::setDate(Date date, bool animated) {
    veltra::checkOnMainThread();
    (void)animated;
    date_ = clamped(date);
    setNeedsDisplay();
}

void UIDatePicker::setMinimumDate(std::optional<Date> date) {
    veltra::checkOnMainThread();
    minimumDate_ = date;
    // A new limit pulls in a date already chosen, without sending valueChanged.
    date_ = clamped(date_);
}

void UIDatePicker::setMaximumDate(std::optional<Date> date) {
    veltra::checkOnMainThread();
    maximumDate_ = date;
    date_ = clamped(date_);
}

void UIDatePicker::setMinuteInterval(int minutes) {
    veltra::checkOnMainThread();
    // 0 or less becomes 1 and 45 becomes 30, so a step in time mode is never zero or backwards.
    minuteInterval_ = std::clamp(minutes, 1, 30);
}

void UIDatePicker::setLocale(std::optional<std::string> locale) {
    veltra::checkOnMainThread();
    locale_ = std::move(locale);
    setNeedsDisplay();
}

// Uses the process's local time zone. The dateAndTime mode shows the date alone, and without a
// locale the clock has 24 hours.
std::string UIDatePicker::displayedText() const {
    veltra::checkOnMainThread();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date_);
    std::tm local{};
    localtime_r(&seconds, &local);
    const bool twelveHour = locale_ && locale_->starts_with("en_US");
    const bool showsTime = mode_ == Mode::time || mode_ == Mode::countDownTimer;
    char text[64] = {};
    std::strftime(text, sizeof text, showsTime ? (twelveHour ? "%I:%M %p" : "%H:%M") : "%Y-%m-%d",
                  &local);
    std::string shown = text;
    // A twelve-hour clock shows no leading zero.
    if (showsTime && twelveHour && shown.starts_with('0'))
        shown.erase(0, 1);
    return shown;
}

void UIDatePicker::touchesEnded(const UITouches& touches, const UIEvent& event) {
    veltra::checkOnMainThread();
    // Taken before the base handler, which may run targets' actions; the enabled flag is read
    // after it, so an action that disables the picker stops the turn.
    const bool inside = !touches.empty() && pointInside(touches.front()->locationInView(this));
    UIControl::touchesEnded(touches, event);
    if (!inside || !isEnabled())
        return;
    const CGFloat y = touches.front()->locationInView(this).y;
    const CGFloat middle = bounds().size.height / 2;
    // The middle band does nothing: at 216 points high the middle is 108, so y = 100 is ignored,
    // 92 turns back and 124 turns on.
    if (std::abs(y - middle) < 16)
        return;
    const int direction = y < middle ? -1 : 1;
    const auto step =
        mode_ == Mode::time ? std::chrono::minutes(minuteInterval_) : std::chrono::minutes(24 * 60);
    setDate(date_ + direction * std::chrono::duration_cast<Date::duration>(step));
    sendActions(UIControlEvent::valueChanged);
}
