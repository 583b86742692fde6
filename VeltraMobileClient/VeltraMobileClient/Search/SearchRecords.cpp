#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"

#include <boost/json.hpp>

#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

namespace {

const char* const workItemErrorDomain = "com.veltra.SearchWorkItem";

std::optional<std::string> workItemText(const boost::json::object& object, const char* key) {
    const auto* value = object.if_contains(key);
    if (!value || value->is_null())
        return std::nullopt;
    if (const auto* text = value->if_string())
        return std::string(*text);
    return std::nullopt;
}

// An array of texts joins its non-empty form with " · ", empty elements standing as "—".
std::optional<std::string> subtitleOf(const boost::json::value& value) {
    if (const auto* text = value.if_string())
        return std::string(*text);
    const auto* array = value.if_array();
    if (!array)
        return std::nullopt;
    std::vector<std::string> parts;
    bool anyText = false;
    for (const auto& element : *array) {
        const auto* text = element.if_string();
        if (!text)
            return std::nullopt;
        anyText = anyText || !text->empty();
        parts.emplace_back(*text);
    }
    if (!anyText)
        return std::string();
    std::string joined;
    for (const auto& part : parts) {
        if (!joined.empty())
            joined += " \u00B7 ";
        joined += part.empty() ? "\u2014" : part;
    }
    return joined;
}

}  // namespace

Result<std::vector<SearchWorkItem>> SearchWorkItem::listFromJSON(const boost::json::value& json) {
    const auto* array = json.if_array();
    if (!array)
        return makeError(workItemErrorDomain, 1, "The search items are not a list.");
    std::vector<SearchWorkItem> items;
    for (const auto& element : *array) {
        const auto* object = element.if_object();
        const auto fail = [&](const std::string& key) {
            return makeError(workItemErrorDomain, 2,
                             "A search item lacks a valid \"" + key + "\" (item " +
                                 std::to_string(items.size()) + ").");
        };
        if (!object)
            return fail("id");
        const auto* id = object->if_contains("id");
        const auto* title = object->if_contains("title");
        const auto* description = object->if_contains("description");
        const auto* userInfo = object->if_contains("userInfo");
        if (!id || !id->is_string())
            return fail("id");
        if (!title || !title->is_string())
            return fail("title");
        const auto subtitle = description ? subtitleOf(*description) : std::nullopt;
        if (!subtitle)
            return fail("description");
        if (!userInfo || !userInfo->is_string())
            return fail("userInfo");
        items.push_back({std::string(id->get_string()), workItemText(*object, "categoryId"),
                         std::string(title->get_string()), *subtitle,
                         workItemText(*object, "iconUrl"), std::string(userInfo->get_string())});
    }
    return items;
}

std::string sqlInClause(const std::string& column, std::size_t valueCount) {
    if (valueCount == 0)
        return {};
    std::string clause = "AND " + column + " IN (";
    for (std::size_t i = 0; i < valueCount; ++i)
        clause += i == 0 ? "?" : ", ?";
    return clause + ")";
}
