/*
 * Copies the state of live field widgets into plain FormField values that can be used away from
 * the widgets. Each field joins two sources: the visible state, and the view model's internal
 * state, which holds initial values and server-side ids. A record list converts the fields of its
 * rows through the same function, so the result can be nested. Widgets belong to the main
 * executor, so readFormFields selects and converts there and hands back only the copies.
 */
#include "Orvane/Application/Wiring/FormFieldConversions.h"

#include <algorithm>

#include "Orvane/Engine/Lifecycle.h"
#include "Orvane/WidgetModel/WidgetQueries.h"

namespace orvane {

namespace {

using view::WidgetInternalState;

// Turns the selected ids into positions in allRecords, in the order of selection. With records a,
// b, c and the selection c, a the result is 2, 0.
FormField::TableSelect tableSelect(const view::SimpleTableSelectState& state,
                                   const WidgetInternalState& internal) {
    FormField::TableSelect table;
    table.multiselect = state.multiselect;
    table.loading = state.loading;
    for (const view::IdRef& id : state.selectedRecords) {
        auto found = std::find(state.allRecords.begin(), state.allRecords.end(), id);
        // A selected id that is no longer among the records is left out, so selected can be
        // shorter than the selection.
        if (found != state.allRecords.end())
            table.selected.push_back(static_cast<std::int32_t>(found - state.allRecords.begin()));
    }
    // Present only when the view model tracks this table; otherwise these parts keep their
    // defaults.
    if (internal.simpleTableSelect) {
        const view::SimpleTableSelectSubState& sub = *internal.simpleTableSelect;
        table.initialSelectedIndexes = sub.initialSelectedIndexes;
        table.initialSelectionMatches = sub.initialSelectionMatches;
        table.recordKeys = sub.recordKeys;
        for (const auto& [key, values] : sub.allRecordIds)
            table.allRecordIds[key] = values;
    }
    return table;
}

// The widget must be a RecordListWidget, as the cast below is unchecked; toFormField ensures this
// by calling it for the MultiRecordList kind alone.
std::shared_ptr<const FormField::RecordList> recordList(const view::Widget& widget,
                                                        const view::MultiRecordListState& state,
                                                        const WidgetInternalState& internal) {
    auto list = std::make_shared<FormField::RecordList>();
    list->initialValue = internal.multiRecordList ? internal.multiRecordList->initialValue : "";
    list->value = state.value;
    const auto& rows = static_cast<const view::RecordListWidget&>(widget).selectedRecords();
    for (const WidgetPtr& row : rows) {
        FormField::RecordList::Row converted;
        converted.id = row->id().toString();
        // Containers are flattened; a nested list is listed, not entered.
        for (const WidgetPtr& inside : view::flatten(row)) {
            // Only widgets that are fields are converted; layout and text are skipped. A field
            // that is itself a record list comes back to recordList and brings its own rows.
            if (dynamic_cast<const view::FieldWidget*>(inside.get()))
                converted.fields.push_back(toFormField(*inside));
        }
        list->rows.push_back(std::move(converted));
    }
    return list;
}

}  // namespace

// Must run on the main executor, since it reads the widget and its view model directly.
FormField toFormField(const view::Widget& widget) {
    // Holding the state keeps one snapshot for the whole conversion, so the raw pointers taken
    // from it stay valid.
    view::WidgetStatePtr state = widget.state();
    const WidgetInternalState& internal = std::as_const(*widget.viewModel()).internalState();
    FormField field;
    // A widget whose state is no FieldState keeps the default name and flags.
    if (const auto* common = view::stateAs<view::FieldState>(state.get())) {
        field.name = common->name;
        field.readOnly = common->readOnly;
        field.visible = common->visible;
    }
    if (internal.field)
        field.initialValue = internal.field->initialValue;
    // The kind decides the concrete state type, and the static casts rely on that match; a new
    // case must pair the two correctly.
    switch (state->kind()) {
        case view::WidgetKind::Location: {
            const auto& location = static_cast<const view::LocationState&>(*state);
            field.kind = FormField::Location{location.addressFieldName, location.latLonFieldName,
                                             location.value, location.coordinates};
            break;
        }
        case view::WidgetKind::SimpleTableSelect:
            field.kind =
                tableSelect(static_cast<const view::SimpleTableSelectState&>(*state), internal);
            break;
        case view::WidgetKind::Attachment: {
            const auto& attachment = static_cast<const view::AttachmentState&>(*state);
            FormField::Attachment converted;
            converted.value = attachment.value;
            // Without internal data the value is still copied, and the file and attachment ids
            // stay unset.
            if (internal.attachment) {
                converted.fileId = internal.attachment->fileId;
                converted.category = internal.attachment->category;
                converted.attachmentId = internal.attachment->attachmentId;
            }
            field.kind = converted;
            break;
        }
        case view::WidgetKind::SemanticLink:
            field.kind = FormField::SemanticLink{};
            break;
        case view::WidgetKind::MultiRecordList:
            field.kind = recordList(widget, static_cast<const view::MultiRecordListState&>(*state),
                                    internal);
            break;
        // Every other kind becomes text. The second value marks rich text, so a RichText field
        // holding "x" gives "x" and true. A state without a field part gives empty text.
        default: {
            const auto* common = view::stateAs<view::FieldState>(state.get());
            field.kind = FormField::Text{common ? common->value : std::string(),
                                         state->kind() == view::WidgetKind::RichText};
        }
    }
    return field;
}

// Keeps order and length: field i of the result belongs to widget i. No pointer may be null.
std::vector<FormField> toFormFields(const std::vector<WidgetPtr>& fields) {
    std::vector<FormField> converted;
    converted.reserve(fields.size());
    for (const WidgetPtr& field : fields)
        converted.push_back(toFormField(*field));
    return converted;
}

// The root is taken by value, which keeps the tree alive across the changes of executor.
Task<std::vector<FormField>> readFormFields(WidgetPtr root,
                                            std::function<std::vector<WidgetPtr>()> select) {
    ExecutorPtr main = root->viewModel()->dispatchers()->main();
    // Must be read before the switch to main, or the way back would be lost.
    ExecutorPtr caller = (co_await currentContext()).executor;
    co_await on(main);
    // The selection also runs on main, so it sees the same tree that is converted right after it.
    std::vector<FormField> read = toFormFields(select());
    // A caller without an executor has nowhere to return to and continues on main.
    if (caller)
        co_await on(caller);
    co_return read;
}

}  // namespace orvane
