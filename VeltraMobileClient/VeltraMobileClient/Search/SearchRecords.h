#pragma once
// The records the search indexes share: categories, results and the items the server and the
// page deliver, and the category clause the database indexes append to their queries.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Result.h"

namespace boost::json {
class value;
}

class SearchCategory {
  public:
    SearchCategory(std::optional<std::string> id, std::string title,
                   std::optional<std::string> iconID, PropertyList::Dictionary userInfo = {})
        : id(std::move(id)),
          title(std::move(title)),
          iconID(std::move(iconID)),
          userInfo(std::move(userInfo)) {}

    std::optional<std::string> id;
    std::string title;
    std::optional<std::string> iconID;
    PropertyList::Dictionary userInfo;

    // Equal ids; two absent ids are equal.
    bool operator==(const SearchCategory& other) const { return id == other.id; }
};

class SearchResult {
  public:
    SearchResult(std::string id, std::shared_ptr<SearchCategory> category, std::string title,
                 std::string subtitle)
        : id(std::move(id)),
          category(std::move(category)),
          title(std::move(title)),
          subtitle(std::move(subtitle)) {}

    std::string id;
    std::shared_ptr<SearchCategory> category;
    std::string title;
    std::string subtitle;

    bool operator==(const SearchResult& other) const {
        return id == other.id && title == other.title && subtitle == other.subtitle &&
               category->id == other.category->id;
    }
};

struct SearchWorkItem {
    std::string id;
    std::optional<std::string> categoryID;
    std::string title;
    std::string subtitle;
    std::optional<std::string> iconID;
    // JSON text, parsed only when the item is chosen.
    std::string userInfo;
    bool operator==(const SearchWorkItem&) const = default;

    // A list of items; one bad item fails the list.
    static Result<std::vector<SearchWorkItem>> listFromJSON(const boost::json::value& json);
};

// "" for no values, else "AND <column> IN (?, ?)".
std::string sqlInClause(const std::string& column, std::size_t valueCount);

// A category of a JSON object: "id" and "title" texts required; "iconUrl" other than a text and
// "userInfo" other than an object count as absent.
Result<std::shared_ptr<SearchCategory>> searchCategoryFromJSON(const boost::json::value& json);

// The portal's search set-up: its categories in order and the shortest phrase that goes to the
// server.
struct SearchConfiguration {
    static constexpr int defaultRemoteSearchPhraseLength = 3;
    std::vector<std::shared_ptr<SearchCategory>> categories;
    int remoteSearchPhraseLength = defaultRemoteSearchPhraseLength;

    // The first category that fails fails the configuration.
    static Result<SearchConfiguration> fromJSON(const boost::json::value& json);
};

// What one search screen offers and opens with.
struct SearchPreferences {
    std::vector<std::shared_ptr<SearchCategory>> categories;
    std::shared_ptr<SearchCategory> defaultCategory;

    // "categories" as ids picks configured categories in that order (unknown ids skipped), else
    // all of them; "defaultCategory" names one of those.
    static SearchPreferences make(const PropertyList::Dictionary& options,
                                  const std::optional<SearchConfiguration>& configuration);
};
