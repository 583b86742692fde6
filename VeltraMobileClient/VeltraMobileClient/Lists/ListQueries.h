#pragma once
// What the list layer asks its sources and stores: a search phrase, its full-text match
// expression and a range of row positions; and the mapping of a data page's properties to a row.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The value type of a list text element.
enum class ListFieldContentType { datetime, date, timeofday, integer, decimal };

// Nothing for a text that names none of the five.
std::optional<ListFieldContentType> listFieldContentType(std::string_view rawValue);
std::string_view rawValue(ListFieldContentType type);

// Row positions, lower bound included, upper bound excluded.
struct ListItemsRange {
    std::size_t lowerBound = 0;
    std::size_t upperBound = 0;
    std::size_t count() const { return upperBound > lowerBound ? upperBound - lowerBound : 0; }
    bool operator==(const ListItemsRange&) const = default;
};

struct ListQuery {
    std::optional<std::string> searchPhrase;

    // Each word of the phrase (split at blanks) as a quoted prefix token, the words joined as one
    // phrase: `"qx"* + "qy"*`. Quotes inside a word are doubled so they stay inside its token.
    // Nothing for no phrase or an empty one; a phrase of blanks gives the empty text.
    static std::optional<std::string> matchExpression(const std::optional<std::string>& phrase);
    std::optional<std::string> matchExpression() const { return matchExpression(searchPhrase); }
};

struct ListCountQuery : ListQuery {};

struct ListDataQuery : ListQuery {
    ListItemsRange itemsRange;
};

// Which properties of a data page's result fill a row, as JSON paths (VKAJSONPath).
struct DataMapping {
    struct Component {
        std::string source;
        std::optional<ListFieldContentType> type;
        bool operator==(const Component&) const = default;
    };

    Component title;
    std::optional<std::vector<Component>> description;
    std::optional<std::string> icon;
    std::optional<Component> status;
    bool operator==(const DataMapping&) const = default;
};
