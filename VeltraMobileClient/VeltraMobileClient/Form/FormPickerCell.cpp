/*
 * Turns a tap on a text-field row into a picker on the form's shared board, and turns the widget's
 * state into the text and mark of that row. A tap runs showPicker, which builds a picker from the
 * current state and hands it to presentPickerBoard; the board answers through setPickerFocused and
 * didSelectValue. The chosen value goes to the widget alone, and the row's text is written in
 * widgetStateDidChange. pickerBoard_ is set just while this cell has the board, which is how state
 * changes know whether to update an open picker.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerCell.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickers.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

using orvane::view::WidgetKind;

}  // namespace

std::shared_ptr<FormPickerBoard> presentPickerBoard(
    const std::shared_ptr<FormPicker>& picker, FormCell& cell,
    const std::shared_ptr<FormPickerBoardDelegate>& delegate) {
    auto screen = cell.formViewController();
    if (!screen)
        return nullptr;
    screen->cellDidBeginEditing(cell);
    // The first controller up the chain ends every other field's editing.
    for (auto responder = cell.nextResponder(); responder; responder = responder->nextResponder()) {
        if (auto controller = std::dynamic_pointer_cast<UIViewController>(responder)) {
            controller->view()->endEditing();
            break;
        }
    }
    // The screen keeps the board after the first use, so later cells get the same one and it can
    // move between them without hiding.
    auto board = screen->pickerBoard();
    if (!board) {
        auto parent = screen->parentViewController();
        // The board goes into the view that contains the parent controller's view, or the screen's
        // own view if there is no parent. When that container is missing, the screen's view itself
        // takes the board.
        auto host = parent ? parent->view()->superview() : screen->view()->superview();
        board = FormPickerBoard::make(host ? host : screen->view());
        screen->setPickerBoard(board);
    }
    // Both focus calls happen inside show, before the caller gets the board back.
    board->show(picker, delegate);
    // Comes after show, whose notification has by then told the form how much height the board
    // takes.
    if (const auto& handler = screen->scrollHandler())
        handler->send(std::static_pointer_cast<UIView>(cell.shared_from_this()));
    return board;
}

std::shared_ptr<FormPickerCell> FormPickerCell::make(
    const std::shared_ptr<orvane::view::FieldWidget>& widget) {
    return makeWidgetCell<FormPickerCell>(widget);
}

void FormPickerCell::prepareSubviews() {
    veltra::checkOnMainThread();
    if (!needToPrepareSubviews())
        return;
    FormTextFieldCell::prepareSubviews();
    // The closure is stored in the cell's own text field, so a strong capture would keep the cell
    // alive.
    std::weak_ptr<FormPickerCell> weak =
        std::static_pointer_cast<FormPickerCell>(shared_from_this());
    textField()->customTapAction = [weak] {
        if (auto cell = weak.lock())
            cell->showPicker();
    };
}

// The base class goes first and the text is then replaced by a readable one. A drop-down looks its
// value up among the options: value "7" with an option of key "7" labelled "Blue" shows "Blue",
// and a value without an option shows nothing.
void FormPickerCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormTextFieldCell::widgetStateDidChange();
    const auto current = widget();
    const auto& state = *current->state();
    std::string text;
    const auto* selectable = orvane::view::stateAs<orvane::view::SelectableState>(&state);
    if (selectable) {
        if (selectable->loading) {
            // The options may not have arrived yet, so the label that came with the state stands
            // in for the lookup.
            text = selectable->initialLabel;
        } else {
            for (const auto& option : selectable->options) {
                if (option.key == selectable->value) {
                    text = OrvaneFormatter::shared().formattedDisplayText(
                        option.primaryDisplay, option.primaryDisplayFormat);
                    break;
                }
            }
        }
    } else if (state.kind() == WidgetKind::DateTime || state.kind() == WidgetKind::Time ||
               state.kind() == WidgetKind::Date) {
        const auto* field = orvane::view::stateAs<orvane::view::FieldState>(&state);
        // A value the formatter can't read, or a kind without a formatter, leaves the field empty
        // instead of showing the model text.
        if (const auto formatter = OrvaneFormatter::shared().valueFormatter(state))
            text = formatter->displayTextFromModelText(field->value).value_or("");
    } else if (const auto* field = orvane::view::stateAs<orvane::view::FieldState>(&state)) {
        text = field->value;
    }
    textField()->setText(text);
    auto board = pickerBoard_.lock();
    // New options go into the open wheel in place, which lets it keep the user's current row.
    if (selectable && board)
        if (auto* list = dynamic_cast<FormListPicker*>(board->picker().get()))
            list->update(selectable->options);
    // The icon and the spinner share the right accessory slot, so the icon must be set first for
    // the spinner to replace it.
    updatePickerIcon();
    const bool loading = fieldState() && fieldState()->loading;
    // With the board open, its own cover shows the loading and the field keeps its icon.
    if (loading && !board)
        showSpinner();
    if (board)
        board->setLoading(loading);
}

// Built anew on each state change, because the tint depends on whether the field is disabled at
// that moment.
void FormPickerCell::updatePickerIcon() {
    const auto theme = MobileTheme::current();
    const auto& picker = theme->picker;
    const auto kind = widget()->kind();
    const std::string& name = kind == WidgetKind::Time ? picker.timeIconName
                              : kind == WidgetKind::Date || kind == WidgetKind::DateTime
                                  ? picker.dateIconName
                                  : picker.expandIconName;
    auto icon = UIImageView::make();
    icon->setImage(imageWithVeltraIcon(name, picker.iconSize,
                                       textField()->isDisabled()
                                           ? theme->formField.input.disabledTextColor
                                           : theme->formField.input.textColor));
    textField()->setRightAccessoryView(icon, picker.iconRightPadding);
}

void FormPickerCell::showSpinner() {
    auto spinner = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::medium);
    spinner->setColor(UIColor::grayColor());
    spinner->startAnimating();
    textField()->setRightAccessoryView(spinner, MobileTheme::current()->picker.iconRightPadding);
}

void FormPickerCell::showPicker() {
    veltra::checkOnMainThread();
    const auto state = fieldState();
    // While the options load a tap is ignored, so a picker is never opened on a list still on its
    // way.
    if (!state || state->disabled || state->readOnly || state->loading)
        return;
    auto picker = makePicker();
    if (!picker)
        return;
    auto self = std::static_pointer_cast<FormPickerCell>(shared_from_this());
    // Assigned after show has returned. Showing this cell again first unfocuses it, which resets
    // pickerBoard_, and this line restores it.
    pickerBoard_ = presentPickerBoard(picker, *this, self);
}

std::shared_ptr<FormPicker> FormPickerCell::makePicker() {
    veltra::checkOnMainThread();
    const auto current = this->widget();
    const auto& state = *current->state();
    // Tested before the kind, so that any widget with a selectable state gets a list, whatever its
    // kind.
    if (const auto* selectable = orvane::view::stateAs<orvane::view::SelectableState>(&state))
        return FormListPicker::make(selectable->options, selectable->value,
                                    orvane::LabelFormat::Plain);
    // The static casts below rely on the kind matching the state's concrete type; a new case must
    // keep that pairing.
    switch (state.kind()) {
        case WidgetKind::DateTime: {
            const auto& dateTime = static_cast<const orvane::view::DateTimeState&>(state);
            auto picker =
                std::make_shared<FormDatePicker>(FormDatePicker::dateTime, dateTime.value);
            picker->setYearRange(dateTime.previousYearRange, dateTime.nextYearRange);
            picker->datePicker()->setMinuteInterval(dateTime.pickerInterval);
            picker->setClockFormat(dateTime.clockFormat);
            return picker;
        }
        case WidgetKind::Date: {
            const auto& date = static_cast<const orvane::view::DateState&>(state);
            auto picker = std::make_shared<FormDatePicker>(FormDatePicker::date, date.value);
            picker->setYearRange(date.previousYearRange, date.nextYearRange);
            return picker;
        }
        case WidgetKind::Time: {
            const auto& time = static_cast<const orvane::view::TimeState&>(state);
            auto picker = std::make_shared<FormDatePicker>(FormDatePicker::time, time.value);
            picker->datePicker()->setMinuteInterval(time.pickerInterval);
            picker->setClockFormat(time.clockFormat);
            return picker;
        }
        default:
            VKTLogWarning(std::string(kind()), [&] {
                return "Unsupported widget type " +
                       std::string(orvane::view::widgetClassName(current->kind())) +
                       " for a form picker cell.";
            });
            // showPicker takes null as a reason to leave the board untouched.
            return nullptr;
    }
}

// The empty text arrives here too, from Clear or from a picker without a choice.
void FormPickerCell::didSelectValue(const std::string& value) {
    veltra::checkOnMainThread();
    widgetAs<orvane::view::FieldWidget>()->setValue(value);
}

void FormPickerCell::setPickerFocused(bool focused) {
    veltra::checkOnMainThread();
    textField()->setFocused(focused);
    if (focused)
        return;
    // The board's cover is about to go, so a load still running is shown in the field again.
    if (fieldState() && fieldState()->loading)
        showSpinner();
    // The board may be moving on to another cell, which must not inherit this one's cover.
    if (auto board = pickerBoard_.lock())
        board->setLoading(false);
    // From here on this cell's state changes can't reach a board that serves another cell.
    pickerBoard_.reset();
}
