/*
 * Carries one value both ways between a text field and its widget. A new widget state comes in
 * through widgetStateDidChange and is formatted for display; an edit goes out through
 * editingChanged, where the field's value() turns the text back into model form. The editing
 * target and the focus callback are attached in prepareSubviews, so edits reach the widget only
 * after that has run.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/TextFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

std::shared_ptr<FormTextFieldCell> FormTextFieldCell::make(
    const std::shared_ptr<orvane::view::FieldWidget>& widget) {
    return makeWidgetCell<FormTextFieldCell>(widget);
}

FormTextFieldCell::FormTextFieldCell(const std::shared_ptr<orvane::view::FieldWidget>& widget)
    : FormFieldWidgetCell(widget), textField_(FormTextField::make(widget)) {}

void FormTextFieldCell::prepareSubviews() {
    veltra::checkOnMainThread();
    if (!needToPrepareSubviews())
        return;
    FormFieldWidgetCell::prepareSubviews();
    // The cell owns the text field, so a strong pointer in the field's callback would keep both
    // alive for good.
    std::weak_ptr<FormTextFieldCell> weak =
        std::static_pointer_cast<FormTextFieldCell>(shared_from_this());
    textField_->willGetFocus = [weak] {
        auto cell = weak.lock();
        auto screen = cell ? cell->formViewController() : nullptr;
        if (screen)
            screen->cellDidBeginEditing(*cell);
    };
    // A control calls an action only while its target lives: the cell, here.
    textField_->addTarget(weak, "editingChanged", UIControlEvent::editingChanged,
                          [cell = this](UIControl&) { cell->editingChanged(); });
    layOutFieldFrame(textField_, {.inputHeight = 44});
    textField_->setHeightFixed(true);
}

void FormTextFieldCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormFieldWidgetCell::widgetStateDidChange();
    textField_->updateAppearance();
    if (!followsStateValue())
        return;
    const auto state = fieldState();
    // This compares the model value with the displayed text. They can differ for a formatted
    // number that has not changed, and the text is then simply written again.
    if (!state || state->value == textField_->text())
        return;
    // What the user types is never overwritten by a state that arrives meanwhile.
    if (textField_->isFirstResponder())
        return;
    std::string shown = state->value;
    if (const auto& formatter = textField_->inputFormatter())
        shown = formatter->displayTextFromModelText(state->value).value_or(state->value);
    textField_->setText(std::move(shown));
}

void FormTextFieldCell::editingChanged() {
    veltra::checkOnMainThread();
    auto self = std::static_pointer_cast<FormTextFieldCell>(shared_from_this());
    // The block holds the cell until it runs and reads the text at that moment, not at the time of
    // the event.
    DispatchQueue::main()->async([self] {
        self->widgetAs<orvane::view::FieldWidget>()->setValue(self->textField_->value());
    });
}
