/*
 * Each struct pairs its members, with their defaults, with a fields() table that ties a JSON key
 * to a member pointer. VKALayoutConfiguration nests the smaller structs by value, and its own
 * table names them as sub-sections. Enum members get their JSON spelling from the EnumNames
 * specializations, which stand before the structs that use them.
 */
#pragma once
// The "layout" section of the client configuration: which main screen the application shows and
// how its action sheets, floating action button, header and tab bar behave.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "VeltraMobileClient/VeltraMobileClient/Navigation/VKALayoutType.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/ConfigurationCoding.h"

enum class VKATabBarItemStyle { defaultStyle, iconsOnly };

template <>
struct configuration_coding::EnumNames<VKALayoutType> {
    static constexpr std::string_view typeName = "VKALayoutType";
    // The size is written out by hand and must grow with the list. Too small a number does not
    // compile, while too large a one silently adds entries with an empty name for the enumerator
    // of value zero.
    static constexpr std::array<std::pair<VKALayoutType, std::string_view>, 3> cases{{
        {VKALayoutType::legacy, "legacy"},
        {VKALayoutType::tabBar, "tabBar"},
        {VKALayoutType::orvane, "orvane"},
    }};
};

template <>
struct configuration_coding::EnumNames<VKATabBarItemStyle> {
    static constexpr std::string_view typeName = "VKATabBarItemStyle";
    static constexpr std::array<std::pair<VKATabBarItemStyle, std::string_view>, 2> cases{{
        {VKATabBarItemStyle::defaultStyle, "default"},
        {VKATabBarItemStyle::iconsOnly, "iconsOnly"},
    }};
};

struct VKAActionSheetsConfiguration {
    bool enabled = false;

    static constexpr auto fields() {
        using configuration_coding::field;
        return std::tuple{field("enabled", &VKAActionSheetsConfiguration::enabled)};
    }
    bool operator==(const VKAActionSheetsConfiguration&) const = default;
};

struct VKAFABConfiguration {
    bool centered = false;

    static constexpr auto fields() {
        using configuration_coding::field;
        return std::tuple{field("centered", &VKAFABConfiguration::centered)};
    }
    bool operator==(const VKAFABConfiguration&) const = default;
};

struct VKAHeaderConfiguration {
    // The only flag in this section that starts as true: a header stays hidden unless the
    // configuration says otherwise.
    bool hidden = true;

    static constexpr auto fields() {
        using configuration_coding::field;
        return std::tuple{field("hidden", &VKAHeaderConfiguration::hidden)};
    }
    bool operator==(const VKAHeaderConfiguration&) const = default;
};

struct VKATabBarLayoutConfiguration {
    VKATabBarItemStyle itemStyle = VKATabBarItemStyle::defaultStyle;
    bool hideBarsOnScroll = false;
    // When unset, VKAConfigurationManager does not touch the SDK's navigation rule.
    std::optional<std::string> navigationRule;

    static constexpr auto fields() {
        using configuration_coding::field;
        using Self = VKATabBarLayoutConfiguration;
        // A member added to the struct needs an entry here as well. The defaulted comparison picks
        // it up by itself, but this table does not.
        return std::tuple{field("itemStyle", &Self::itemStyle),
                          field("hideBarsOnScroll", &Self::hideBarsOnScroll),
                          field("navigationRule", &Self::navigationRule)};
    }
    bool operator==(const VKATabBarLayoutConfiguration&) const = default;
};

struct VKALayoutConfiguration {
    // Held by value, so a default layout is complete and code can read tabBar.navigationRule
    // without testing for a missing sub-section.
    VKAActionSheetsConfiguration actionSheets;
    VKAFABConfiguration fab;
    VKAHeaderConfiguration header;
    VKATabBarLayoutConfiguration tabBar;
    VKALayoutType type = VKALayoutType::legacy;

    static constexpr auto fields() {
        using configuration_coding::field;
        using Self = VKALayoutConfiguration;
        return std::tuple{field("actionSheets", &Self::actionSheets), field("fab", &Self::fab),
                          field("header", &Self::header), field("tabBar", &Self::tabBar),
                          field("type", &Self::type)};
    }
    // Compares the nested structs member by member too, so two layouts are equal when their
    // settings are, whichever objects hold them.
    bool operator==(const VKALayoutConfiguration&) const = default;
};
