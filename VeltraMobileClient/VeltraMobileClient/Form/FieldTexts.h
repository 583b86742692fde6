#pragma once
// The texts native screens make of field states: whether a field shows an error and its message,
// and a field's value for display (the selected option's label for option fields, else the value
// formatted for its kind, else the raw value). Main thread only.

#include <optional>
#include <string>

namespace orvane::view {
class FieldStateError;
struct FieldState;
struct SelectableState;
class WidgetState;
}  // namespace orvane::view

// How a value is shown: in a form or read-only row, in a list row, or as the number inside a
// text field; only currencies differ.
enum class ValuePresentationStyle { display = 0, listDisplay = 1, plainNumber = 2 };

namespace field_texts {

bool hasError(const orvane::view::FieldState& state);
// The localised message of an error kind, the server's own text for a remote validation;
// nothing for no error.
std::optional<std::string> displayMessage(const orvane::view::FieldStateError& error);
// `state` is a field's (a field state, possibly selectable); never nothing.
std::string displayText(const orvane::view::WidgetState& state,
                        ValuePresentationStyle style = ValuePresentationStyle::display);
// The label of the option whose key is the value ("——" for an empty one), else the raw value.
std::string selectedOptionDisplayText(
    const orvane::view::SelectableState& state,
    ValuePresentationStyle style = ValuePresentationStyle::display);

}  // namespace field_texts
