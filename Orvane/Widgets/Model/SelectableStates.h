#pragma once
// The state records of the fields whose value is chosen from options: auto-complete, drop-down,
// radio buttons and user reference. The value holds the chosen option's key.

#include <optional>
#include <string>
#include <vector>

#include "Orvane/Engine/Contract/ViewStateTypes.h"
#include "Orvane/Widgets/Model/FieldStates.h"

namespace orvane::view {

// One choice: the key stored as the value, and one or two display texts with their formats.
struct SelectableOption {
    std::string key = {};
    std::string primaryDisplay = {};
    std::optional<std::string> secondaryDisplay = {};
    LabelFormat primaryDisplayFormat = LabelFormat::Plain;
    LabelFormat secondaryDisplayFormat = LabelFormat::Plain;

    bool operator==(const SelectableOption&) const = default;
    static constexpr auto describe() {
        using rec::field;
        return rec::record<SelectableOption>(
            "", "Option", field("key", &SelectableOption::key),
            field("primaryDisplay", &SelectableOption::primaryDisplay),
            field("secondaryDisplay", &SelectableOption::secondaryDisplay),
            field("primaryDisplayFormat", &SelectableOption::primaryDisplayFormat),
            field("secondaryDisplayFormat", &SelectableOption::secondaryDisplayFormat));
    }
};

struct SelectableState : FieldState {
    using Option = SelectableOption;

    // The current value's display text before the options are loaded.
    std::string initialLabel;
    std::vector<Option> options;
    // The offered option whose key is the value.
    std::optional<Option> selectedOption;
    bool moreOptionsAvailable = false;
};

// The fourteen field members, then the four selectable ones.
constexpr auto selectableStateFields() {
    using rec::field;
    return std::tuple_cat(
        fieldStateFields(),
        std::make_tuple(field("initialLabel", &SelectableState::initialLabel),
                        field("options", &SelectableState::options),
                        field("selectedOption", &SelectableState::selectedOption),
                        field("moreOptionsAvailable", &SelectableState::moreOptionsAvailable)));
}

#define ORVANE_SELECTABLE_STATE(Name, Kind)                                    \
    struct Name final : StateRecord<Name, WidgetKind::Kind, SelectableState> { \
        static constexpr auto describe() {                                     \
            return rec::recordOf<Name>(#Name, selectableStateFields());        \
        }                                                                      \
    }

// Searchable: its options are paged and filtered.
ORVANE_SELECTABLE_STATE(AutoCompleteState, AutoComplete);
ORVANE_SELECTABLE_STATE(DropDownState, DropDown);
ORVANE_SELECTABLE_STATE(RadioButtonsState, RadioButtons);

#undef ORVANE_SELECTABLE_STATE

// The value is the referenced user's identifier.
struct UserReferenceState final : StateRecord<UserReferenceState, WidgetKind::UserReference,
                                              SelectableState, OperatorFieldState> {
    enum class RenderMode { SEARCH_BOX, DROPDOWN };
    RenderMode renderMode = RenderMode::DROPDOWN;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<UserReferenceState>(
            "UserReferenceState",
            std::tuple_cat(selectableStateFields(),
                           std::make_tuple(field("details", &UserReferenceState::details),
                                           field("renderMode", &UserReferenceState::renderMode))));
    }
};
std::string_view toString(UserReferenceState::RenderMode mode);

}  // namespace orvane::view
