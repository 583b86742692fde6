#pragma once
// What a widget view model keeps beside the displayed state and never shows: optional sub-states
// per kind (a field's focus and edits, a list's filter and page, a selectable's options, a record
// list's columns...), the case and class the widget belongs to, and the data page that feeds it.
// The tree builder makes it; delegates change some sub-state fields in place, on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Metadata/AnnotatedString.h"
#include "Orvane/Metadata/ViewElement.h"
#include "Orvane/Model/BoxedOptional.h"
#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/Widgets/Model/SelectableStates.h"
#include "Orvane/Widgets/Tree/DataSources.h"

namespace orvane::view {

class Intent;
using IntentPtr = std::shared_ptr<const Intent>;

// The text form of an intent, for sub-state text forms.
std::string intentText(const IntentPtr& intent);

struct AttachmentSubState {
    std::string category = {};
    // The server's id of a file uploaded from this widget; empty otherwise.
    std::string fileId = {};
    // The attachment the widget shows; empty when none.
    std::string attachmentId = {};

    bool operator==(const AttachmentSubState&) const = default;
    static constexpr auto describe() {
        using rec::field;
        return rec::record<AttachmentSubState>(
            "", "Attachment", field("category", &AttachmentSubState::category),
            field("fileId", &AttachmentSubState::fileId),
            field("attachmentId", &AttachmentSubState::attachmentId));
    }
};

struct FieldSubState {
    // The value the field was built with; a submit sends fields whose value differs from it.
    std::string initialValue = {};
    bool focused = false;
    // The value when the field took focus; absent outside focus.
    std::optional<std::string> preFocusValue = {};
    // The user changed the value while editing.
    bool dirty = false;
    // What a tap on the field opens (an application intent), if anything.
    IntentPtr clickIntent = {};

    friend bool operator==(const FieldSubState& a, const FieldSubState& b);
    std::int32_t hashCode() const;
    // "Field(initialValue=..., focused=..., preFocusValue=..., dirty=..., clickIntent=...)"
    std::string toString() const;
};

struct FilterableSubState {
    std::string filter = {};
    std::optional<std::int32_t> page;

    bool operator==(const FilterableSubState&) const = default;
    static constexpr auto describe() {
        using rec::field;
        return rec::record<FilterableSubState>("", "Filterable",
                                               field("filter", &FilterableSubState::filter),
                                               field("page", &FilterableSubState::page));
    }
};

struct MultiRecordListSubState {
    std::string initialValue = {};
    std::optional<views::AnnotatedString> allowRowDelete = {};
    std::optional<views::AnnotatedString> allowRowEdit = {};

    bool operator==(const MultiRecordListSubState&) const = default;
    // "MultiRecordList(initialValue=..., allowRowDelete=..., allowRowEdit=...)"
    std::string toString() const;
};

struct OperatorSubState {
    std::string operatorId = {};

    bool operator==(const OperatorSubState&) const = default;
    static constexpr auto describe() {
        return rec::record<OperatorSubState>(
            "", "Operator", rec::field("operatorId", &OperatorSubState::operatorId));
    }
};

struct RecordListSubState {
    std::vector<views::ElementRef> columns = {};
    // The response the list was built from.
    Ref<ZTCaseResponse> response = {};
    std::string referenceList = {};
    std::string contextClass = {};

    bool operator==(const RecordListSubState&) const = default;
    // The columns by field name: "RecordList(columns=[a, b], referenceList=..., contextClass=...)".
    std::string toString() const;
};

struct SelectableSubState {
    enum class DatasourceType { MISSING, LOCAL, REMOTE };

    std::optional<widgets::DataSourceKeys> dataSourceKeys = {};
    // The rows of a remote source the response already holds; used once.
    std::optional<std::vector<PageRef>> initialContent = {};
    std::vector<SelectableOption> allOptions = {};
    DatasourceType datasourceType = DatasourceType::MISSING;

    bool operator==(const SelectableSubState&) const = default;
    // Rows and options by count: "Selectable(..., initialContent=2 rows, allOptions=0, ...)".
    std::string toString() const;
};
std::string_view toString(SelectableSubState::DatasourceType type);

struct SemanticLinkSubState {
    std::string previewKey = {};
    std::string textReference = {};
    std::optional<std::string> referenceType = {};

    bool operator==(const SemanticLinkSubState&) const = default;
    static constexpr auto describe() {
        using rec::field;
        return rec::record<SemanticLinkSubState>(
            "", "SemanticLink", field("previewKey", &SemanticLinkSubState::previewKey),
            field("textReference", &SemanticLinkSubState::textReference),
            field("referenceType", &SemanticLinkSubState::referenceType));
    }
};

struct SimpleTableSelectSubState {
    std::vector<PageRef> caseContentPageList = {};
    std::vector<std::string> recordKeys = {};
    std::vector<std::int32_t> initialSelectedIndexes;
    // Per record key, its value in every record, by position.
    OrderedMap<std::string, std::vector<std::string>> allRecordIds = {};
    // Per entry of caseContentPageList, the first load's position of its record, or -1: the server
    // list's positions count the entries that name no loaded record too.
    std::vector<std::int32_t> initialSelectionMatches = {};

    bool operator==(const SimpleTableSelectSubState&) const = default;
    // The pages by count: "SimpleTableSelect(caseContentPageList=2 rows, ...)".
    std::string toString() const;
};

struct TodoSubState {
    // Action id -> the widget-host intent that opens it (the case's own assignments).
    OrderedMap<std::string, IntentPtr> assignmentIntents = {};
    // Action id -> the application intent that opens it (child cases).
    OrderedMap<std::string, IntentPtr> childCaseIntents = {};

    friend bool operator==(const TodoSubState& a, const TodoSubState& b);
    std::string toString() const;
};

struct WidgetInternalState {
    // Each widget holds one or two parts: the others take a pointer's size.
    BoxedOptional<AttachmentSubState> attachment;
    BoxedOptional<FieldSubState> field;
    BoxedOptional<FilterableSubState> filterable;
    BoxedOptional<MultiRecordListSubState> multiRecordList;
    BoxedOptional<OperatorSubState> operatorInfo;
    BoxedOptional<RecordListSubState> recordList;
    BoxedOptional<SelectableSubState> selectable;
    BoxedOptional<SemanticLinkSubState> semanticLink;
    BoxedOptional<SimpleTableSelectSubState> simpleTableSelect;
    BoxedOptional<TodoSubState> todo;
    std::optional<std::string> caseId;
    std::optional<std::string> classId;
    BoxedOptional<widgets::DataSourceDefinition> dataSourceDefinition;

    bool operator==(const WidgetInternalState&) const = default;

    // The sub-state a delegate's kind always has; IllegalArgumentException "Required value was
    // null." without it.
    AttachmentSubState& requireAttachment();
    FieldSubState& requireField();
    FilterableSubState& requireFilterable();
    MultiRecordListSubState& requireMultiRecordList();
    OperatorSubState& requireOperator();
    RecordListSubState& requireRecordList();
    const RecordListSubState& requireRecordList() const;
    SelectableSubState& requireSelectable();
    SemanticLinkSubState& requireSemanticLink();
    SimpleTableSelectSubState& requireSimpleTableSelect();
    TodoSubState& requireTodo();

    // Each present member as (name, text), in declaration order.
    std::vector<std::pair<std::string, std::string>> members() const;
    // "State(field=..., classId=...)" with the present members.
    std::string toString() const;
};

}  // namespace orvane::view
