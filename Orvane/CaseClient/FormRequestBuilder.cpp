#include "Orvane/CaseClient/FormRequestBuilder.h"

#include <algorithm>

#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Utils/TextUtils.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane {
namespace {

using InstructionKind = PageInstruction::Kind;
using Instructions = std::vector<PageInstruction>;
using MutablePage = std::shared_ptr<MutableSerializablePage>;

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + separator.size();
    }
}

std::string join(const std::vector<std::string>& parts, std::size_t from, std::string_view glue) {
    std::string text;
    for (std::size_t i = from; i < parts.size(); ++i) {
        if (i > from)
            text += glue;
        text += parts[i];
    }
    return text;
}

std::int32_t parseIndex(std::string_view digits) {
    const auto value = parseDecimal<std::int32_t>(digits);
    if (!value)
        throw NumberFormatException("For input string: \"" + std::string(digits) + "\"");
    return *value;
}

bool contains(const std::vector<std::int32_t>& list, std::int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The page at row `index` of the list at `name`, made (with empty pages before it) when missing.
// Fields may name the rows in any order, so one missing row before the index is padded; an index
// further out names no row the form shows and is refused rather than padded to.
MutablePage rowPage(MutableSerializablePage& page, const std::string& name, std::int32_t index) {
    const SerializablePageElement* entry = page.get(name);
    if (!entry) {
        page.put(name, MutableSerializableList::make());
    } else if (!entry->list()) {
        throw IllegalStateException("Cannot set the row " + std::to_string(index) + " of \"" +
                                    name + "\": the entry there is not a list");
    }
    const auto list = page.getList(name);
    const auto position = static_cast<std::size_t>(index);
    if (position > list->size() + 1)
        throw IllegalArgumentException("Cannot set the row " + std::to_string(index) + " of \"" +
                                       name + "\": the list has " + std::to_string(list->size()) +
                                       " rows");
    while (list->size() <= position)
        list->add(SerializablePageElement(MutableSerializablePage::make()));
    const OptionalPageElement& element = list->get(position);
    if (!element || !element->page()) {
        auto fresh = MutableSerializablePage::make();
        list->set(position, SerializablePageElement(fresh));
        return fresh;
    }
    return list->getPage(position);
}

MutablePage childPage(MutableSerializablePage& page, const std::string& name) {
    if (const SerializablePageElement* entry = page.get(name); entry && entry->page())
        return page.getPage(name);
    auto fresh = MutableSerializablePage::make();
    page.set(name, fresh);
    return fresh;
}

void setTableSelection(MutableSerializablePage& page, const FormField::TableSelect& table,
                       const std::string& name) {
    if (table.loading || table.selected.size() != 1)
        return;
    const std::int32_t selected = table.selected.front();
    auto record = MutableSerializablePage::make();
    if (!contains(table.initialSelectedIndexes, selected)) {
        for (const auto& key : table.recordKeys) {
            const auto ids = table.allRecordIds.find(key);
            const bool has = ids != table.allRecordIds.end() && selected >= 0 &&
                             static_cast<std::size_t>(selected) < ids->second.size();
            record->set(key, has ? ids->second[static_cast<std::size_t>(selected)] : "");
        }
    }
    page.set(name, record);
}

void addTableInstructions(Instructions& instructions, const FormField::TableSelect& table,
                          const std::string& target) {
    const auto& selected = table.selected;
    const auto& initial = table.initialSelectedIndexes;
    if (table.loading || initial == selected)
        return;
    // Walks the server's list: an entry that names no loaded record stays, and still takes a place.
    const auto& entries =
        table.initialSelectionMatches.empty() ? initial : table.initialSelectionMatches;
    std::int32_t position = 0;
    for (std::int32_t index : entries) {
        if (index < 0 || contains(selected, index))
            ++position;
        else
            instructions.push_back({InstructionKind::Delete, position, target, nullptr});
    }
    for (std::int32_t index : selected) {
        if (contains(initial, index))
            continue;
        auto record = MutableSerializablePage::make();
        for (const auto& key : table.recordKeys) {
            const auto ids = table.allRecordIds.find(key);
            if (ids == table.allRecordIds.end() || index < 0 ||
                static_cast<std::size_t>(index) >= ids->second.size()) {
                throw IllegalArgumentException("Required value was null.");
            }
            record->set(key, ids->second[static_cast<std::size_t>(index)]);
        }
        instructions.push_back({InstructionKind::Insert, position, target, record->asPage()});
        ++position;
    }
}

// The names below a list's row: the field's name without the list's name in front, first part
// dropped ("Items.Address.City" in Items gives Address, City).
std::vector<std::string> rowPath(const std::string& listName, const std::string& fieldName) {
    std::string_view rest = fieldName;
    if (rest.starts_with(listName))
        rest.remove_prefix(listName.size());
    auto parts = split(rest, ".");
    parts.erase(parts.begin());
    return parts;
}

void addListInstructions(Instructions& instructions, const FormField& list,
                         const std::string& target) {
    const auto& records = *std::get<std::shared_ptr<const FormField::RecordList>>(list.kind);
    std::vector<std::string> initial;
    for (auto& id : split(records.initialValue, ", ")) {
        if (!id.empty())
            initial.push_back(std::move(id));
    }
    const auto current = split(records.value, ", ");
    const auto kept = [&](const std::string& id) {
        return std::find(initial.begin(), initial.end(), id) != initial.end() &&
               std::find(current.begin(), current.end(), id) != current.end();
    };
    for (std::size_t d = initial.size(); d-- > 0;) {
        if (!kept(initial[d]))
            instructions.push_back(
                {InstructionKind::Delete, static_cast<std::int32_t>(d), target, nullptr});
    }
    for (std::size_t r = 0; r < records.rows.size(); ++r) {
        const auto& row = records.rows[r];
        std::vector<const FormField*> lists, tables;
        auto content = MutableSerializablePage::make();
        for (const auto& field : row.fields) {
            if (field.readOnly || !field.visible)
                continue;
            if (std::holds_alternative<std::shared_ptr<const FormField::RecordList>>(field.kind)) {
                lists.push_back(&field);
            } else if (const auto* table = std::get_if<FormField::TableSelect>(&field.kind);
                       table && table->multiselect) {
                tables.push_back(&field);
            } else if (!field.initialValue || *field.initialValue != field.currentValue()) {
                setFieldValue(*content, rowPath(list.name, field.name), field);
            }
        }
        const auto position = static_cast<std::int32_t>(r);
        if (!kept(row.id))
            instructions.push_back({InstructionKind::Insert, position, target, content->asPage()});
        else if (!content->isEmpty())
            instructions.push_back({InstructionKind::Update, position, target, content->asPage()});
        const auto childContext = [&](const FormField& nested) {
            return target + "[" + std::to_string(r) + "]." +
                   join(rowPath(list.name, nested.name), 0, ".");
        };
        for (const FormField* nested : lists)
            addListInstructions(instructions, *nested, childContext(*nested));
        for (const FormField* nested : tables) {
            addTableInstructions(instructions, std::get<FormField::TableSelect>(nested->kind),
                                 childContext(*nested));
        }
    }
}

std::vector<ZTAssignmentPatchRequest::Attachment> attachmentRequests(const FormField& field) {
    using Attachment = ZTAssignmentPatchRequest::Attachment;
    const auto& state = std::get<FormField::Attachment>(field.kind);
    std::vector<Attachment> requests;
    const bool stored = !state.attachmentId.empty();
    if (!state.fileId.empty()) {
        if (stored)
            requests.emplace_back(Attachment::Delete{field.name, state.attachmentId});
        requests.emplace_back(Attachment::Set{field.name, state.category, state.fileId});
    } else if (state.value.empty() && stored) {
        requests.emplace_back(Attachment::Delete{field.name, state.attachmentId});
    }
    return requests;
}

// A page with its scalars as text and its pages copied the same way; lists are left out.
std::shared_ptr<MutableSerializablePage> textCopy(const SerializablePage& page) {
    auto copy = MutableSerializablePage::make();
    for (const auto& [name, element] : page) {
        if (element.isPrimitive())
            copy->set(name, element.toStr());
        else if (const PageRef* nested = element.page())
            copy->set(name, textCopy(**nested));
    }
    return copy;
}

}  // namespace

std::string FormField::currentValue() const {
    if (const auto* text = std::get_if<Text>(&kind))
        return text->value;
    if (const auto* location = std::get_if<Location>(&kind))
        return location->value;
    if (const auto* attachment = std::get_if<Attachment>(&kind))
        return attachment->value;
    if (const auto* list = std::get_if<std::shared_ptr<const RecordList>>(&kind))
        return (*list)->value;
    return "";
}

PageRef PageInstruction::createInstruction() const {
    static constexpr const char* kNames[] = {"INSERT", "UPDATE", "DELETE"};
    std::string rewritten;
    std::size_t at = 0;
    while (at < target.size()) {
        const std::size_t open = target.find('[', at);
        const std::size_t close = open == std::string::npos ? open : target.find(']', open);
        const std::string_view digits =
            close == std::string::npos
                ? std::string_view()
                : std::string_view(target).substr(open + 1, close - open - 1);
        const bool number =
            !digits.empty() && std::all_of(digits.begin(), digits.end(), isASCIIDigit);
        if (open == std::string::npos) {
            rewritten += target.substr(at);
            break;
        }
        if (!number) {
            rewritten += target.substr(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        rewritten += target.substr(at, open - at);
        rewritten += "(" + std::to_string(static_cast<std::int64_t>(parseIndex(digits)) + 1) + ")";
        at = close + 1;
    }
    auto page = MutableSerializablePage::make();
    page->set("instruction", kNames[static_cast<int>(kind)]);
    page->set("target", rewritten);
    page->set("listIndex", listIndex + 1);
    if (content)
        page->set("content", textCopy(*content));
    return page->asPage();
}

void setFieldValue(MutableSerializablePage& page, const std::vector<std::string>& path,
                   const FormField& field) {
    if (path.empty())
        throw IllegalArgumentException("A field without a name: " + field.name);
    if (path.size() == 1) {
        const std::string& name = path.front();
        if (const auto* location = std::get_if<FormField::Location>(&field.kind)) {
            auto value = MutableSerializablePage::make();
            value->set(location->addressFieldName, location->value);
            value->set(location->latLonFieldName, location->coordinates);
            page.set(name, value);
        } else if (const auto* table = std::get_if<FormField::TableSelect>(&field.kind)) {
            if (!table->multiselect)
                setTableSelection(page, *table, name);
        } else {
            page.set(name, field.currentValue());
        }
        return;
    }
    const std::vector<std::string> rest(path.begin() + 1, path.end());
    if (const auto array = resolveArray(path.front())) {
        setFieldValue(*rowPage(page, std::string(array->name), array->index), rest, field);
    } else {
        setFieldValue(*childPage(page, path.front()), rest, field);
    }
}

ZTAssignmentPatchRequest buildFormRequest(const std::vector<FormField>& fields,
                                          const std::map<std::string, std::string>& bodyParams,
                                          std::optional<bool> contextData, bool includeReadOnly) {
    auto content = MutableSerializablePage::make();
    for (const auto& [name, value] : bodyParams)
        content->set(name, value);
    Instructions instructions;
    std::optional<std::vector<ZTAssignmentPatchRequest::Attachment>> attachments;
    for (const auto& field : fields) {
        if ((field.readOnly && !includeReadOnly) || !field.visible)
            continue;
        if (std::holds_alternative<FormField::Attachment>(field.kind)) {
            if (!attachments)
                attachments.emplace();
            for (auto& request : attachmentRequests(field))
                attachments->push_back(std::move(request));
        } else if (const auto* table = std::get_if<FormField::TableSelect>(&field.kind)) {
            if (table->multiselect)
                addTableInstructions(instructions, *table, field.name);
            else
                setFieldValue(*content, split(removeNamePrefix(field.name), "."), field);
        } else if (std::holds_alternative<std::shared_ptr<const FormField::RecordList>>(
                       field.kind)) {
            addListInstructions(instructions, field, field.name);
        } else if (!std::holds_alternative<FormField::SemanticLink>(field.kind)) {
            setFieldValue(*content, split(field.name, "."), field);
        }
    }
    std::vector<PageRef> pages;
    for (const auto& instruction : instructions)
        pages.push_back(instruction.createInstruction());
    return ZTAssignmentPatchRequest(content->asPage(), std::move(attachments), std::move(pages),
                                    contextData);
}

}  // namespace orvane
