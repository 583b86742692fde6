#pragma once
// The form row of a field whose value is picked from a wheel: drop-downs, user references in
// drop-down mode, dates, date-times and times. Its text field never raises the keyboard: a tap
// opens the form's picker board with a picker built for the widget, and the field shows the
// current value as readable text with an expand mark, a calendar or a clock at its end (a spinner
// while the options load). The chosen value goes to the engine between the focus and unfocus the
// board brings. Main thread only.

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerBoard.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"

class FormPicker;

class FormPickerCell : public FormTextFieldCell, public FormPickerBoardDelegate {
  public:
    static std::shared_ptr<FormPickerCell> make(
        const std::shared_ptr<orvane::view::FieldWidget>& widget);
    using FormTextFieldCell::FormTextFieldCell;
    std::string kind() const override { return "FormPickerCell"; }

    std::shared_ptr<FormPickerBoard> pickerBoard() const { return pickerBoard_.lock(); }
    void prepareSubviews() override;
    void widgetStateDidChange() override;
    void showPicker();
    std::shared_ptr<FormPicker> makePicker();

    void didSelectValue(const std::string& value) override;
    void setPickerFocused(bool focused) override;

  private:
    void updatePickerIcon();
    void showSpinner();

    std::weak_ptr<FormPickerBoard> pickerBoard_;
};

// Puts the picker of `cell` on its form screen's board (made on first use over the screen's
// parent's view), scrolled into sight; the board, or nothing without a form screen.
std::shared_ptr<FormPickerBoard> presentPickerBoard(
    const std::shared_ptr<FormPicker>& picker, FormCell& cell,
    const std::shared_ptr<FormPickerBoardDelegate>& delegate);
