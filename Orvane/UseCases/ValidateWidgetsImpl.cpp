/*
 * Decides for each given widget whether a required value is absent, stores the outcome in its view
 * model and returns it. shouldBeValidated filters out fields that need no check, and holdsValue
 * then judges the value by widget kind. A multi-record list calls invoke again on the fields of
 * its selected rows, so one pass also sets the errors inside the rows.
 */
#include "Orvane/UseCases/ValidateWidgetsImpl.h"

#include "Orvane/CaseAPI/Blank.h"
#include "Orvane/ViewModels/WidgetInternalState.h"
#include "Orvane/ViewModels/WidgetViewModel.h"
#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/RecordListStates.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane {

std::vector<ValidateWidgets::ValidationResult> ValidateWidgetsImpl::invoke(
    const std::vector<WidgetPtr>& fieldWidgets) const {
    std::vector<ValidationResult> results;
    results.reserve(fieldWidgets.size());
    for (const WidgetPtr& widget : fieldWidgets) {
        view::WidgetStatePtr state = widget->state();
        // Null for a widget that is not a field; such a widget passes, yet still receives the
        // cleared error.
        const auto* field = view::stateAs<view::FieldState>(state.get());
        view::FieldStateError error = view::FieldStateError::none();
        // The order matters: holdsValue runs only for fields that need a check, so the rows of a
        // hidden, disabled or read-only list are not visited.
        if (field && shouldBeValidated(*widget, *field) && !holdsValue(*widget, *field))
            error = view::FieldStateError::required();
        // A field that passes loses an earlier error.
        widget->viewModel()->onIntent(std::make_shared<view::widget::field::SetError>(error));
        // One result per input in input order, including widgets that were not checked. The error
        // is moved only here, after the intent took its copy.
        results.push_back({widget, std::move(error)});
    }
    return results;
}

bool ValidateWidgetsImpl::shouldBeValidated(const view::Widget& widget,
                                            const view::FieldState& state) {
    bool mandatory = state.required;
    // A list with rows is checked for the sake of its rows.
    if (widget.kind() == view::WidgetKind::MultiRecordList)
        mandatory =
            mandatory || !static_cast<const view::RecordListState&>(state).selectedRecords.empty();
    return mandatory && state.visible && !state.disabled && !state.readOnly;
}

bool ValidateWidgetsImpl::holdsValue(const view::Widget& widget,
                                     const view::FieldState& state) const {
    using RenderMode = view::RecordListState::RenderMode;
    switch (widget.kind()) {
        // Ready needs a value, Error has its own test below, and the remaining statuses pass.
        case view::WidgetKind::Attachment: {
            const auto& attachment = static_cast<const view::AttachmentState&>(state);
            if (std::holds_alternative<view::AttachmentState::Ready>(attachment.status))
                return !attachment.value.empty();
            if (std::holds_alternative<view::AttachmentState::Error>(attachment.status)) {
                // Filled when the file is on the server: an upload's id, or a value that is no
                // local file.
                const auto& sub = std::as_const(*widget.viewModel()).internalState().attachment;
                // A value "A1" with no file path passes. The same value with a file path set
                // passes only if an upload left a file id.
                return (sub && !sub->fileId.empty()) ||
                       (!attachment.value.empty() && attachment.filePath.empty());
            }
            return true;
        }
        // An unticked box may hold "false", which is not blank, so the default test would accept
        // it.
        case view::WidgetKind::Checkbox:
            return state.value == "true";
        case view::WidgetKind::MultiRecordList: {
            const auto& list = static_cast<const view::RecordListState&>(state);
            if (list.renderMode == RenderMode::READ_ONLY)
                return true;
            if (list.selectedRecords.empty())
                return false;
            // Gathers the fields under the selected rows only; rows that are not selected stay
            // untouched.
            std::vector<WidgetPtr> rowFields;
            for (const view::IdRef& id : list.selectedRecords)
                for (WidgetPtr& inside : view::flatten(widget.viewModel()->child(id)))
                    if (view::stateAs<view::FieldState>(inside->state().get()))
                        rowFields.push_back(std::move(inside));
            bool valid = true;
            // The recursive call has set the error of every row field before the loop reads the
            // results. A single failing field makes the list itself fail too.
            for (const ValidationResult& result : invoke(rowFields))
                valid = valid && result.error.isNone();
            return valid;
        }
        // The parts must also add up to the stored value: "+1" and "5550100" pass with "+15550100"
        // but fail with "5550100". With the code hidden and empty, the value has to equal the
        // domestic number.
        case view::WidgetKind::Phone: {
            const auto& phone = static_cast<const view::PhoneState&>(state);
            return (!isBlank(phone.countryCode) || !phone.showCountryCode) &&
                   !isBlank(phone.domesticNumber) &&
                   phone.countryCode + phone.domesticNumber == phone.value;
        }
        // Only the presence of a selection counts here; unlike the multi-record list, the rows are
        // not examined.
        case view::WidgetKind::SimpleTableSelect: {
            const auto& table = static_cast<const view::RecordListState&>(state);
            return table.renderMode == RenderMode::READ_ONLY || !table.selectedRecords.empty();
        }
        default:
            return !isBlank(state.value);
    }
}

}  // namespace orvane
