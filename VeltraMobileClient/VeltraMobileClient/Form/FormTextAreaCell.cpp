/*
 * Ties a multi-line text area to its widget, with state flowing down and edits flowing up. A
 * widget change arrives in widgetStateDidChange, which refreshes errors, placeholder, text and
 * counter; the text area reports back through the delegate methods, which check the length, update
 * the counter and set the widget's value. The limit is read from the widget's state whenever it is
 * needed, so no copy can go stale. prepareSubviews needs a cell already held by a shared pointer.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextAreaCell.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

std::shared_ptr<FormTextAreaCell> FormTextAreaCell::make(
    const std::shared_ptr<orvane::view::TextAreaWidget>& widget) {
    return makeWidgetCell<FormTextAreaCell>(widget);
}

// Only creates the views. Wiring them needs shared_from_this, which throws during construction, so
// that waits for prepareSubviews.
FormTextAreaCell::FormTextAreaCell(const std::shared_ptr<orvane::view::TextAreaWidget>& widget)
    : FormFieldWidgetCell(widget), textArea_(FormTextArea::make()), lengthLabel_(UILabel::make()) {}

int FormTextAreaCell::maxLength() const {
    veltra::checkOnMainThread();
    return widgetAs<orvane::view::TextAreaWidget>()->state()->maxLength;
}

void FormTextAreaCell::prepareSubviews() {
    veltra::checkOnMainThread();
    if (!needToPrepareSubviews())
        return;
    // Held weakly, so the observer's closure does not keep the cell alive; the cell itself owns
    // the observation token.
    std::weak_ptr<FormTextAreaCell> weak =
        std::static_pointer_cast<FormTextAreaCell>(shared_from_this());
    // The notification reaches every text area cell that observes it, so each checks that its own
    // input has the focus before asking to be scrolled into view.
    keyboardObservation_ = NotificationCenter::defaultCenter()->addObserver(
        UIKeyboard::didShowNotification, nullptr, [weak](const Notification&) {
            auto cell = weak.lock();
            if (cell && cell->textArea_->isFirstResponder())
                cell->sendToScrollHandler();
        });
    layOutFieldFrame(textArea_, {.inputHeight = 99, .helperGap = 0, .helperTrailingAtMost = true});
    // shared_from_this yields a pointer to a base type, so it is cast down to the cell first and
    // then to the delegate interface.
    textArea_->setFormTextAreaDelegate(std::static_pointer_cast<FormTextAreaDelegate>(
        std::static_pointer_cast<FormTextAreaCell>(shared_from_this())));
    lengthLabel_->setAdjustsFontForContentSizeCategory(true);
    lengthLabel_->setTextAlignment(NSTextAlignment::right);
    lengthLabel_->setNumberOfLines(0);
    lengthLabel_->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    FormFieldWidgetCell::prepareSubviews();
}

void FormTextAreaCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormFieldWidgetCell::widgetStateDidChange();
    const auto state = widgetAs<orvane::view::TextAreaWidget>()->state();
    textArea_->setHasErrors(!state->error.isNone());
    textArea_->updateAppearance();
    // Counts the widget's value rather than the text on screen, which may still differ from it at
    // this point.
    updateLength(graphemeCount(state->value));
    textArea_->setPlaceholder(state->placeholder);
    textArea_->showPlaceholderIfNeeded();
    // Text under the user's cursor is left alone: a state change during editing must not replace
    // what is being typed.
    if (textArea_->typedText() != state->value && !textArea_->isFirstResponder())
        textArea_->setTypedText(state->value);
    const auto& field = MobileTheme::current()->formField;
    lengthLabel_->setFont(field.helperFont);
    lengthLabel_->setTextColor(field.helperTextColor);
    updateLengthLabelVisibility();
    // Applied again because setTypedText may have switched the placeholder on or off, and the text
    // colour depends on that.
    textArea_->updateAppearance();
}

// Shows the count against the limit, for example "12 of 200" in English.
void FormTextAreaCell::updateLength(std::size_t count) {
    veltra::checkOnMainThread();
    lengthLabel_->setText(VKTLocalizedFormat(
        "%i of %i", {static_cast<std::int64_t>(count), static_cast<std::int64_t>(maxLength())}));
}

void FormTextAreaCell::setEnabled(bool enabled) {
    veltra::checkOnMainThread();
    if (textArea_->isDisabled() != !enabled) {
        // Read before the change, because a placeholder's colour is fixed when it is shown.
        // Showing it again after setDisabled gives it the colour of the new state.
        const bool placeholder = textArea_->showsPlaceholder();
        textArea_->setDisabled(!enabled);
        textArea_->updateAppearance();
        if (placeholder) {
            textArea_->showPlaceholder(false);
            textArea_->showPlaceholder(true);
        }
    }
    updateLengthLabelVisibility();
}

void FormTextAreaCell::setReadOnly(bool readOnly) {
    veltra::checkOnMainThread();
    if (textArea_->isReadOnly() != readOnly) {
        textArea_->setReadOnly(readOnly);
        textArea_->updateAppearance();
    }
    updateLengthLabelVisibility();
}

// Puts the counter in the cell while the field is editable and takes it out otherwise. The
// superview checks make repeated calls harmless: the label and its constraints are added once.
void FormTextAreaCell::updateLengthLabelVisibility() {
    veltra::checkOnMainThread();
    const bool editable = !textArea_->isDisabled() && !textArea_->isReadOnly();
    if (editable && !lengthLabel_->superview()) {
        ::addSubview(
            *this, lengthLabel_, {}, {},
            {Constraint::equal(NSLayoutAttribute::top,
                               anchorOf(*textArea_, NSLayoutAttribute::bottom), 4),
             Constraint::equal(NSLayoutAttribute::leading,
                               anchorOf(*helperTextView(), NSLayoutAttribute::trailing), 16),
             Constraint::equal(NSLayoutAttribute::trailing, -16),
             Constraint::lessThanOrEqual(NSLayoutAttribute::bottom, -16)},
            {lengthLabel_->widthAnchor().constraintEqualToMultiplier(widthAnchor(), 0.2)});
    } else if (!editable && lengthLabel_->superview()) {
        lengthLabel_->removeFromSuperview();
    }
    // The counter takes a fifth of the cell's width beside the helper text, so that text may wrap
    // differently and must be measured again.
    helperTextView()->invalidateIntrinsicContentSize();
    for (const auto& subview : helperTextView()->subviews())
        subview->invalidateIntrinsicContentSize();
}

// Does nothing when the cell has no screen or the screen has no scroll handler.
void FormTextAreaCell::sendToScrollHandler() {
    const auto screen = formViewController();
    if (screen && screen->scrollHandler())
        screen->scrollHandler()->send(std::static_pointer_cast<UIView>(shared_from_this()));
}

void FormTextAreaCell::textAreaDidBeginEditing(FormTextArea&) {
    veltra::checkOnMainThread();
    if (auto screen = formViewController())
        screen->cellDidBeginEditing(*this);
    widgetAs<orvane::view::FieldWidget>()->focus();
}

bool FormTextAreaCell::textAreaShouldChangeText(FormTextArea&, const std::string& newText) {
    veltra::checkOnMainThread();
    sendToScrollHandler();
    // A negative limit is raised to 0 before the cast; unsigned, -1 would turn into a huge number
    // and let any text through. With a limit of 5, a result of 5 characters passes and 6 is
    // refused.
    return graphemeCount(newText) <= static_cast<std::size_t>(std::max(maxLength(), 0));
}

void FormTextAreaCell::textAreaDidChange(FormTextArea& area) {
    veltra::checkOnMainThread();
    // typedText leaves out the placeholder, so neither the counter nor the widget takes it for
    // input.
    updateLength(graphemeCount(area.typedText()));
    widgetAs<orvane::view::FieldWidget>()->setValue(area.typedText());
}

void FormTextAreaCell::textAreaDidEndEditing(FormTextArea&) {
    veltra::checkOnMainThread();
    widgetAs<orvane::view::FieldWidget>()->unfocus();
}
