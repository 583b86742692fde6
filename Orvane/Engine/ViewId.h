#pragma once
// Identities of screens: the navigation item (and view stack) a screen belongs to, and the
// screen's own id, a stack's root or a screen pushed on it.

#include <atomic>
#include <cstdint>
#include <string>
#include <variant>

namespace orvane {

struct NavigationItemId {
    std::int32_t id = 0;
    bool operator==(const NavigationItemId&) const = default;
    auto operator<=>(const NavigationItemId&) const = default;
};

// Screens outside every stack; a seed that carries it goes on the visible stack.
inline constexpr NavigationItemId STACKLESS_NAV_ID{-1};

struct ViewIdRoot {
    std::int32_t id = 0;
    NavigationItemId navigationId;
    bool operator==(const ViewIdRoot&) const = default;
};
struct ViewIdSimple {
    std::int32_t id = 0;
    NavigationItemId navigationId;
    bool operator==(const ViewIdSimple&) const = default;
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
    // The same kind and number on another navigation item.
    ViewId withNavigationId(NavigationItemId navigationId) const {
        return std::visit(
            [&](auto kind) {
                kind.navigationId = navigationId;
                return ViewId(kind);
            },
            kind_);
    }
    // "Root(id=3, navigationId=NavigationItem.Id(id=1))"
    std::string toString() const;

    bool operator==(const ViewId&) const = default;

  private:
    std::variant<ViewIdRoot, ViewIdSimple> kind_;
};

inline const ViewId APPLICATION_SHELL_VIEW_ID = ViewId::root(-1, STACKLESS_NAV_ID);
inline const ViewId FORM_VIEW_ID = ViewId::root(-2, STACKLESS_NAV_ID);

// The next id of a seeded screen: one process-wide counter, the first id is 1.
std::int32_t nextSeedViewNumber();

}  // namespace orvane
