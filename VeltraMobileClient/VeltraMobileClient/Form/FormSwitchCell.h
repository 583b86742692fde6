#pragma once
// The toggles of a form: the switch row of a check-box field (its label, a line with the caption
// and an on/off switch, the helper line; turning it sends "true" or "false"), the small check box
// or round radio mark drawn from the theme's check-box styles, the group of radio rows a
// radio-button field shows, and that field's row. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UISwitch.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormWidgetCell.h"

class NSLayoutConstraint;
namespace orvane::view {
class CheckboxWidget;
class RadioButtonsWidget;
}  // namespace orvane::view

class FormSwitch : public UISwitch {
  public:
    using UISwitch::UISwitch;
    static std::shared_ptr<FormSwitch> make() { return std::make_shared<FormSwitch>(); }
    std::string kind() const override { return "FormSwitch"; }
    std::optional<UIColor> offTintColor;
    bool isDisabled = false;
    bool isReadOnly = false;
    // Enabled only when neither disabled nor read-only, else drawn at the disabled alpha.
    void updateAppearance();

  private:
    std::optional<UIColor> baseOnTint_;
    std::optional<UIColor> baseOffTint_;
    bool hasBaseTints_ = false;
};

class FormSwitchCell : public FormFieldWidgetCell {
  public:
    static std::shared_ptr<FormSwitchCell> make(
        const std::shared_ptr<orvane::view::CheckboxWidget>& widget);
    explicit FormSwitchCell(const std::shared_ptr<orvane::view::CheckboxWidget>& widget);
    std::string kind() const override { return "FormSwitchCell"; }

    const std::shared_ptr<FormLabel>& captionLabel() const { return captionLabel_; }
    const std::shared_ptr<FormSwitch>& uiSwitch() const { return uiSwitch_; }
    const std::shared_ptr<UIStackView>& switchLineStack() const { return switchLineStack_; }
    void prepareSubviews() override;
    void widgetStateDidChange() override;
    void setEnabled(bool enabled) override;
    void setReadOnly(bool readOnly) override;
    void valueChanged();

  protected:
    bool fieldLabelTakesInfoAction() const override { return false; }

  private:
    std::shared_ptr<FormLabel> captionLabel_;
    std::shared_ptr<FormSwitch> uiSwitch_;
    std::shared_ptr<UIStackView> contentStack_;
    std::shared_ptr<UIStackView> switchLineStack_;
    std::shared_ptr<NSLayoutConstraint> switchLineTrailingConstraint_;
};

class CheckboxView : public UIView {
  public:
    static std::shared_ptr<CheckboxView> make(bool isRadio);
    explicit CheckboxView(bool isRadio);
    std::string kind() const override { return "CheckboxView"; }

    const std::shared_ptr<UILabel>& label() const { return label_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    bool isReadOnly() const { return isReadOnly_; }
    void setReadOnly(bool readOnly);
    bool isDisabled() const { return isDisabled_; }
    void setDisabled(bool disabled);
    void updateAppearance();

  private:
    std::shared_ptr<UILabel> label_;
    std::string labelText_;
    CGFloat cornerRadius_;
    bool isSelected_ = false;
    bool isReadOnly_ = false;
    bool isDisabled_ = false;
};

class FormRadioGroup : public UIStackView {
  public:
    struct State {
        std::vector<std::string> options;
        bool readOnly = false;
        bool disabled = false;
        bool operator==(const State&) const = default;
    };
    static std::shared_ptr<FormRadioGroup> make();
    FormRadioGroup() = default;
    std::string kind() const override { return "FormRadioGroup"; }

    const std::vector<std::shared_ptr<CheckboxView>>& buttons() const { return buttons_; }
    const std::vector<std::shared_ptr<FormLabel>>& labels() const { return labels_; }
    const std::optional<State>& state() const { return state_; }
    // Re-renders only when the state really changes; rebuilds the rows only when the number of
    // options does.
    void setState(std::optional<State> state);
    const std::optional<std::size_t>& selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(std::optional<std::size_t> index);
    // The action runs with the group after the user picked an option, while the object lives.
    void addTarget(std::weak_ptr<void> object, std::function<void(FormRadioGroup&)> action);
    // A tap on the row of `index`.
    void toggleSelection(std::size_t index);

  private:
    void rebuildRows();
    void updateRows();

    struct Target {
        std::weak_ptr<void> object;
        std::function<void(FormRadioGroup&)> action;
    };
    std::vector<std::shared_ptr<CheckboxView>> buttons_;
    std::vector<std::shared_ptr<FormLabel>> labels_;
    std::vector<Target> targets_;
    std::optional<std::size_t> selectedIndex_;
    std::optional<State> state_;
};

class FormRadioButtonCell : public FormFieldWidgetCell {
  public:
    static std::shared_ptr<FormRadioButtonCell> make(
        const std::shared_ptr<orvane::view::RadioButtonsWidget>& widget);
    explicit FormRadioButtonCell(const std::shared_ptr<orvane::view::RadioButtonsWidget>& widget);
    std::string kind() const override { return "FormRadioButtonCell"; }

    const std::shared_ptr<FormRadioGroup>& radioGroup() const { return radioGroup_; }
    const std::shared_ptr<UIView>& radioGroupContainer() const { return radioGroupContainer_; }
    void prepareSubviews() override;
    void widgetStateDidChange() override;
    // The user picked an option: focus, its key, unfocus.
    void onChange(FormRadioGroup& group);

  private:
    std::shared_ptr<UIView> radioGroupContainer_;
    std::shared_ptr<FormRadioGroup> radioGroup_;
};
