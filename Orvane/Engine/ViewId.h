#pragma once
// Identities of screens: the navigation item (and view stack) a screen belongs to, and the
// screen's own id, a stack's root or a screen pushed on it. A screen id names the same screen
// whatever stack it is placed on: equality and hash read only its kind and number.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace orvane {

struct NavigationItemId {
    std::int32_t id = 0;
    bool operator==(const NavigationItemId&) const = default;
    auto operator<=>(const NavigationItemId&) const = default;
    std::int32_t hashCode() const { return id; }
    // "Id(id=3)"
    std::string toString() const { return "Id(id=" + std::to_string(id) + ")"; }
};

// Screens outside every stack; a seed that carries it goes on the visible stack.
inline constexpr NavigationItemId STACKLESS_NAV_ID{-1};

struct ViewIdRoot {
    std::int32_t id = 0;
    NavigationItemId navigationId;
};
struct ViewIdSimple {
    std::int32_t id = 0;
    NavigationItemId navigationId;
};

class ViewId {
  public:
    ViewId(ViewIdRoot root) : kind_(root) {}
    ViewId(ViewIdSimple simple) : kind_(simple) {}

    static ViewId root(std::int32_t id, NavigationItemId navigationId) {
        return ViewIdRoot{id, navigationId};
    }
    static ViewId simple(std::int32_t id, NavigationItemId navigationId) {
        return ViewIdSimple{id, navigationId};
    }

    bool isRoot() const { return kind_.index() == 0; }
    std::int32_t id() const {
        return std::visit([](const auto& kind) { return kind.id; }, kind_);
    }
    NavigationItemId navigationId() const {
        return std::visit([](const auto& kind) { return kind.navigationId; }, kind_);
    }
    // The same kind, with each given part replaced.
    ViewId copy(std::optional<std::int32_t> id = std::nullopt,
                std::optional<NavigationItemId> navigationId = std::nullopt) const {
        return std::visit(
            [&](auto kind) {
                if (id)
                    kind.id = *id;
                if (navigationId)
                    kind.navigationId = *navigationId;
                return ViewId(kind);
            },
            kind_);
    }
    // The same screen on another navigation item.
    ViewId withNavigationId(NavigationItemId navigationId) const {
        return copy(std::nullopt, navigationId);
    }
    // "Root(id=3, navigationId=Id(id=1))"
    std::string toString() const;
    std::int32_t hashCode() const { return id(); }

    // The same kind and number; the navigation item is not compared.
    bool operator==(const ViewId& other) const {
        return isRoot() == other.isRoot() && id() == other.id();
    }

  private:
    std::variant<ViewIdRoot, ViewIdSimple> kind_;
};

inline const ViewId APPLICATION_SHELL_VIEW_ID = ViewId::root(-1, STACKLESS_NAV_ID);
inline const ViewId FORM_VIEW_ID = ViewId::root(-2, STACKLESS_NAV_ID);

// The next number of a seeded screen: one process-wide counter, the first number is 1.
std::int32_t nextSeedViewNumber();

}  // namespace orvane

template <>
struct std::hash<orvane::ViewId> {
    std::size_t operator()(const orvane::ViewId& id) const noexcept {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(id.hashCode()));
    }
};
template <>
struct std::hash<orvane::NavigationItemId> {
    std::size_t operator()(const orvane::NavigationItemId& id) const noexcept {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(id.id));
    }
};
