#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"

#include <boost/json.hpp>

#include <map>

#include "Platform/Foundation/PropertyListJSON.h"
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

Result<std::shared_ptr<SearchCategory>> searchCategoryFromJSON(const boost::json::value& json) {
    const auto* object = json.if_object();
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto* value = object ? object->if_contains(key) : nullptr;
        if (value && value->is_string())
            return std::string(value->get_string());
        return std::nullopt;
    };
    const auto id = text("id");
    if (!id) {
        return ErrorPtr(std::make_shared<CocoaError>(
            CocoaError::coderValueNotFound, "SearchCategory `id` not found in JSON object."));
    }
    const auto title = text("title");
    if (!title) {
        return ErrorPtr(std::make_shared<CocoaError>(
            CocoaError::coderValueNotFound, "SearchCategory `title` not found in JSON object."));
    }
    PropertyList::Dictionary userInfo;
    if (const auto* value = object->if_contains("userInfo"); value && value->is_object()) {
        if (auto parsed = propertyListFromJSON(*value); parsed.dictionaryValue())
            userInfo = *parsed.dictionaryValue();
    }
    return std::make_shared<SearchCategory>(*id, *title, text("iconUrl"), std::move(userInfo));
}

Result<SearchConfiguration> SearchConfiguration::fromJSON(const boost::json::value& json) {
    const auto* object = json.if_object();
    const auto* categories = object ? object->if_contains("categories") : nullptr;
    const auto* array = categories ? categories->if_array() : nullptr;
    const auto notFound = []() -> ErrorPtr {
        return std::make_shared<CocoaError>(
            CocoaError::coderValueNotFound,
            "SearchConfiguration `categories` not found in JSON object.");
    };
    if (!array)
        return notFound();
    SearchConfiguration configuration;
    for (const auto& element : *array) {
        if (!element.is_object())
            return notFound();
        auto category = searchCategoryFromJSON(element);
        if (!category)
            return category.error();
        configuration.categories.push_back(std::move(category.value()));
    }
    if (const auto* length = object->if_contains("remoteSearchPhraseLength");
        length && length->is_int64()) {
        configuration.remoteSearchPhraseLength = static_cast<int>(length->get_int64());
    }
    return configuration;
}

SearchPreferences SearchPreferences::make(const PropertyList::Dictionary& options,
                                          const std::optional<SearchConfiguration>& configuration) {
    SearchPreferences preferences;
    const auto* entry = options.find("categories");
    const auto* ids = entry ? entry->arrayValue() : nullptr;
    bool idsAreTexts = ids != nullptr;
    if (idsAreTexts) {
        for (const auto& id : *ids)
            idsAreTexts = idsAreTexts && id.stringValue();
    }
    if (configuration && idsAreTexts) {
        std::map<std::string, std::shared_ptr<SearchCategory>> byID;
        for (const auto& category : configuration->categories)
            byID[category->id.value_or("")] = category;
        for (const auto& id : *ids) {
            if (const auto it = byID.find(*id.stringValue()); it != byID.end())
                preferences.categories.push_back(it->second);
        }
    } else if (configuration) {
        preferences.categories = configuration->categories;
    }
    const auto* name = options.find("defaultCategory");
    if (const auto* text = name ? name->stringValue() : nullptr) {
        for (const auto& category : preferences.categories) {
            if (category->id == *text) {
                preferences.defaultCategory = category;
                break;
            }
        }
    }
    return preferences;
}
