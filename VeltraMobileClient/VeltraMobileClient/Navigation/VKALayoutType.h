#pragma once
// The kinds of post-login layout a configuration names.

#include <optional>
#include <string_view>

enum class VKALayoutType { legacy, tabBar, orvane };

// "legacy", "tabBar" or "orvane"; absent for any other text.
constexpr std::optional<VKALayoutType> layoutTypeNamed(std::string_view name) {
    if (name == "legacy")
        return VKALayoutType::legacy;
    if (name == "tabBar")
        return VKALayoutType::tabBar;
    if (name == "orvane")
        return VKALayoutType::orvane;
    return std::nullopt;
}
