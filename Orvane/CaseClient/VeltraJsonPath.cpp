/*
 * Splits a property path into components once, then walks them through nested pages and lists to a
 * primitive. The constructor puts Root first and lets processIndex turn a bracketed segment into a
 * name followed by an index or key. The lookup skips Root and stops with nothing at the first step
 * that does not fit the element reached.
 */
#include "Orvane/CaseClient/VeltraJsonPath.h"

#include "Platform/Foundation/NumberText.h"

namespace orvane {
namespace {

// The text between the first `open` and the first `close` after it; empty when either is missing.
std::string_view slice(std::string_view segment, char open, char close) {
    const std::size_t start = segment.find(open);
    if (start == std::string_view::npos)
        return {};
    const std::size_t end = segment.find(close, start + 1);
    if (end == std::string_view::npos)
        return {};
    return segment.substr(start + 1, end - start - 1);
}

std::optional<std::int32_t> wholeNumber(std::string_view text) {
    return parseDecimalInt32(text);
}

}  // namespace

VeltraJsonPath::VeltraJsonPath(std::string_view path) {
    // ".Customer.Address(1).City" becomes Root, Customer, Address, 0, City. The empty segment
    // before the leading dot adds nothing, so the path parses the same without that dot.
    components_.emplace_back(Root{});
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        // After the last dot the count is npos minus start, which substr cuts to the end of the
        // path.
        const std::string_view segment = path.substr(start, dot - start);
        // A call that returns false has added no component, so the second bracket form and then
        // the plain key can still be tried on the same segment.
        if (!processIndex(segment, '(', ')', -1) && !processIndex(segment, '[', ']', 0) &&
            !segment.empty()) {
            components_.emplace_back(Value{std::string(segment)});
        }
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
}

bool VeltraJsonPath::processIndex(std::string_view segment, char open, char close,
                                  std::int32_t offset) {
    const std::string_view inner = slice(segment, open, close);
    // Empty brackets count as no index: "A()" stays one plain key with its brackets.
    if (inner.empty())
        return false;
    components_.emplace_back(Value{std::string(segment.substr(0, segment.find(open)))});
    // "(1)" gives index 0 and "(0)" gives -1, which the lookup rejects. Text that is no number, as
    // in "A(x)", becomes a second key, x.
    const auto number = wholeNumber(inner);
    // n + offset stays in range: the offset is -1 or 0 and n is a 32-bit number.
    if (number && !(offset < 0 && *number == INT32_MIN))
        components_.emplace_back(Index{*number + offset});
    else
        components_.emplace_back(Value{std::string(inner)});
    return true;
}

std::string description(const VeltraJsonPath::Component& component) {
    if (const auto* value = std::get_if<VeltraJsonPath::Value>(&component))
        return value->key;
    if (const auto* index = std::get_if<VeltraJsonPath::Index>(&component))
        return std::to_string(index->index);
    return "";
}

std::string VeltraJsonPath::toString() const {
    std::string text;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        // Root has an empty description, so joining it with the next component produces the
        // leading dot.
        if (i > 0)
            text += '.';
        text += description(components_[i]);
    }
    return text;
}

std::optional<SerializablePageElement> get(const SerializablePage& page,
                                           const VeltraJsonPath& path) {
    // The current element: the page itself at first, then an element inside it.
    const SerializablePage* currentPage = &page;
    const SerializablePageElement* current = nullptr;
    for (const auto& component : path.components()) {
        if (std::holds_alternative<VeltraJsonPath::Root>(component))
            continue;
        if (const auto* index = std::get_if<VeltraJsonPath::Index>(&component)) {
            // An index needs a list to have been reached already; at the starting page there is no
            // current element and the lookup ends.
            const ListRef* list = current ? current->list() : nullptr;
            if (!list || index->index < 0 ||
                static_cast<std::size_t>(index->index) >= (*list)->size()) {
                return std::nullopt;
            }
            const OptionalPageElement& element =
                (*list)->get(static_cast<std::size_t>(index->index));
            if (!element)
                return std::nullopt;
            current = &*element;
        } else {
            const auto& key = std::get<VeltraJsonPath::Value>(component).key;
            const SerializablePage* parent = currentPage;
            // Once a step has been taken, a name can only be looked up in an element that is
            // itself a page.
            if (current) {
                const PageRef* child = current->page();
                parent = child ? child->get() : nullptr;
            }
            if (!parent)
                return std::nullopt;
            current = parent->get(key);
            if (!current)
                return std::nullopt;
        }
        // From here on current alone marks the position; the starting page must not serve as a
        // parent again.
        currentPage = nullptr;
    }
    // A path of Root alone leaves current null and so gives nothing.
    if (current && current->isPrimitive())
        return *current;
    return std::nullopt;
}

}  // namespace orvane
