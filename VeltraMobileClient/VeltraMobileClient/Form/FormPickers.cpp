/*
 * Wraps the system's date and list wheels as pickers that give the board a view and a model text.
 * The date picker chooses its formatter from its mode at construction, so its value keeps the same
 * form whichever wheel is in view. The list picker is data source and delegate of its own wheel
 * and maps rows to option keys through items_, so the wheel must be reloaded whenever items_
 * changes.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickers.h"

#include <ctime>

#include "Platform/Foundation/Clock.h"

#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneDateFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

namespace {

// The start of 1 January of `year` in the device's time zone.
std::optional<UIDatePicker::Date> startOfYear(int year) {
    std::tm start{};
    // tm_year counts from 1900, so 2024 is stored as 124.
    start.tm_year = year - 1900;
    start.tm_mon = 0;
    start.tm_mday = 1;
    // A negative value lets mktime work out whether daylight saving time applies on that day.
    start.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&start);
    if (seconds == -1)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

// Taken in local time to agree with startOfYear; around New Year the UTC year can differ from the
// device's.
int currentYear() {
    const std::time_t now = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            Clock::current()->date()));
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

}  // namespace

FormDatePicker::FormDatePicker(int mode, const std::string& value)
    : datePicker_(UIDatePicker::make()), mode_(mode) {
    veltra::checkOnMainThread();
    const auto& shared = OrvaneFormatter::shared();
    formatter_ = mode == time ? shared.time() : mode == date ? shared.date() : shared.dateTime();
    // A date-time picker starts on the date wheel and reaches the time through toggleMode.
    datePicker_->setDatePickerMode(mode == time ? UIDatePicker::Mode::time
                                                : UIDatePicker::Mode::date);
    datePicker_->setPreferredDatePickerStyle(UIDatePicker::Style::wheels);
    // An empty or unreadable value leaves the wheel at the date it was created with.
    if (auto parsed = formatter_->valueFromModelText(value))
        datePicker_->setDate(std::chrono::time_point_cast<UIDatePicker::Date::duration>(*parsed));
}

// Cuts off the seconds: 10:07:42 becomes 10:07:00. floor goes to the earlier minute for dates
// before 1970 too, where a plain duration cast would go to the later one.
UIDatePicker::Date FormDatePicker::roundedDate() const {
    veltra::checkOnMainThread();
    return std::chrono::floor<std::chrono::minutes>(datePicker_->date());
}

std::string FormDatePicker::value() const {
    veltra::checkOnMainThread();
    return formatter_->modelText(roundedDate());
}

// Returns the wheel in view after the call. A picker of a single kind stays as it is and reports
// its one wheel.
int FormDatePicker::toggleMode() {
    veltra::checkOnMainThread();
    if (mode_ != dateTime)
        return datePicker_->datePickerMode() == UIDatePicker::Mode::time ? time : date;
    const bool toTime = datePicker_->datePickerMode() == UIDatePicker::Mode::date;
    datePicker_->setDatePickerMode(toTime ? UIDatePicker::Mode::time : UIDatePicker::Mode::date);
    return toTime ? time : date;
}

// Counts whole calendar years around the current one; a negative number leaves that side
// unbounded. In 2024, previous 1 and next 2 allow 1 January 2023 00:00:00 to 31 December 2026
// 23:59:59, the last second before the start of 2027.
void FormDatePicker::setYearRange(int previous, int next) {
    veltra::checkOnMainThread();
    const int year = currentYear();
    if (previous >= 0)
        datePicker_->setMinimumDate(startOfYear(year - previous));
    if (next >= 0) {
        auto end = startOfYear(year + next + 1);
        datePicker_->setMaximumDate(end ? std::optional(*end - std::chrono::seconds(1))
                                        : std::nullopt);
    }
}

// The wheel takes its clock from the locale, so one with a 24-hour or a 12-hour clock is set.
// Other numbers leave the locale alone.
void FormDatePicker::setClockFormat(int clockFormat) {
    veltra::checkOnMainThread();
    if (clockFormat == 24)
        datePicker_->setLocale("en_GB");
    else if (clockFormat == 12)
        datePicker_->setLocale("en_US");
}

std::shared_ptr<FormListPicker> FormListPicker::make(std::vector<Option> items,
                                                     const std::string& value,
                                                     orvane::LabelFormat labelFormat) {
    auto picker = std::make_shared<FormListPicker>(std::move(items), labelFormat);
    // Needs an owning shared_ptr, hence here and not in the constructor, and must precede
    // selectRow, since the wheel learns its rows from the data source.
    picker->pickerView_->setDataSource(std::static_pointer_cast<UIPickerViewDataSource>(picker));
    picker->pickerView_->setDelegate(std::static_pointer_cast<UIPickerViewDelegate>(picker));
    for (std::size_t i = 0; i < picker->items_.size(); ++i) {
        // The first option with the key wins; without a match no row is selected here.
        if (picker->items_[i].key == value) {
            picker->pickerView_->selectRow(static_cast<int>(i), 0, false);
            break;
        }
    }
    ::addSubview(*picker->view_, picker->pickerView_, {}, {}, Constraint::allEdges());
    ::addSubview(*picker->view_, picker->emptyView_, {}, {}, Constraint::allEdges());
    picker->updateVisibility();
    return picker;
}

FormListPicker::FormListPicker(std::vector<Option> items, orvane::LabelFormat labelFormat)
    : pickerView_(UIPickerView::make()),
      items_(std::move(items)),
      labelFormatter_(OrvaneFormatter::shared().valueFormatter(labelFormat)),
      view_(UIView::make()) {
    veltra::checkOnMainThread();
    auto empty = EmptyListControllerView::make();
    empty->messageLabel()->setText(VKTLocalizedString("No items"));
    emptyView_ = empty;
}

// Exactly one of the two views is visible, so this must follow every change of items_.
void FormListPicker::updateVisibility() {
    pickerView_->setHidden(items_.empty());
    emptyView_->setHidden(!items_.empty());
}

std::string FormListPicker::value() const {
    veltra::checkOnMainThread();
    if (items_.empty())
        return {};
    const int row = pickerView_->selectedRow(0);
    // The wheel reports -1 when no row is selected, which gives the empty text.
    return row >= 0 && row < static_cast<int>(items_.size()) ? items_[row].key : std::string();
}

void FormListPicker::update(std::vector<Option> items) {
    veltra::checkOnMainThread();
    // Read before items_ is replaced, because value() looks the row up in the old list. No value
    // at all, as opposed to an empty key, means there was nothing to restore.
    const std::optional<std::string> selected =
        items_.empty() ? std::nullopt : std::optional(value());
    items_ = std::move(items);
    pickerView_->reloadComponent(0);
    if (selected) {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            // Follows the key, not the row: with "b" chosen in a, b, the new list x, a, b moves
            // the wheel from row 1 to row 2. A key that is gone selects nothing here.
            if (items_[i].key == *selected) {
                pickerView_->selectRow(static_cast<int>(i), 0, true);
                break;
            }
        }
    }
    updateVisibility();
}

std::string FormListPicker::title(int row) const {
    veltra::checkOnMainThread();
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return {};
    const std::string& display = items_[row].primaryDisplay;
    std::string shown = display;
    // Without a formatter, or when it can't read the text, the raw display text is used.
    if (labelFormatter_)
        shown = labelFormatter_->displayTextFromModelText(display).value_or(display);
    // An option with an empty label gets two dashes, so that its row can still be seen on the
    // wheel.
    return shown.empty() ? std::string("\u2014\u2014") : shown;
}
