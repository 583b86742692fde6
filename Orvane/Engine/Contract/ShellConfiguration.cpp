#include "Orvane/Engine/Contract/ShellConfiguration.h"

namespace orvane {

NavigationItemId id(const NavigationItem& item) {
    return std::visit([](const auto& member) { return member.id; }, item);
}

const std::string& label(const NavigationItem& item) {
    return std::visit([](const auto& member) -> const std::string& { return member.label; }, item);
}

const std::string& icon(const NavigationItem& item) {
    return std::visit([](const auto& member) -> const std::string& { return member.icon; }, item);
}

}  // namespace orvane
