#pragma once
// The PATCH body of a submitted form: plain field values in a nested content page, record-list
// and multi-select edits as page instructions, attachment fields as attachment entries. Values
// are stored as the user typed them; the body's JSON encoding is their only escaping.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/CaseAPI/ZTAssignmentPatchRequest.h"

namespace orvane {

// A list edit in a submit body; `listIndex` counts from 0, bracketed positions in `target` too.
struct PageInstruction {
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Insert;
    std::int32_t listIndex = 0;
    std::string target;
    PageRef content;  // null for a delete

    // {"instruction", "target" with every [n] written (n+1), "listIndex" + 1, "content" when
    // present with its scalars as text and its lists left out}. A position too large for 32 bits
    // is a NumberFormatException.
    PageRef createInstruction() const;
};

// The kinds of field widget the builder reads, with what it reads of their view models.
namespace formfield {

struct Text {
    std::string value;
    bool richText = false;
};
struct Location {
    std::string addressFieldName;
    std::string latLonFieldName;
    std::string value;  // the address
    std::string coordinates;
};
struct TableSelect {
    bool multiselect = false;
    bool loading = false;
    // Positions in the table's records of the selected ones, in selection order.
    std::vector<std::int32_t> selected;
    std::vector<std::int32_t> initialSelectedIndexes;
    std::vector<std::string> recordKeys;
    // Per record key, the key's value of every record, by position.
    std::map<std::string, std::vector<std::string>> allRecordIds;
    // Per entry of the case's selection, the position of its record, or -1 for an entry that names
    // no loaded record; when empty, initialSelectedIndexes stands for the whole list.
    std::vector<std::int32_t> initialSelectionMatches = {};
};
struct Attachment {
    std::string value;   // empty once the file was removed
    std::string fileId;  // a newly uploaded file
    std::string category;
    std::string attachmentId;  // the attachment stored on the server
};
struct SemanticLink {};

struct RecordList;

}  // namespace formfield

// What the builder reads of one field widget and its view model.
struct FormField {
    using Text = formfield::Text;
    using Location = formfield::Location;
    using TableSelect = formfield::TableSelect;
    using Attachment = formfield::Attachment;
    using SemanticLink = formfield::SemanticLink;
    using RecordList = formfield::RecordList;

    std::string name;
    bool readOnly = false;
    bool visible = true;
    // The view model's initial value; none when the widget has no field state (counts as changed).
    std::optional<std::string> initialValue;
    std::variant<Text, Location, TableSelect, Attachment, SemanticLink,
                 std::shared_ptr<const RecordList>>
        kind;

    // The value the field shows now ("" for kinds without one).
    std::string currentValue() const;
};

struct formfield::RecordList {
    struct Row {
        std::string id;  // the row widget's id in its text form
        // The row's field widgets, containers flattened; nested lists listed, not entered.
        std::vector<FormField> fields;
    };
    std::string initialValue;  // the initial row ids joined with ", "
    std::string value;         // the current row ids joined with ", "
    std::vector<Row> rows;     // the current rows in order
};

// The whole body. `includeReadOnly` adds visible read-only fields to the content (never inside
// record-list rows).
ZTAssignmentPatchRequest buildFormRequest(const std::vector<FormField>& fields,
                                          const std::map<std::string, std::string>& bodyParams,
                                          std::optional<bool> contextData = std::nullopt,
                                          bool includeReadOnly = false);

// Writes `field`'s value at the names of `path` below `page`. "name[i]" selects row i of the list
// at name, padding it with empty pages; an entry at name that is not a list is an
// IllegalStateException, since the value would be lost.
void setFieldValue(MutableSerializablePage& page, const std::vector<std::string>& path,
                   const FormField& field);

}  // namespace orvane
