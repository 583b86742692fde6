#pragma once
// The form row of a text area: label, a multi-line input with a placeholder and the field's
// length limit (counted in user-perceived characters, deletions included), the helper or error
// line and, while the field can be edited, a counter of the characters beside it. Every change is
// sent to the widget at once. Main thread only.

#include <memory>

#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextField.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormWidgetCell.h"

namespace orvane::view {
class TextAreaWidget;
}

class FormTextAreaCell : public FormFieldWidgetCell, public FormTextAreaDelegate {
  public:
    static std::shared_ptr<FormTextAreaCell> make(
        const std::shared_ptr<orvane::view::TextAreaWidget>& widget);
    explicit FormTextAreaCell(const std::shared_ptr<orvane::view::TextAreaWidget>& widget);
    std::string kind() const override { return "FormTextAreaCell"; }

    const std::shared_ptr<FormTextArea>& textArea() const { return textArea_; }
    const std::shared_ptr<UILabel>& lengthLabel() const { return lengthLabel_; }
    void prepareSubviews() override;
    void widgetStateDidChange() override;
    void setEnabled(bool enabled) override;
    void setReadOnly(bool readOnly) override;
    void updateLength(std::size_t count);
    void updateLengthLabelVisibility();

    void textAreaDidBeginEditing(FormTextArea& area) override;
    bool textAreaShouldChangeText(FormTextArea& area, const std::string& newText) override;
    void textAreaDidChange(FormTextArea& area) override;
    void textAreaDidEndEditing(FormTextArea& area) override;

  private:
    int maxLength() const;
    void sendToScrollHandler();

    std::shared_ptr<FormTextArea> textArea_;
    std::shared_ptr<UILabel> lengthLabel_;
    ObservationToken keyboardObservation_;
};
