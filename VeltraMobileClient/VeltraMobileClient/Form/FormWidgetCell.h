#pragma once
// A form row bound to one engine widget: it follows the widget's visibility from its making and,
// once prepared, every state the widget reports (the first drawn at once, later ones inside a
// 0.35 s animation), always reading the widget's current state; it keeps no value of its own. The
// field row adds the field label with its marks and info icon, and the helper line under the
// input that shows the helper text or the error message; a field with an error opens every
// collapsed group around it. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Widgets/Model/WidgetState.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormLabel.h"

namespace orvane::view {
class FieldWidget;
struct FieldState;
class Widget;
}  // namespace orvane::view

// A cell of class T made for its arguments, its visibility bound to its widget.
template <class T, class... Args>
std::shared_ptr<T> makeWidgetCell(Args&&... args) {
    auto cell = std::make_shared<T>(std::forward<Args>(args)...);
    cell->followVisibility();
    return cell;
}

class FormWidgetCell : public FormCell {
  public:
    // The widget belongs to the engine and outlives its cell; the cell does not own it.
    explicit FormWidgetCell(const std::shared_ptr<orvane::view::Widget>& widget);
    std::string kind() const override { return "FormWidgetCell"; }

    // Binds the cell's visibility to the widget's; done right after the cell is made.
    void followVisibility();
    // From now on the cell draws the widget's states, on the subscription that carries its
    // visibility.
    void prepareSubviews() override;
    // Each state delivery; the base marks the cell for layout.
    virtual void widgetStateDidChange() = 0;

    // Stops the process when the engine has released it.
    std::shared_ptr<orvane::view::Widget> widget() const;
    const std::shared_ptr<FormLabel>& label() const { return label_; }
    bool needToPrepareSubviews() const { return needToPrepareSubviews_; }

  protected:
    template <class W>
    std::shared_ptr<W> widgetAs() const {
        return std::dynamic_pointer_cast<W>(widget());
    }

  private:
    // The cell's one subscription to its widget, made for the visibility or, for a widget
    // without one, when the cell is prepared.
    void subscribe();
    void widgetChanged(const orvane::view::WidgetStatePtr& state);
    void drawState();

    std::weak_ptr<orvane::view::Widget> widget_;
    bool needToPrepareSubviews_ = true;
    bool followsVisibility_ = false;
    bool subscribed_ = false;
    // The subscription has delivered a state, so it runs.
    bool delivering_ = false;
    bool drawsStates_ = false;
    bool firstState_ = true;
    std::shared_ptr<FormLabel> label_;
};

class FormFieldWidgetCell : public FormWidgetCell {
  public:
    explicit FormFieldWidgetCell(const std::shared_ptr<orvane::view::FieldWidget>& widget);
    std::string kind() const override { return "FormFieldWidgetCell"; }

    // Label, helper line, opening enclosing groups, then the enabled and read-only flags.
    void widgetStateDidChange() override;

    // Made when the helper line first shows a text; null until then.
    const std::shared_ptr<FormHelperLabel>& helperTextLabel() const { return helperTextLabel_; }
    // The place of the helper line under the input; empty while no text is shown.
    const std::shared_ptr<UIView>& helperTextView() const { return helperTextView_; }

    // The field's current state.
    std::shared_ptr<const orvane::view::FieldState> fieldState() const;
    bool hasError() const;
    bool showsHelperText() const;
    bool showsRequiredMark() const;
    // Set from the state at every delivery; cells apply them to their input.
    virtual void setEnabled(bool enabled) { (void)enabled; }
    virtual void setReadOnly(bool readOnly) { (void)readOnly; }

  protected:
    // The field frame around an input: the label 10 below the top, the input `inputGap` below the
    // label, the helper line `helperGap` below the input and 16 above the bottom, all 16 inside
    // the sides (a trailing edge "at most" there may end sooner).
    struct FrameLayout {
        CGFloat inputGap = 5;
        std::optional<CGFloat> inputHeight;
        CGFloat helperGap = 4;
        bool labelTrailingAtMost = false;
        bool helperTrailingAtMost = false;
    };
    void layOutFieldFrame(const std::shared_ptr<UIView>& input, FrameLayout layout);
    void showHelperText();
    void hideHelperText();
    // Shows the additional information in the form screen's popup under the tapped view; none
    // without additional information.
    std::function<void(const std::shared_ptr<UIView>&)> makeInfoAction() const;
    // The field label's state from the field state.
    FormLabel::State labelState(bool withInfoAction) const;
    // The switch cell's label shows no info icon; its caption does.
    virtual bool fieldLabelTakesInfoAction() const { return true; }

  private:
    // The same from a state read once.
    FormLabel::State labelState(const orvane::view::FieldState* state, bool withInfoAction) const;
    std::function<void(const std::shared_ptr<UIView>&)> makeInfoAction(
        const orvane::view::FieldState* state) const;

    std::shared_ptr<FormHelperLabel> helperTextLabel_;
    std::shared_ptr<UIView> helperTextView_ = UIView::make();
};
