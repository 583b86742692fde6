/*
 * Compares, hashes and prints the hidden state of a widget, and gives checked access to its
 * optional parts. The equality operators written out here exist because == on two IntentPtr
 * compares addresses, while two intents built separately can still be equal. Text is built from
 * the bottom up: WidgetInternalState::toString joins what members() collects, and the sub-states
 * holding intents go through intentText. The require accessors share one helper and hand out
 * references into the state itself, so a write through them changes the widget's state in place.
 */
#include "Orvane/ViewModels/WidgetInternalState.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Orvane/Metadata/Views.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane::view {

namespace {

// Takes the part by non-const reference and returns a reference to its content, not a copy. The
// caller must not keep it past the part being cleared or the state being destroyed.
template <class T>
T& require(BoxedOptional<T>& part) {
    if (!part)
        throw IllegalArgumentException(kRequiredValueWasNull);
    return *part;
}

// Two nulls are equal through the first test, which also spares equals() for a shared object. With
// just one null the result is false, and nothing is dereferenced.
bool sameIntent(const IntentPtr& a, const IntentPtr& b) {
    return a == b || (a && b && a->equals(*b));
}

// Order does not count: with equal sizes and unique keys, finding each key of `a` in `b` proves
// that the key sets match.
bool sameIntents(const OrderedMap<std::string, IntentPtr>& a,
                 const OrderedMap<std::string, IntentPtr>& b) {
    if (a.size() != b.size())
        return false;
    for (const auto& [key, intent] : a) {
        // A null `other` means the key is absent, which differs from a key that holds a null
        // intent: {x: null} and {y: null} are unequal.
        const IntentPtr* other = b.get(key);
        if (!other || !sameIntent(intent, *other))
            return false;
    }
    return true;
}

std::string intentsText(const OrderedMap<std::string, IntentPtr>& intents) {
    std::vector<std::string> texts;
    for (const auto& [key, intent] : intents)
        texts.push_back(key + "=" + intentText(intent));
    // The doubled braces print literal ones, so an empty map gives "{}".
    return fmt::format("{{{}}}", fmt::join(texts, ", "));
}

std::string optionalText(const std::optional<views::AnnotatedString>& value) {
    return value ? value->toString() : "null";
}

}  // namespace

std::string intentText(const IntentPtr& intent) {
    return intent ? intent->toString() : "null";
}

bool operator==(const FieldSubState& a, const FieldSubState& b) {
    return a.initialValue == b.initialValue && a.focused == b.focused &&
           a.preFocusValue == b.preFocusValue && a.dirty == b.dirty &&
           sameIntent(a.clickIntent, b.clickIntent);
}

// Covers the same five members as operator==, so a member added to one belongs in the other too.
// The sum is unsigned because it is meant to wrap, and signed overflow would be undefined.
std::int32_t FieldSubState::hashCode() const {
    std::uint32_t h = static_cast<std::uint32_t>(hashOf(initialValue));
    h = 31 * h + static_cast<std::uint32_t>(hashOf(focused));
    h = 31 * h + static_cast<std::uint32_t>(hashOf(preFocusValue));
    h = 31 * h + static_cast<std::uint32_t>(hashOf(dirty));
    h = 31 * h + static_cast<std::uint32_t>(clickIntent ? clickIntent->hashCode() : 0);
    return static_cast<std::int32_t>(h);
}

std::string FieldSubState::toString() const {
    return fmt::format(
        "Field(initialValue={}, focused={}, preFocusValue={}, dirty={}, "
        "clickIntent={})",
        initialValue, focused, preFocusValue.value_or("null"), dirty, intentText(clickIntent));
}

std::string MultiRecordListSubState::toString() const {
    return fmt::format("MultiRecordList(initialValue={}, allowRowDelete={}, allowRowEdit={})",
                       initialValue, optionalText(allowRowDelete), optionalText(allowRowEdit));
}

std::string RecordListSubState::toString() const {
    std::vector<std::string> names;
    for (const views::ElementRef& column : columns) {
        if (const auto* field = dynamic_cast<const views::FieldElement*>(column.get())) {
            names.emplace_back(field->fieldConfig().value.name());
        } else {
            // Other elements have no field name, so the text before the first "(" or "@" stands
            // in: "Group(a=1)" gives "Group". With neither character, find_first_of returns npos
            // and substr keeps the whole text.
            std::string text = column->toString();
            names.push_back(text.substr(0, text.find_first_of("(@")));
        }
    }
    return fmt::format("RecordList(columns=[{}], referenceList={}, contextClass={})",
                       fmt::join(names, ", "), referenceList, contextClass);
}

std::string_view toString(SelectableSubState::DatasourceType type) {
    using T = SelectableSubState::DatasourceType;
    switch (type) {
        case T::MISSING:
            return "MISSING";
        case T::LOCAL:
            return "LOCAL";
        case T::REMOTE:
            return "REMOTE";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new one is not handled.
    return "";
}

std::string SelectableSubState::toString() const {
    // Absent content prints "null", an empty list "0 rows". The call needs its view:: prefix
    // because the member toString would otherwise hide the free function.
    return fmt::format(
        "Selectable(dataSourceKeys={}, initialContent={}, allOptions={}, datasourceType={})",
        dataSourceKeys ? textOf(*dataSourceKeys) : "null",
        initialContent ? fmt::format("{} rows", initialContent->size()) : "null", allOptions.size(),
        view::toString(datasourceType));
}

std::string SimpleTableSelectSubState::toString() const {
    return fmt::format(
        "SimpleTableSelect(caseContentPageList={} rows, recordKeys={}, "
        "initialSelectedIndexes={}, allRecordIds={})",
        caseContentPageList.size(), textOf(recordKeys), textOf(initialSelectedIndexes),
        textOf(allRecordIds));
}

bool operator==(const TodoSubState& a, const TodoSubState& b) {
    return sameIntents(a.assignmentIntents, b.assignmentIntents) &&
           sameIntents(a.childCaseIntents, b.childCaseIntents);
}

std::string TodoSubState::toString() const {
    return fmt::format("Todo(assignmentIntents={}, childCaseIntents={})",
                       intentsText(assignmentIntents), intentsText(childCaseIntents));
}

AttachmentSubState& WidgetInternalState::requireAttachment() {
    return require(attachment);
}
FieldSubState& WidgetInternalState::requireField() {
    return require(field);
}
FilterableSubState& WidgetInternalState::requireFilterable() {
    return require(filterable);
}
MultiRecordListSubState& WidgetInternalState::requireMultiRecordList() {
    return require(multiRecordList);
}
OperatorSubState& WidgetInternalState::requireOperator() {
    return require(operatorInfo);
}
RecordListSubState& WidgetInternalState::requireRecordList() {
    return require(recordList);
}
// Repeats the check because the helper's non-const parameter cannot bind to a const state's part.
const RecordListSubState& WidgetInternalState::requireRecordList() const {
    if (!recordList)
        throw IllegalArgumentException(kRequiredValueWasNull);
    return *recordList;
}
SelectableSubState& WidgetInternalState::requireSelectable() {
    return require(selectable);
}
SemanticLinkSubState& WidgetInternalState::requireSemanticLink() {
    return require(semanticLink);
}
SimpleTableSelectSubState& WidgetInternalState::requireSimpleTableSelect() {
    return require(simpleTableSelect);
}
TodoSubState& WidgetInternalState::requireTodo() {
    return require(todo);
}

std::vector<std::pair<std::string, std::string>> WidgetInternalState::members() const {
    std::vector<std::pair<std::string, std::string>> out;
    // Tests presence, not content: a caseId that is set but empty is still listed. The lambda is
    // generic as the parts are of different optional types.
    auto add = [&](const char* name, const auto& part) {
        if (part)
            out.emplace_back(name, textOf(*part));
    };
    add("attachment", attachment);
    add("field", field);
    add("filterable", filterable);
    // The printed name is "operator", a C++ keyword that the member itself cannot use.
    add("multiRecordList", multiRecordList);
    add("operator", operatorInfo);
    add("recordList", recordList);
    add("selectable", selectable);
    add("semanticLink", semanticLink);
    add("simpleTableSelect", simpleTableSelect);
    add("todo", todo);
    add("caseId", caseId);
    add("classId", classId);
    add("dataSourceDefinition", dataSourceDefinition);
    return out;
}

// A state with no part set prints "State()".
std::string WidgetInternalState::toString() const {
    std::vector<std::string> texts;
    for (const auto& [name, text] : members())
        texts.push_back(name + "=" + text);
    return fmt::format("State({})", fmt::join(texts, ", "));
}

}  // namespace orvane::view
