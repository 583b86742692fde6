/*
 * Draws on/off and one-of-many choices in a form and writes the user's pick back to the widgets.
 * State flows down: widgetStateDidChange reads the widget and sets the switch or the radio group,
 * which restyles its marks. Picks flow up through valueChanged, or through toggleSelection and
 * onChange, and reach the widget as a setValue between focus and unfocus. A FormSwitch needs its
 * tints before its first updateAppearance, because later colours are derived from the ones found
 * then.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSwitchCell.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerBoard.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

namespace {

// Scales the colour's own alpha instead of replacing it: a tint with alpha 0.5 faded by 0.4 ends
// at 0.2. A missing colour stays missing.
std::optional<UIColor> withAlpha(const std::optional<UIColor>& color, CGFloat alpha) {
    return color ? std::optional(color->withAlphaComponent(color->alpha() * alpha)) : std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FormSwitch and FormSwitchCell

void FormSwitch::updateAppearance() {
    veltra::checkOnMainThread();
    // The tints are captured on the first call only, and each fade starts from them. Fading the
    // current tints would compound: with a factor of 0.5, two updates while disabled would leave a
    // quarter of the alpha. It also means that a tint set from outside after the first call is
    // overwritten here.
    if (!hasBaseTints_) {
        baseOnTint_ = onTintColor();
        baseOffTint_ = offTintColor;
        hasBaseTints_ = true;
    }
    const bool enabled = !isDisabled && !isReadOnly;
    setEnabled(enabled);
    const CGFloat alpha = enabled ? 1 : MobileTheme::current()->formField.disabledAlpha;
    offTintColor = withAlpha(baseOffTint_, alpha);
    // The off colour is shown as the view's background, so it needs the rounded corners set below
    // to follow the shape of the switch.
    setBackgroundColor(offTintColor);
    layer().cornerRadius = 16;
    setOnTintColor(withAlpha(baseOnTint_, alpha));
}

std::shared_ptr<FormSwitchCell> FormSwitchCell::make(
    const std::shared_ptr<orvane::view::CheckboxWidget>& widget) {
    return makeWidgetCell<FormSwitchCell>(widget);
}

FormSwitchCell::FormSwitchCell(const std::shared_ptr<orvane::view::CheckboxWidget>& widget)
    : FormFieldWidgetCell(widget),
      captionLabel_(FormLabel::make(true)),
      uiSwitch_(FormSwitch::make()),
      contentStack_(UIStackView::make()),
      switchLineStack_(UIStackView::make()) {
    veltra::checkOnMainThread();
    contentStack_->setAxis(UILayoutConstraintAxis::vertical);
    contentStack_->setAlignment(UIStackViewAlignment::leading);
    contentStack_->setDistribution(UIStackViewDistribution::equalSpacing);
    contentStack_->setSpacing(8);
    switchLineStack_->setAxis(UILayoutConstraintAxis::horizontal);
    switchLineStack_->setAlignment(UIStackViewAlignment::center);
    switchLineStack_->setDistribution(UIStackViewDistribution::fill);
    switchLineStack_->setSpacing(16);
}

void FormSwitchCell::prepareSubviews() {
    veltra::checkOnMainThread();
    if (!needToPrepareSubviews())
        return;
    // Required hugging on the switch against low hugging on the caption gives the spare width of
    // the line to the caption, while the switch keeps its natural width.
    uiSwitch_->setContentHuggingPriority(UILayoutPriorityRequired,
                                         UILayoutConstraintAxis::horizontal);
    captionLabel_->setContentHuggingPriority(UILayoutPriorityDefaultLow,
                                             UILayoutConstraintAxis::horizontal);
    std::weak_ptr<FormSwitchCell> weak =
        std::static_pointer_cast<FormSwitchCell>(shared_from_this());
    uiSwitch_->addTarget(weak, "valueChanged:", UIControlEvent::valueChanged, [weak](UIControl&) {
        if (auto cell = weak.lock())
            cell->valueChanged();
    });
    ::addSubview(*this, contentStack_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::top, 16),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    contentStack_->addArrangedSubview(label());
    contentStack_->addArrangedSubview(switchLineStack_);
    ::addSubview(*this, helperTextView(), {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading,
                                    anchorOf(*contentStack_, NSLayoutAttribute::leading)),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*switchLineStack_, NSLayoutAttribute::bottom)),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
    switchLineStack_->addArrangedSubview(captionLabel_);
    switchLineStack_->addArrangedSubview(uiSwitch_);
    // The constraint starts inactive, and widgetStateDidChange turns it on only while there is a
    // caption. With a caption the line spans the row and the switch sits at its trailing end;
    // without one the line is free to shrink around the switch at the leading side.
    switchLineTrailingConstraint_ =
        switchLineStack_->trailingAnchor().constraintEqualTo(trailingAnchor(), -16);
    const auto& theme = MobileTheme::current()->switchSection;
    uiSwitch_->setOnTintColor(theme.onTintColor);
    uiSwitch_->offTintColor = theme.offTintColor;
    uiSwitch_->setBackgroundColor(theme.offTintColor);
    uiSwitch_->layer().cornerRadius = 16;
    uiSwitch_->setThumbTintColor(theme.thumbTintColor);
    // The tints have to be set before this call, since updateAppearance may take them as its base
    // colours here.
    uiSwitch_->updateAppearance();
    FormFieldWidgetCell::prepareSubviews();
}

void FormSwitchCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormFieldWidgetCell::widgetStateDidChange();
    const auto widget = widgetAs<orvane::view::CheckboxWidget>();
    const auto state = widget->state();
    // This has to happen before the caption state is built, because that reads
    // label()->isHidden().
    label()->setHidden(state->label.empty());
    const bool hasCaption = !state->caption.empty();
    switchLineStack_->setDistribution(hasCaption ? UIStackViewDistribution::fill
                                                 : UIStackViewDistribution::fillProportionally);
    if (switchLineTrailingConstraint_)
        switchLineTrailingConstraint_->setActive(hasCaption);
    FormLabel::State caption;
    caption.text = state->caption;
    caption.disabled = state->disabled;
    // The caption carries the required mark and the error only when the field label is hidden. A
    // required field with an empty label and the caption "Accept" marks the caption; once the
    // label has a text, the caption stays unmarked.
    const bool labelHidden = label()->isHidden();
    caption.required = state->required && labelHidden;
    caption.error = !state->error.isNone() && labelHidden;
    // The info action goes to the caption in this cell, which is why fieldLabelTakesInfoAction
    // returns false.
    caption.infoAction = makeInfoAction();
    captionLabel_->setState(std::move(caption));
    captionLabel_->setHidden(!hasCaption);
    // An empty value is written back as "false", so the widget holds a definite answer even if the
    // user never touches the switch. The comparison below gives off for both texts, as only the
    // exact text "true" turns the switch on.
    if (state->value.empty())
        widget->setValue("false");
    // Setting the switch in code doesn't fire valueChanged, so showing the widget's value doesn't
    // send it back as a user's edit.
    uiSwitch_->setOn(state->value == "true");
}

// Only one flag changes here. updateAppearance combines it with isReadOnly, so enabling a
// read-only field leaves the switch locked.
void FormSwitchCell::setEnabled(bool enabled) {
    veltra::checkOnMainThread();
    uiSwitch_->isDisabled = !enabled;
    uiSwitch_->updateAppearance();
}

void FormSwitchCell::setReadOnly(bool readOnly) {
    veltra::checkOnMainThread();
    uiSwitch_->isReadOnly = readOnly;
    uiSwitch_->updateAppearance();
}

void FormSwitchCell::valueChanged() {
    veltra::checkOnMainThread();
    const auto widget = widgetAs<orvane::view::CheckboxWidget>();
    // The toggle is reported as one complete visit to the field: it is entered, given its value
    // and left again.
    widget->focus();
    widget->setValue(uiSwitch_->isOn() ? "true" : "false");
    widget->unfocus();
    // A toggle also ends text editing in the form and hides the picker board, so an input opened
    // for another field doesn't stay up. A cell without a form screen has nothing to close.
    if (auto screen = formViewController()) {
        screen->view()->endEditing();
        if (const auto& board = screen->pickerBoard())
            board->hide();
    }
}

// ---------------------------------------------------------------------------------------------
// CheckboxView

std::shared_ptr<CheckboxView> CheckboxView::make(bool isRadio) {
    return std::make_shared<CheckboxView>(isRadio);
}

// The mark is a text glyph, a tick for the check box and a filled circle for the radio form. The
// radius of 14 is half of the 28 by 28 size that FormRadioGroup gives the mark, which makes it
// round; a different size there needs a different radius here.
CheckboxView::CheckboxView(bool isRadio)
    : label_(UILabel::make()), labelText_("\u2713"), cornerRadius_(2) {
    veltra::checkOnMainThread();
    if (isRadio) {
        cornerRadius_ = 14;
        labelText_ = "\u25CF";
        label_->setFont(label_->font()->withSize(10));
    }
    layer().cornerRadius = cornerRadius_;
    label_->setText(labelText_);
    setAccessibilityIdentifier("vka_checkbox");
    updateAppearance();
}

// The glyph is in the view tree only while the mark is selected. The superview test keeps a
// repeated selection from adding the label and its constraints a second time.
void CheckboxView::setSelected(bool selected) {
    veltra::checkOnMainThread();
    isSelected_ = selected;
    if (selected && !label_->superview())
        ::addSubview(*this, label_, {}, {},
                     {Constraint::equal(NSLayoutAttribute::centerX),
                      Constraint::equal(NSLayoutAttribute::centerY)});
    else if (!selected)
        label_->removeFromSuperview();
    updateAppearance();
}

void CheckboxView::setReadOnly(bool readOnly) {
    veltra::checkOnMainThread();
    isReadOnly_ = readOnly;
    updateAppearance();
}

void CheckboxView::setDisabled(bool disabled) {
    veltra::checkOnMainThread();
    isDisabled_ = disabled;
    updateAppearance();
}

void CheckboxView::updateAppearance() {
    veltra::checkOnMainThread();
    // Disabled wins over read-only, and read-only over the normal look; the selection then picks
    // one of the pair. A selected mark that is both disabled and read-only takes selectedDisabled.
    const auto& theme = MobileTheme::current()->checkbox;
    const auto& style =
        isDisabled_   ? (isSelected_ ? theme.selectedDisabled : theme.unselectedDisabled)
        : isReadOnly_ ? (isSelected_ ? theme.selectedReadOnly : theme.unselectedReadOnly)
                      : (isSelected_ ? theme.selected : theme.unselected);
    layer().borderWidth = style.borderWidth;
    layer().borderColor = style.borderColor;
    setBackgroundColor(style.backgroundColor);
    label_->setTextColor(style.tintColor);
    setNeedsDisplay();
}

// ---------------------------------------------------------------------------------------------
// FormRadioGroup

std::shared_ptr<FormRadioGroup> FormRadioGroup::make() {
    auto group = std::make_shared<FormRadioGroup>();
    group->setAxis(UILayoutConstraintAxis::vertical);
    group->setDistribution(UIStackViewDistribution::equalSpacing);
    group->setAlignment(UIStackViewAlignment::leading);
    group->setSpacing(16);
    // There is no state yet, so these calls leave the group without rows. The first setState with
    // a value builds them.
    group->rebuildRows();
    group->updateRows();
    return group;
}

void FormRadioGroup::setState(std::optional<State> state) {
    veltra::checkOnMainThread();
    if (state == state_)
        return;
    // With an equal number of options the rows are kept and updateRows rewrites them: {A, B} to
    // {A, C} reuses both rows, while {A, B} to {A, B, C} builds three new ones. Gaining or losing
    // the state as a whole also rebuilds. This is worked out before the move below, which takes
    // the contents of the new state.
    const bool rebuild = !state || !state_ || state->options.size() != state_->options.size();
    state_ = std::move(state);
    if (rebuild)
        rebuildRows();
    updateRows();
}

void FormRadioGroup::rebuildRows() {
    for (const auto& view : arrangedSubviews()) {
        removeArrangedSubview(view);
        view->removeFromSuperview();
    }
    buttons_.clear();
    labels_.clear();
    if (!state_)
        return;
    // The group owns the rows and the rows own their tap recognizers, so the recognizers hold the
    // group weakly to avoid a cycle.
    std::weak_ptr<FormRadioGroup> weak =
        std::static_pointer_cast<FormRadioGroup>(shared_from_this());
    for (std::size_t i = 0; i < state_->options.size(); ++i) {
        auto row = UIView::make();
        auto mark = CheckboxView::make(true);
        ::addSubview(*row, mark, 28, 28,
                     {Constraint::equal(NSLayoutAttribute::leading),
                      Constraint::equal(NSLayoutAttribute::top),
                      Constraint::equal(NSLayoutAttribute::bottom)});
        auto caption = FormLabel::make(true);
        ::addSubview(*row, caption, {}, {},
                     {Constraint::equal(NSLayoutAttribute::leading,
                                        anchorOf(*mark, NSLayoutAttribute::trailing), 8),
                      Constraint::equal(NSLayoutAttribute::trailing),
                      Constraint::equal(NSLayoutAttribute::centerY)});
        row->setTag(static_cast<int>(i));
        // Each recognizer keeps its own copy of the row number. That number stays right because
        // rows are never reordered in place, only rebuilt as a whole.
        row->addGestureRecognizer(
            std::make_shared<UITapGestureRecognizer>([weak, i](UIGestureRecognizer& tap) {
                if (tap.state() != UIGestureRecognizerState::ended)
                    return;
                if (auto group = weak.lock())
                    group->toggleSelection(i);
            }));
        buttons_.push_back(mark);
        labels_.push_back(caption);
        addArrangedSubview(row);
    }
}

void FormRadioGroup::updateRows() {
    // buttons_ and labels_ are filled together in rebuildRows, so one index serves both.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setDisabled(state_ && state_->disabled);
        buttons_[i]->setReadOnly(state_ && state_->readOnly);
        FormLabel::State caption;
        caption.text = state_ && i < state_->options.size() ? state_->options[i] : std::string();
        caption.disabled = state_ && state_->disabled;
        labels_[i]->setState(std::move(caption));
    }
}

// Only the marks change here and no target is told, so a cell can show the widget's value without
// it coming back as a pick. An empty index, or one past the last row, clears every mark.
void FormRadioGroup::setSelectedIndex(std::optional<std::size_t> index) {
    veltra::checkOnMainThread();
    selectedIndex_ = index;
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setSelected(index && *index == i);
}

void FormRadioGroup::addTarget(std::weak_ptr<void> object,
                               std::function<void(FormRadioGroup&)> action) {
    veltra::checkOnMainThread();
    targets_.push_back({std::move(object), std::move(action)});
}

void FormRadioGroup::toggleSelection(std::size_t index) {
    veltra::checkOnMainThread();
    // The tap recognizers stay attached in a disabled or read-only group, so this check is what
    // blocks the pick.
    if (state_ && (state_->disabled || state_->readOnly))
        return;
    if (index >= buttons_.size())
        return;
    setSelectedIndex(index);
    // The loop runs over a copy because an action may call addTarget on this group, and growing
    // targets_ would invalidate the iteration. An entry whose object is gone is skipped but stays
    // in the list.
    const auto targets = targets_;
    for (const auto& target : targets)
        if (target.object.lock() && target.action)
            target.action(*this);
}

// ---------------------------------------------------------------------------------------------
// FormRadioButtonCell

std::shared_ptr<FormRadioButtonCell> FormRadioButtonCell::make(
    const std::shared_ptr<orvane::view::RadioButtonsWidget>& widget) {
    return makeWidgetCell<FormRadioButtonCell>(widget);
}

FormRadioButtonCell::FormRadioButtonCell(
    const std::shared_ptr<orvane::view::RadioButtonsWidget>& widget)
    : FormFieldWidgetCell(widget),
      radioGroupContainer_(UIView::make()),
      radioGroup_(FormRadioGroup::make()) {}

void FormRadioButtonCell::prepareSubviews() {
    veltra::checkOnMainThread();
    if (!needToPrepareSubviews())
        return;
    // The container keeps its place in the row for good; widgetStateDidChange swaps the spinner
    // and the radio group inside it.
    layOutFieldFrame(radioGroupContainer_, {.inputGap = 10});
    std::weak_ptr<FormRadioButtonCell> weak =
        std::static_pointer_cast<FormRadioButtonCell>(shared_from_this());
    radioGroup_->addTarget(weak, [weak](FormRadioGroup& group) {
        if (auto cell = weak.lock())
            cell->onChange(group);
    });
    FormFieldWidgetCell::prepareSubviews();
}

void FormRadioButtonCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormFieldWidgetCell::widgetStateDidChange();
    const auto state = widgetAs<orvane::view::RadioButtonsWidget>()->state();
    // The animation setting is global to UIView, so the earlier value is put back instead of a
    // plain true. Both ways out of this method restore it, and a new early return would have to do
    // the same.
    const bool wasEnabled = UIView::areAnimationsEnabled();
    UIView::setAnimationsEnabled(false);
    if (state->loading) {
        auto spinner = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::medium);
        spinner->startAnimating();
        // The list is copied first because removeFromSuperview changes it. The radio group
        // survives its removal, since radioGroup_ still owns it.
        for (const auto& subview : std::vector(radioGroupContainer_->subviews()))
            subview->removeFromSuperview();
        ::addSubview(*radioGroupContainer_, spinner, {}, {}, Constraint::allEdges());
        UIView::setAnimationsEnabled(wasEnabled);
        return;
    }
    std::vector<std::string> texts;
    std::optional<std::size_t> selected;
    for (std::size_t i = 0; i < state->options.size(); ++i) {
        const auto& option = state->options[i];
        texts.push_back(OrvaneFormatter::shared().formattedDisplayText(
            option.primaryDisplay, option.primaryDisplayFormat));
        // The first match wins when keys repeat: with the keys a, b, b and the value b, the
        // selection is 1. Without a match it stays empty and no row is marked.
        if (!selected && option.key == state->value)
            selected = i;
    }
    // State goes first and selection second, because setState may build new rows and those start
    // unselected.
    radioGroup_->setState(
        FormRadioGroup::State{std::move(texts), state->readOnly, state->disabled});
    radioGroup_->setSelectedIndex(selected);
    // The group is outside the container on its first showing and after a spinner. Otherwise it is
    // left in place, so its edge constraints aren't added again.
    if (radioGroup_->superview() != radioGroupContainer_) {
        for (const auto& subview : std::vector(radioGroupContainer_->subviews()))
            subview->removeFromSuperview();
        ::addSubview(*radioGroupContainer_, radioGroup_, {}, {}, Constraint::allEdges());
    }
    UIView::setAnimationsEnabled(wasEnabled);
}

void FormRadioButtonCell::onChange(FormRadioGroup& group) {
    veltra::checkOnMainThread();
    const auto widget = widgetAs<orvane::view::RadioButtonsWidget>();
    const auto state = widget->state();
    const auto index = group.selectedIndex();
    // A row past the widget's current options (they changed meanwhile) is ignored.
    if (index && *index >= state->options.size())
        return;
    widget->focus();
    // The widget receives the option's key, not the formatted text on the row. No selection is
    // sent as an empty value.
    widget->setValue(index ? state->options[*index].key : std::string());
    widget->unfocus();
}
