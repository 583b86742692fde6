/*
 * Supplies the text, equality and hash functions that the widget state records and their nested
 * types need beyond the generated ones, with a few small classifiers and conversions. Enum values
 * turn into fixed text either through a switch or by using the enumerator's number as an index,
 * and the indexed tables must follow the order of their enum. States that hold an exception
 * compare, hash and print through the three error text helpers, so these must agree with one
 * another. Transfer failures are first narrowed to communication errors before they enter an
 * attachment state.
 */
#include "Orvane/Widgets/Model/WidgetStates.h"

#include <algorithm>
#include <array>

#include "Orvane/Runtime/Exceptions.h"

namespace orvane::view {

namespace {

// Errors held by a state compare, hash and print by their text form.
std::string errorText(const std::shared_ptr<const OrvaneException>& error) {
    return error ? error->toString() : std::string("null");
}

// The pointer test comes first: it makes two nulls equal and spares building the texts of a shared
// exception. A null and a non-null error are unequal.
bool sameErrorText(const std::shared_ptr<const OrvaneException>& a,
                   const std::shared_ptr<const OrvaneException>& b) {
    return a == b || (a && b && a->toString() == b->toString());
}

// Agrees with sameErrorText: equal texts give equal hashes, and two nulls both give 0.
std::int32_t errorTextHash(const std::shared_ptr<const OrvaneException>& error) {
    return error ? hashOf(error->toString()) : 0;
}

}  // namespace

// The names come from the same macro list as the enum, so a kind added there gets its name at the
// right index without an edit here. Attachment has the number 1 and finds "AttachmentWidget".
std::string_view widgetClassName(WidgetKind kind) {
    static constexpr std::array kNames = {
#define ORVANE_WIDGET_CLASS_NAME(Kind) std::string_view(#Kind "Widget"),
        ORVANE_WIDGET_KINDS(ORVANE_WIDGET_CLASS_NAME)
#undef ORVANE_WIDGET_CLASS_NAME
    };
    // There is no range check, so `kind` must be one of the enumerators. The view points at a
    // string literal and stays valid for the whole run.
    return kNames[static_cast<std::size_t>(kind)];
}

std::string_view toString(DateTimeFormatState::Formatter formatter) {
    using F = DateTimeFormatState::Formatter;
    // With no default label, a compiler that checks switches over enums can report a missing
    // enumerator. The return after the switch answers a value outside the cases.
    switch (formatter) {
        case F::DEFAULT:
            return "DEFAULT";
        case F::LONG:
            return "LONG";
        case F::SHORT:
            return "SHORT";
        case F::SINCE:
            return "SINCE";
        case F::TIME_ONLY:
            return "TIME_ONLY";
    }
    return "";
}

AttachmentState::Ready::AttachmentType AttachmentState::Ready::type() const {
    if (filePath.empty())
        return AttachmentType::UNKNOWN;
    if (filePath.starts_with("https://") || filePath.starts_with("http://"))
        return AttachmentType::URL;
    return AttachmentType::FILE;
}

std::string_view toString(AttachmentState::Ready::AttachmentType type) {
    using T = AttachmentState::Ready::AttachmentType;
    switch (type) {
        case T::UNKNOWN:
            return "UNKNOWN";
        case T::FILE:
            return "FILE";
        case T::URL:
            return "URL";
    }
    return "";
}

// Two separate exception objects with the same text count as equal, so a repeated identical
// failure gives an equal state.
bool operator==(const AttachmentState::Error& a, const AttachmentState::Error& b) {
    return sameErrorText(a.error, b.error);
}

std::int32_t AttachmentState::Error::hashCode() const {
    return errorTextHash(error);
}

std::string AttachmentState::Error::toString() const {
    return "Error(error=" + errorText(error) + ")";
}

bool operator==(const ListViewState::LoadError& a, const ListViewState::LoadError& b) {
    return sameErrorText(a.error, b.error);
}

std::int32_t ListViewState::LoadError::hashCode() const {
    return errorTextHash(error);
}

std::string ListViewState::LoadError::toString() const {
    return "LoadError(error=" + errorText(error) + ")";
}

// Reduces any failure to a Communication error, the one family this function puts into the state.
AttachmentState::Error transferError(std::exception_ptr failure) {
    using Communication = OrvaneException::Communication;
    // Tested before the mapping, so a cancelled transfer becomes Cancelled whatever
    // orvaneException would make of it.
    if (isCancellation(failure))
        return {std::make_shared<Communication::Cancelled>()};
    OrvaneExceptionPtr mapped = orvaneException(failure);
    if (auto communication = std::dynamic_pointer_cast<const Communication>(mapped))
        return {std::move(communication)};
    // A failure of another family is wrapped as Internal around the captured original, not around
    // the mapped exception.
    return {std::make_shared<Communication::Internal>(std::nullopt, capture(failure))};
}

std::string_view toString(UserReferenceState::RenderMode mode) {
    // Whatever is not SEARCH_BOX prints as "DROPDOWN", so a further enumerator would need its own
    // case here.
    return mode == UserReferenceState::RenderMode::SEARCH_BOX ? "SEARCH_BOX" : "DROPDOWN";
}

std::string_view toString(RecordListState::RenderMode mode) {
    return mode == RecordListState::RenderMode::READ_ONLY ? "READ_ONLY" : "EDITABLE";
}

// Joins the ids in order: ids printing as "a" and "b" give "a, b", and an empty list gives an
// empty text.
std::string stringify(const std::vector<IdRef>& ids) {
    std::string text;
    for (const IdRef& id : ids) {
        if (!text.empty())
            text += ", ";
        text += id.toString();
    }
    return text;
}

// The name must match one of the seven exactly, including case.
bool isFormTemplate(std::string_view templateName) {
    static constexpr std::array<std::string_view, 7> kFormTemplates{
        "DefaultForm",    "OneColumn",      "TwoColumn",       "ThreeColumn",
        "NarrowWideForm", "WideNarrowForm", "HierarchicalForm"};
    return std::find(kFormTemplates.begin(), kFormTemplates.end(), templateName) !=
           kFormTemplates.end();
}

std::string_view toString(TextContentState::DisplayStyle style) {
    using S = TextContentState::DisplayStyle;
    switch (style) {
        case S::PRIMARY_HEADING:
            return "PRIMARY_HEADING";
        case S::SECONDARY_HEADING:
            return "SECONDARY_HEADING";
        case S::TERTIARY_HEADING:
            return "TERTIARY_HEADING";
        case S::QUATERNARY_HEADING:
            return "QUATERNARY_HEADING";
        case S::PARAGRAPH:
            return "PARAGRAPH";
    }
    return "";
}

std::int32_t actionId(const Action& action) {
    // Every alternative of Action needs an `id`, and all of the same type, because std::visit
    // demands one return type; an alternative that breaks this does not compile.
    return std::visit([](const auto& kind) { return kind.id; }, action);
}

namespace {

using Filters = SearchViewState::Filters;

struct EntryTexts {
    std::string_view name;
    std::string_view value;
};

// Rows are found by the enumerator's number, so they must stand in the order of
// Filters::TypeOfWork. Swapping two rows would still compile and would exchange both of their
// texts.
constexpr std::array<EntryTexts, 4> kTypesOfWork{{{"ALL", "All work"},
                                                  {"UPDATED_BY_ME", "Work last updated by me"},
                                                  {"CREATED_BY_ME", "Work created by me"},
                                                  {"UNRESOLVED", "All unresolved work"}}};
// Bound to Filters::UpdatedOn in the same way. Raising the array size without adding a row also
// compiles and leaves an entry whose two texts are empty.
constexpr std::array<EntryTexts, 6> kUpdatedOn{{{"ANYTIME", "Anytime"},
                                                {"TODAY", "Today"},
                                                {"YESTERDAY", "Yesterday"},
                                                {"LAST_7_DAYS", "Last 7 days"},
                                                {"LAST_30_DAYS", "Last 30 days"},
                                                {"LAST_90_DAYS", "Last 90 days"}}};
constexpr std::array<EntryTexts, 5> kStatuses{{{"BLOCKED", "Blocked"},
                                               {"PENDING", "Pending"},
                                               {"NEW", "New"},
                                               {"OPEN", "Open"},
                                               {"RESOLVED", "Resolved"}}};

}  // namespace

// Built on the first call and shared by every caller afterwards, so the reference may be kept.
const Filters& Filters::empty() {
    static const Filters filters;
    return filters;
}

// toString gives a row's `name` and valueOf its `value`: for row 0 these are "ALL" and "All work".
std::string_view toString(Filters::TypeOfWork value) {
    return kTypesOfWork[static_cast<std::size_t>(value)].name;
}
std::string_view toString(Filters::UpdatedOn value) {
    return kUpdatedOn[static_cast<std::size_t>(value)].name;
}
std::string_view toString(Filters::Status value) {
    return kStatuses[static_cast<std::size_t>(value)].name;
}
std::string_view valueOf(Filters::TypeOfWork value) {
    return kTypesOfWork[static_cast<std::size_t>(value)].value;
}
std::string_view valueOf(Filters::UpdatedOn value) {
    return kUpdatedOn[static_cast<std::size_t>(value)].value;
}
std::string_view valueOf(Filters::Status value) {
    return kStatuses[static_cast<std::size_t>(value)].value;
}

std::string_view toString(ListTemplateLegacy::Type type) {
    using T = ListTemplateLegacy::Type;
    switch (type) {
        case T::PRIMARY:
            return "PRIMARY";
        case T::SECONDARY:
            return "SECONDARY";
        case T::IMAGE:
            return "IMAGE";
        case T::STATUS:
            return "STATUS";
    }
    return "";
}

}  // namespace orvane::view
