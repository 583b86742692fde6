#pragma once
// Copies of a widget state seen through one of its interfaces: each replaces the members the
// interface declares that are given and keeps every other field of the concrete record, whose
// kind the copy keeps. A state of a kind the interface does not cover fails with
// NotImplementedError. Call with designated members: copyField(state, {.value = "42"}).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/Widgets/Model/WidgetStates.h"

namespace orvane::view {

// The thirteen common field members a copy may replace (never additionalInformation).
struct FieldChange {
    std::optional<std::string> name = std::nullopt;
    std::optional<std::string> label = std::nullopt;
    std::optional<bool> showLabel = std::nullopt;
    std::optional<bool> loading = std::nullopt;
    std::optional<std::string> value = std::nullopt;
    std::optional<std::string> placeholder = std::nullopt;
    std::optional<std::string> helperText = std::nullopt;
    std::optional<bool> visible = std::nullopt;
    std::optional<bool> disabled = std::nullopt;
    std::optional<bool> readOnly = std::nullopt;
    std::optional<bool> required = std::nullopt;
    std::optional<FieldStateError> error = std::nullopt;
    std::optional<bool> clickable = std::nullopt;
};

struct SelectableChange {
    FieldChange field = {};
    std::optional<std::string> initialLabel = std::nullopt;
    std::optional<std::vector<SelectableOption>> options = std::nullopt;
    // A present value replaces the selected option, also with none.
    std::optional<std::optional<SelectableOption>> selectedOption = std::nullopt;
    std::optional<bool> moreOptionsAvailable = std::nullopt;
};

struct OperatorChange {
    FieldChange field = {};
    std::optional<std::optional<OperatorDetails>> details = std::nullopt;
};

struct RecordListChange {
    FieldChange field = {};
    std::optional<RecordListState::RenderMode> renderMode = std::nullopt;
    std::optional<std::int32_t> shownItemsCount = std::nullopt;
    std::optional<std::vector<IdRef>> selectedRecords = std::nullopt;
};

struct ContainerChange {
    std::optional<std::vector<IdRef>> children = std::nullopt;
    std::optional<FieldErrors> fieldErrors = std::nullopt;
};

WidgetStatePtr copyField(const WidgetState& state, const FieldChange& change);
WidgetStatePtr copySelectable(const WidgetState& state, const SelectableChange& change);
WidgetStatePtr copyOperator(const WidgetState& state, const OperatorChange& change);
WidgetStatePtr copyRecordList(const WidgetState& state, const RecordListChange& change);
WidgetStatePtr copyContainer(const WidgetState& state, const ContainerChange& change);

// True when the state has a name equal to `name` ignoring ASCII letter case.
bool namedWith(const WidgetState& state, std::string_view name);

}  // namespace orvane::view
