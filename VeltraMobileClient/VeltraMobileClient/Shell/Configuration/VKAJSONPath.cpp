/*
 * Parses a path into steps once, then walks a document along them as often as needed.
 * "items(1).label" becomes the root, key "items", index 0 and key "label".
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAJSONPath.h"

#include <limits>
#include <optional>

#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/ConfigurationCoding.h"

namespace {

void appendSegment(std::vector<VKAJSONPath::Component>& components, std::string_view segment) {
    const auto open = segment.find('(');
    const auto close = open == std::string_view::npos ? open : segment.find(')', open + 1);
    // Needs at least one character between the parentheses; "items()" fails the test and is kept
    // whole as a key.
    if (close != std::string_view::npos && close > open + 1) {
        components.emplace_back(VKAJSONPath::Value{std::string(segment.substr(0, open))});
        // A whole number becomes an index, reduced by one; other text becomes a second key, so
        // "a(x)" gives the keys "a" and "x".
        const auto inner = segment.substr(open + 1, close - open - 1);
        // The smallest integer has no one-based predecessor: it stays a key.
        if (const auto written = configuration_coding::integerFromText(inner);
            written && *written != std::numeric_limits<std::int64_t>::min())
            components.emplace_back(VKAJSONPath::Index{*written - 1});
        else
            components.emplace_back(VKAJSONPath::Value{std::string(inner)});
        return;
    }
    // Empty segments add no step, so "a..b" reads like "a.b".
    if (!segment.empty())
        components.emplace_back(VKAJSONPath::Value{std::string(segment)});
}

}  // namespace

VKAJSONPath::VKAJSONPath(std::string_view path) {
    components_.emplace_back(Root{});
    while (true) {
        const auto dot = path.find('.');
        appendSegment(components_, path.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        path.remove_prefix(dot + 1);
    }
}

const PropertyList* VKAJSONPath::value(const PropertyList& document) const {
    const PropertyList* current = &document;
    // The root matches neither branch and leaves the document itself as the current value.
    for (const auto& component : components_) {
        if (const auto* value = std::get_if<Value>(&component)) {
            current = current->find(value->key);
        } else if (const auto* index = std::get_if<Index>(&component)) {
            const auto* array = current->arrayValue();
            // "items(0)" parses to index -1 and is refused here; testing the sign first keeps the
            // unsigned cast from turning it into a huge number.
            if (!array || index->index < 0 ||
                static_cast<std::uint64_t>(index->index) >= array->size())
                return nullptr;
            current = &(*array)[static_cast<std::size_t>(index->index)];
        }
        if (!current)
            return nullptr;
    }
    return current;
}
