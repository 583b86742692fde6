/*
 * Every copy goes the same way: the concrete state is cloned, the clone is seen through one
 * interface, and the members present in the change are written over it. The state passed in is
 * never written to, so holders of the old state keep an unchanged snapshot.
 */
#include "Orvane/ViewModels/StateCopies.h"

#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::view {

namespace {

// Presence decides, not content: a given false or empty text replaces the old value. For
// selectedOption and details T is itself an optional, so an outer value holding nullopt clears the
// member, while an outer nullopt keeps it.
template <class T>
void assign(T& target, const std::optional<T>& given) {
    if (given)
        target = *given;
}

// The raw pointer looks into the object the shared pointer owns, so it may be used only while that
// copy is held. Moving the shared pointer into the pair does not move the object.
template <class I>
std::pair<std::shared_ptr<WidgetState>, I*> cloneAs(const WidgetState& state) {
    std::shared_ptr<WidgetState> copy = state.clone();
    auto* seen = stateAs<I>(copy.get());
    if (!seen)
        throw NotImplementedError("An operation is not implemented.");
    return {std::move(copy), seen};
}

void apply(FieldState& field, const FieldChange& change) {
    assign(field.name, change.name);
    assign(field.label, change.label);
    assign(field.showLabel, change.showLabel);
    assign(field.loading, change.loading);
    assign(field.value, change.value);
    assign(field.placeholder, change.placeholder);
    assign(field.helperText, change.helperText);
    assign(field.visible, change.visible);
    assign(field.disabled, change.disabled);
    assign(field.readOnly, change.readOnly);
    assign(field.required, change.required);
    assign(field.error, change.error);
    assign(field.clickable, change.clickable);
}

}  // namespace

WidgetStatePtr copyField(const WidgetState& state, const FieldChange& change) {
    auto [copy, field] = cloneAs<FieldState>(state);
    apply(*field, change);
    return copy;
}

WidgetStatePtr copySelectable(const WidgetState& state, const SelectableChange& change) {
    auto [copy, selectable] = cloneAs<SelectableState>(state);
    apply(*selectable, change.field);
    assign(selectable->initialLabel, change.initialLabel);
    assign(selectable->options, change.options);
    assign(selectable->selectedOption, change.selectedOption);
    assign(selectable->moreOptionsAvailable, change.moreOptionsAvailable);
    return copy;
}

WidgetStatePtr copyOperator(const WidgetState& state, const OperatorChange& change) {
    auto [copy, operatorField] = cloneAs<OperatorFieldState>(state);
    // The operator interface is not passed to apply directly; the field members are reached by a
    // cast from the copy itself, which throws std::bad_cast for a record that is no FieldState.
    apply(dynamic_cast<FieldState&>(*copy), change.field);
    assign(operatorField->details, change.details);
    return copy;
}

WidgetStatePtr copyRecordList(const WidgetState& state, const RecordListChange& change) {
    auto [copy, recordList] = cloneAs<RecordListState>(state);
    apply(*recordList, change.field);
    assign(recordList->renderMode, change.renderMode);
    assign(recordList->shownItemsCount, change.shownItemsCount);
    assign(recordList->selectedRecords, change.selectedRecords);
    return copy;
}

WidgetStatePtr copyContainer(const WidgetState& state, const ContainerChange& change) {
    auto [copy, container] = cloneAs<ContainerWidgetState>(state);
    assign(container->children, change.children);
    assign(container->fieldErrors, change.fieldErrors);
    return copy;
}

// A state without a name matches nothing, whatever name is asked for.
bool namedWith(const WidgetState& state, std::string_view name) {
    const auto* named = stateAs<NamedWidgetState>(&state);
    return named && equalsIgnoringASCIICase(named->name, name);
}

}  // namespace orvane::view
