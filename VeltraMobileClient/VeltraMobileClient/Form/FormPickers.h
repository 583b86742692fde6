#pragma once
// The two pickers of the picker board: a wheel of dates, times or date-times that reads and
// writes the engine's model texts (a date-time in UTC with a literal "Z"), always rounded down to
// the whole minute; and a one-column wheel of a field's options, with an empty state when there
// are none. Main thread only.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Widgets/Model/SelectableStates.h"
#include "Platform/UIKit/UIDatePicker.h"
#include "Platform/UIKit/UIPickerView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerBoard.h"

class OrvaneDateFormatter;
class TextFormatter;

class FormDatePicker : public FormPicker {
  public:
    // 0 time, 1 date, 2 date-time.
    enum Mode { time = 0, date = 1, dateTime = 2 };
    FormDatePicker(int mode, const std::string& value);

    std::shared_ptr<UIView> view() const override { return datePicker_; }
    std::string value() const override;
    int mode() const { return mode_; }
    const std::shared_ptr<UIDatePicker>& datePicker() const { return datePicker_; }
    const std::shared_ptr<OrvaneDateFormatter>& formatter() const { return formatter_; }
    // A date-time picker turns from its date wheel to its time wheel and back; the new wheel
    // (0 time, 1 date).
    int toggleMode();
    // Negative: open.
    void setYearRange(int previous, int next);
    // 24 or 12; anything else keeps the wheel's clock.
    void setClockFormat(int clockFormat);
    // The wheel's date, down to the whole minute.
    UIDatePicker::Date roundedDate() const;

  private:
    std::shared_ptr<UIDatePicker> datePicker_;
    std::shared_ptr<OrvaneDateFormatter> formatter_;
    int mode_;
};

class FormListPicker : public FormPicker,
                       public UIPickerViewDataSource,
                       public UIPickerViewDelegate,
                       public std::enable_shared_from_this<FormListPicker> {
  public:
    using Option = orvane::view::SelectableOption;
    static std::shared_ptr<FormListPicker> make(std::vector<Option> items, const std::string& value,
                                                orvane::LabelFormat labelFormat);
    FormListPicker(std::vector<Option> items, orvane::LabelFormat labelFormat);

    std::shared_ptr<UIView> view() const override { return view_; }
    // The key of the selected row; empty without items.
    std::string value() const override;
    const std::shared_ptr<UIPickerView>& pickerView() const { return pickerView_; }
    const std::shared_ptr<UIView>& emptyView() const { return emptyView_; }
    const std::vector<Option>& items() const { return items_; }
    // Keeps the selected key selected when it is still offered.
    void update(std::vector<Option> items);
    std::string title(int row) const;

    int numberOfComponents(UIPickerView&) override { return 1; }
    int numberOfRows(UIPickerView&, int) override { return static_cast<int>(items_.size()); }
    std::optional<std::string> titleForRow(UIPickerView&, int row, int) override {
        return title(row);
    }

  private:
    void updateVisibility();

    std::shared_ptr<UIPickerView> pickerView_;
    std::shared_ptr<UIView> emptyView_;
    std::vector<Option> items_;
    std::shared_ptr<TextFormatter> labelFormatter_;
    std::shared_ptr<UIView> view_;
};
