#pragma once
// The configuration a page hands the "list" view component: the header, the data page the rows
// come from, which properties fill a row (with their skin formats and value types) and the
// actions of a tap and of the swipes. Decoding is strict: a missing required member or one of the
// wrong kind rejects the whole configuration; only a text element's "format" and "type" fall
// back to none.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/PropertyList.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListCellSkin.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"

enum class CellLayout { titleWithImage, titleAndSubtitleWithImage };
std::string_view rawValue(CellLayout layout);

struct ListComponentHeaderConfiguration {
    struct Title {
        std::optional<std::string> value;
        bool operator==(const Title&) const = default;
    };
    std::optional<bool> isHidden;
    std::optional<Title> title;
    bool operator==(const ListComponentHeaderConfiguration&) const = default;
};

struct ListSourceConfiguration {
    // The data page's name.
    std::string id;
    bool operator==(const ListSourceConfiguration&) const = default;
};

struct ListContentConfiguration {
    struct TextElement {
        std::string source;
        std::optional<std::string> format;
        std::optional<ListFieldContentType> type;
        bool operator==(const TextElement&) const = default;
    };
    struct IconElement {
        enum class Type { icon, png };
        std::string source;
        std::optional<std::string> format;
        std::optional<Type> type;
        bool operator==(const IconElement&) const = default;
    };
    TextElement title;
    std::optional<std::vector<TextElement>> description;
    std::optional<IconElement> icon;
    std::optional<TextElement> status;
    std::optional<std::string> format;
    bool operator==(const ListContentConfiguration&) const = default;
};

struct ListContextualAction {
    std::optional<std::string> name;
    std::optional<std::string> format;
    std::optional<std::string> icon;
    // A JSON object, handed back to the page when the action is chosen.
    std::optional<PropertyList> userInfo;
    bool operator==(const ListContextualAction&) const = default;
};

struct ListActionsConfiguration {
    std::optional<std::vector<ListContextualAction>> click;
    std::optional<std::vector<ListContextualAction>> swipeLeft;
    std::optional<std::vector<ListContextualAction>> swipeRight;
    bool operator==(const ListActionsConfiguration&) const = default;
};

struct ListComponentConfiguration {
    std::optional<std::string> key;
    ListComponentHeaderConfiguration header;
    ListSourceConfiguration source;
    ListContentConfiguration content;
    ListActionsConfiguration actions;
    bool operator==(const ListComponentConfiguration&) const = default;

    // Nothing when the JSON text is not a valid configuration.
    static std::optional<ListComponentConfiguration> fromJSON(std::string_view json);

    // `titleAndSubtitleWithImage` with a status or a non-empty description.
    CellLayout cellLayout() const;
};

// The skin formats the content names: the title's, the first description's and the status's.
ListLayoutConfiguration listLayoutConfiguration(const ListContentConfiguration& content);
// The data page's properties that fill a row.
DataMapping dataMapping(const ListContentConfiguration& content);
