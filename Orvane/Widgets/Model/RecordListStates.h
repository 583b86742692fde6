#pragma once
// The state records of the fields whose rows are widget trees: the multi-record list (an editable
// list of the case's pages) and the simple table select (rows of a data page to pick from). The
// value is the selected rows' ids joined with ", ".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Widgets/Model/WidgetState.h"

namespace orvane::view {

struct RecordListState : FieldState {
    enum class RenderMode { READ_ONLY, EDITABLE };

    RenderMode renderMode = RenderMode::EDITABLE;
    // Rows a form shows inline before the full list.
    std::int32_t shownItemsCount = 3;
    // The row widgets that make up the value, in order.
    std::vector<IdRef> selectedRecords;
};
std::string_view toString(RecordListState::RenderMode mode);

constexpr auto recordListStateFields() {
    using rec::field;
    return std::tuple_cat(
        fieldStateFields(),
        std::make_tuple(field("renderMode", &RecordListState::renderMode),
                        field("shownItemsCount", &RecordListState::shownItemsCount),
                        field("selectedRecords", &RecordListState::selectedRecords)));
}

// The ids joined with ", ": the value of a record list.
std::string stringify(const std::vector<IdRef>& ids);

struct MultiRecordListState final
    : StateRecord<MultiRecordListState, WidgetKind::MultiRecordList, RecordListState> {
    // Absent for lists fed by a data page or without such an expression.
    std::optional<bool> allowTableEdit;
    bool allowAdd = true;
    bool allowEdit = true;
    bool allowDelete = true;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<MultiRecordListState>(
            "MultiRecordListState",
            std::tuple_cat(
                recordListStateFields(),
                std::make_tuple(field("allowTableEdit", &MultiRecordListState::allowTableEdit),
                                field("allowAdd", &MultiRecordListState::allowAdd),
                                field("allowEdit", &MultiRecordListState::allowEdit),
                                field("allowDelete", &MultiRecordListState::allowDelete))));
    }
};

struct SimpleTableSelectState final
    : StateRecord<SimpleTableSelectState, WidgetKind::SimpleTableSelect, RecordListState> {
    bool multiselect = true;
    // Every candidate row, in row order; empty until loaded.
    std::vector<IdRef> allRecords;
    // The filter fields shown above the table.
    std::vector<IdRef> promotedFilters;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<SimpleTableSelectState>(
            "SimpleTableSelectState",
            std::tuple_cat(
                recordListStateFields(),
                std::make_tuple(
                    field("multiselect", &SimpleTableSelectState::multiselect),
                    field("allRecords", &SimpleTableSelectState::allRecords),
                    field("promotedFilters", &SimpleTableSelectState::promotedFilters))));
    }
};

}  // namespace orvane::view
