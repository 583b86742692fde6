#pragma once
// The form row of a field edited as one line of text: the field's label, one text field and the
// helper or error line under it. It keeps the field's text in step with the widget's state (never
// while the user types in it) and hands each edit back to the widget as its model value, one
// main-queue turn after the field's own reformatting. The picker, autocomplete and domestic-number
// rows are made on it. Main thread only.

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextField.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormWidgetCell.h"

class FormTextFieldCell : public FormFieldWidgetCell {
  public:
    static std::shared_ptr<FormTextFieldCell> make(
        const std::shared_ptr<orvane::view::FieldWidget>& widget);
    explicit FormTextFieldCell(const std::shared_ptr<orvane::view::FieldWidget>& widget);
    std::string kind() const override { return "FormTextFieldCell"; }

    const std::shared_ptr<FormTextField>& textField() const { return textField_; }
    void prepareSubviews() override;
    void widgetStateDidChange() override;
    void setEnabled(bool enabled) override { textField_->setDisabled(!enabled); }
    void setReadOnly(bool readOnly) override { textField_->setReadOnly(readOnly); }
    // Hands the field's model value to the widget on the next main-queue turn.
    void editingChanged();

  protected:
    // Whether the state's value is written into the field (the domestic number keeps its own).
    virtual bool followsStateValue() const { return true; }

  private:
    std::shared_ptr<FormTextField> textField_;
};
