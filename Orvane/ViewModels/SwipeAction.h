#pragma once
// A configured swipe action of a list view: the name by which its list items act on a tap, and how
// it shows.

#include <optional>
#include <string>

namespace orvane {

struct SwipeAction {
    std::string name;
    std::optional<std::string> format;
    std::optional<std::string> icon;
    std::optional<std::string> label;
    bool operator==(const SwipeAction&) const = default;
    // "SwipeAction(name=…, format=…, icon=…, label=…)", an absent text as null.
    std::string toString() const {
        return "SwipeAction(name=" + name + ", format=" + format.value_or("null") +
               ", icon=" + icon.value_or("null") + ", label=" + label.value_or("null") + ")";
    }
};

}  // namespace orvane
