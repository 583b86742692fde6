/*
 * Draws form rows from widget states. followVisibility() runs after the cell is made and
 * subscribes when the widget has a visibility to follow; prepareSubviews() switches drawing on and
 * subscribes if that has not happened yet. Deliveries pass through widgetChanged(), which animates
 * visibility from the delivered state and then lets drawState() call widgetStateDidChange(). There
 * the field row reads the state again from the widget and sets its label, helper line and input
 * flags from it.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormWidgetCell.h"

#include "Orvane/Engine/Lifecycle.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldTexts.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAdditionalInfoView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormGroupCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/WidgetVisibility.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

namespace {

using orvane::view::FieldState;

// What a field state shows; each delivery reads the state once.
bool errorIn(const FieldState* state) {
    return state && field_texts::hasError(*state);
}

// An error needs the helper line too: with an empty helper text and an error this is still true.
bool helperTextIn(const FieldState* state) {
    return state && (!state->helperText.empty() || errorIn(state));
}

// The error takes the mark's place, so a required field shows its mark again once the error is
// gone.
bool requiredMarkIn(const FieldState* state) {
    return state && state->required && !errorIn(state);
}

}  // namespace

FormWidgetCell::FormWidgetCell(const std::shared_ptr<orvane::view::Widget>& widget)
    : FormCell(CGRectZero), widget_(widget), label_(FormLabel::make(false)) {
    veltra::checkOnMainThread();
    veltra::precondition(widget != nullptr, "A widget cell shows a widget.");
    label_->setContentHuggingPriority(UILayoutPriorityDefaultHigh,
                                      UILayoutConstraintAxis::vertical);
}

std::shared_ptr<orvane::view::Widget> FormWidgetCell::widget() const {
    veltra::checkOnMainThread();
    auto widget = widget_.lock();
    veltra::precondition(widget != nullptr, "The widget was released before its cell.");
    return widget;
}

// Cannot run in the constructor: the subscription's callback locks weak_from_this(), which stays
// empty until a shared_ptr owns the cell, so a delivery made then would be dropped.
void FormWidgetCell::followVisibility() {
    veltra::checkOnMainThread();
    followsVisibility_ = takeVisibility(*widget(), *this);
    if (followsVisibility_)
        subscribe();
}

void FormWidgetCell::prepareSubviews() {
    veltra::checkOnMainThread();
    if (!needToPrepareSubviews_)
        return;
    needToPrepareSubviews_ = false;
    FormCell::prepareSubviews();
    // Set before subscribe(), so that a first delivery made during that call is already drawn.
    drawsStates_ = true;
    if (!subscribed_) {
        subscribe();
        return;
    }
    // A running subscription draws the current state now, as a new one's first delivery would;
    // otherwise its next delivery is the first.
    const auto lifecycle = widget()->viewModel()->lifecycle();
    // Without this, a cell whose visibility subscription delivered before preparation would stay
    // undrawn until the widget's next change.
    if (delivering_ && lifecycle && lifecycle->currentState() == orvane::Lifecycle2::State::STARTED)
        drawState();
}

void FormWidgetCell::subscribe() {
    subscribed_ = true;
    // The cell holds its subscription, which is never called once released, so the callback
    // can name the cell by its address: a pointer is copied without allocating, and the engine
    // copies a callback several times on its way. It skips a cell already being destroyed.
    setDisposable(
        widget()->onWidgetChanged([cell = this](const orvane::view::WidgetStatePtr& state) {
            // Holding the cell here also keeps it alive until widgetChanged() returns, even if the
            // last other reference goes meanwhile.
            if (const auto held = cell->weak_from_this().lock())
                cell->widgetChanged(state);
        }));
}

void FormWidgetCell::widgetChanged(const orvane::view::WidgetStatePtr& state) {
    // Recorded even while the cell does not draw yet, because prepareSubviews() uses it to tell
    // whether the first delivery has already passed.
    delivering_ = true;
    if (followsVisibility_ && state)
        animateVisibility(*state, std::static_pointer_cast<UIView>(shared_from_this()));
    if (drawsStates_)
        drawState();
}

void FormWidgetCell::drawState() {
    if (firstState_) {
        // Cleared before the draw, so the unanimated path is taken once per cell, whether
        // prepareSubviews() or a delivery gets here first.
        firstState_ = false;
        setNeedsLayout();
        widgetStateDidChange();
        return;
    }
    UIView::animate(0.35, [this] {
        setNeedsLayout();
        widgetStateDidChange();
    });
}

FormFieldWidgetCell::FormFieldWidgetCell(const std::shared_ptr<orvane::view::FieldWidget>& widget)
    : FormWidgetCell(widget) {
    veltra::checkOnMainThread();
    // Empty, the helper line takes no room; the label inside it sets its height.
    auto collapsed = helperTextView_->heightAnchor().constraintEqualToConstant(0);
    // The zero height must rank below the label's own constraints. With a label 16 high inside, 4
    // below the top, the line becomes 20 high; once the label is removed, zero applies again.
    collapsed->setPriority(UILayoutPriorityFittingSizeLevel);
    collapsed->setActive(true);
}

std::shared_ptr<const orvane::view::FieldState> FormFieldWidgetCell::fieldState() const {
    veltra::checkOnMainThread();
    // Callers allow for a null result: it counts as no error, no helper text and no required mark.
    return orvane::view::stateAs<orvane::view::FieldState>(widget()->state());
}

bool FormFieldWidgetCell::hasError() const {
    veltra::checkOnMainThread();
    return errorIn(fieldState().get());
}

bool FormFieldWidgetCell::showsHelperText() const {
    veltra::checkOnMainThread();
    return helperTextIn(fieldState().get());
}

bool FormFieldWidgetCell::showsRequiredMark() const {
    veltra::checkOnMainThread();
    return requiredMarkIn(fieldState().get());
}

FormLabel::State FormFieldWidgetCell::labelState(bool withInfoAction) const {
    return labelState(fieldState().get(), withInfoAction);
}

FormLabel::State FormFieldWidgetCell::labelState(const FieldState* state,
                                                 bool withInfoAction) const {
    FormLabel::State label;
    if (!state)
        return label;
    label.text = state->label;
    label.disabled = state->disabled;
    // The required and error flags are never both set, since requiredMarkIn() is false for a state
    // with an error.
    label.required = requiredMarkIn(state);
    label.error = errorIn(state);
    if (withInfoAction)
        label.infoAction = makeInfoAction(state);
    return label;
}

void FormFieldWidgetCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    setNeedsLayout();
    const auto state = fieldState();
    label()->setState(labelState(state.get(), fieldLabelTakesInfoAction()));
    if (helperTextIn(state.get()))
        showHelperText();
    else
        hideHelperText();
    if (errorIn(state.get())) {
        for (auto view = superview(); view; view = view->superview()) {
            if (auto group = std::dynamic_pointer_cast<FormGroupCell>(view)) {
                group->expand();
                break;
            }
        }
    }
    // Without a state the input is enabled and not read-only.
    setEnabled(!(state && state->disabled));
    setReadOnly(state && state->readOnly);
}

void FormFieldWidgetCell::showHelperText() {
    if (!helperTextLabel_)
        helperTextLabel_ = FormHelperLabel::make();
    // The label is made once and reused; it is added only while the line is empty, so repeated
    // deliveries just change its text.
    if (helperTextView_->subviews().empty()) {
        ::addSubview(*helperTextView_, helperTextLabel_, {}, {},
                     {Constraint::equal(NSLayoutAttribute::top, 4),
                      Constraint::equal(NSLayoutAttribute::leading),
                      Constraint::equal(NSLayoutAttribute::trailing),
                      Constraint::equal(NSLayoutAttribute::bottom)});
    }
    // Call this only when there is a state, as widgetStateDidChange() does: the pointer is used
    // below without a null test.
    const auto state = fieldState();
    FormHelperLabel::State helper;
    helper.text = hasError() ? field_texts::displayMessage(state->error) : state->helperText;
    helper.disabled = state->disabled;
    helper.error = hasError();
    helperTextLabel_->setState(std::move(helper));
}

void FormFieldWidgetCell::hideHelperText() {
    if (helperTextView_->subviews().empty())
        return;
    // The block holds its own reference to the label. Taking the label out of the line lets the
    // zero-height constraint collapse it, and showHelperText() can add the same label again later.
    auto label = helperTextLabel_;
    UIView::animate(0.35, [label] {
        label->removeFromSuperview();
        auto state = label->state();
        state.text = "";
        label->setState(std::move(state));
    });
}

std::function<void(const std::shared_ptr<UIView>&)> FormFieldWidgetCell::makeInfoAction() const {
    return makeInfoAction(fieldState().get());
}

std::function<void(const std::shared_ptr<UIView>&)> FormFieldWidgetCell::makeInfoAction(
    const FieldState* state) const {
    if (!state || !state->additionalInformation)
        return nullptr;
    // Held weakly, so a label that keeps the action does not keep the screen alive; once the
    // screen is gone, a tap does nothing. The text is copied when the action is made, so a new
    // text needs a new action.
    std::weak_ptr<FormViewController> screen = formViewController();
    return [text = *state->additionalInformation, screen](const std::shared_ptr<UIView>& anchor) {
        auto form = screen.lock();
        if (anchor && form)
            form->additionalInfoPopup().show(text, anchor);
    };
}

// Builds the row from top to bottom, since the input hangs on the label's bottom edge and the
// helper line on the input's. The last constraint ties the helper line to the row's bottom, which
// gives the row its height. With the default gaps, a label 20 high, an input 44 high and an empty
// helper line this is 10 + 20 + 5 + 44 + 4 + 0 + 16 = 99.
void FormFieldWidgetCell::layOutFieldFrame(const std::shared_ptr<UIView>& input,
                                           FrameLayout layout) {
    // The constant is negative because a trailing edge moves inwards to the left of its
    // container's edge.
    const auto trailing = [](bool atMost) {
        return atMost ? Constraint::lessThanOrEqual(NSLayoutAttribute::trailing, -16)
                      : Constraint::equal(NSLayoutAttribute::trailing, -16);
    };
    ::addSubview(
        *this, label(), {}, {},
        {Constraint::equal(NSLayoutAttribute::top, 10),
         Constraint::equal(NSLayoutAttribute::leading, 16), trailing(layout.labelTrailingAtMost)});
    ::addSubview(*this, input, {}, layout.inputHeight,
                 {Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*label(), NSLayoutAttribute::bottom), layout.inputGap),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    ::addSubview(
        *this, helperTextView(), {}, {},
        {Constraint::equal(NSLayoutAttribute::top, anchorOf(*input, NSLayoutAttribute::bottom),
                           layout.helperGap),
         Constraint::equal(NSLayoutAttribute::leading, 16), trailing(layout.helperTrailingAtMost),
         Constraint::equal(NSLayoutAttribute::bottom, -16)});
}
