#pragma once
// The rows of a phone field: with a country code, one framed control of two fields, the code on
// the left (chosen from a list on the picker board) and the domestic number on the right (typed on
// the number pad); without, a text-field row of the domestic number alone. Neither overwrites the
// field the user is typing in. Main thread only.

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerBoard.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"

class NSLayoutConstraint;
namespace orvane::view {
class PhoneWidget;
}

class FormPhoneFieldCell : public FormFieldWidgetCell, public FormPickerBoardDelegate {
  public:
    static std::shared_ptr<FormPhoneFieldCell> make(
        const std::shared_ptr<orvane::view::PhoneWidget>& widget);
    explicit FormPhoneFieldCell(const std::shared_ptr<orvane::view::PhoneWidget>& widget);
    std::string kind() const override { return "FormPhoneFieldCell"; }

    const std::shared_ptr<FormAdvancedBorderTextField>& leftField() const { return leftField_; }
    const std::shared_ptr<FormAdvancedBorderTextField>& rightField() const { return rightField_; }
    const std::shared_ptr<UIView>& middleBorder() const { return middleBorder_; }
    void prepareSubviews() override;
    void widgetStateDidChange() override;
    void updateAppearance();
    void setEnabled(bool enabled) override;
    void setReadOnly(bool readOnly) override;
    void editingChanged();
    void showPicker();

    void didSelectValue(const std::string& value) override;
    void setPickerFocused(bool focused) override;

  private:
    std::shared_ptr<orvane::view::PhoneWidget> phone() const;

    std::shared_ptr<FormAdvancedBorderTextField> leftField_;
    std::shared_ptr<FormAdvancedBorderTextField> rightField_;
    std::shared_ptr<UIView> middleBorder_ = UIView::make();
    std::shared_ptr<NSLayoutConstraint> middleBorderWidth_;
};

class FormDomesticNumberCell : public FormTextFieldCell {
  public:
    static std::shared_ptr<FormDomesticNumberCell> make(
        const std::shared_ptr<orvane::view::PhoneWidget>& widget);
    using FormTextFieldCell::FormTextFieldCell;
    std::string kind() const override { return "FormDomesticNumberCell"; }
    void widgetStateDidChange() override;

  protected:
    bool followsStateValue() const override { return false; }
};

// "+44 United Kingdom": the code and the country its name stands for, in the user's locale.
std::string countryCodeTitle(const std::string& code, const std::string& name);
