#pragma once
// The view stacks as an immutable value: one stack of binders per navigation item (bottom first,
// stacks in the order they were made) and the visible stack. Every stack holds at least one
// binder, a root at its bottom and simple screens above it. Operations return a new value and
// leave this one as it was, also when they fail.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Orvane/Application/Controller/StackBinders.h"

namespace orvane {

using BinderPtr = std::shared_ptr<StackBinder>;

class BinderState {
  public:
    using Stack = std::vector<BinderPtr>;
    using Stacks = std::vector<std::pair<NavigationItemId, Stack>>;

    BinderState() = default;
    BinderState(Stacks stacks, std::optional<NavigationItemId> navigationId)
        : stacks_(std::move(stacks)), navigationId_(navigationId) {}

    const Stacks& stacks() const { return stacks_; }
    const std::optional<NavigationItemId>& navigationId() const { return navigationId_; }
    bool empty() const { return stacks_.empty(); }

    // IllegalArgumentException "Missing view".
    BinderPtr find(const ViewId& viewId) const;
    BinderPtr findOrNull(const ViewId& viewId) const;
    // IllegalArgumentException "Missing view stack".
    const BinderPtr& top(NavigationItemId navigationId) const;
    BinderPtr visible() const;
    // Stacks in order, each bottom to top.
    void forEach(const std::function<void(const BinderPtr&)>& f) const;

    // IllegalArgumentException "Missing view stack"; this value when already visible.
    BinderState changeStack(NavigationItemId navigationId) const;
    // A root starts a stack (IllegalArgumentException "Cannot add root to existing stack"); a
    // simple screen is pushed on its stack (IllegalArgumentException "Missing view stack"). The
    // visible stack changes only when `visible` is set or this is the first stack.
    BinderState add(const BinderPtr& binder, bool visible) const;
    // Pops the top of its stack: IllegalStateException "Cannot remove stack root" for a root,
    // IllegalArgumentException "Unable to harvest view not from stack top" below the top.
    BinderState remove(const ViewId& viewId) const;

  private:
    const Stack* stack(NavigationItemId navigationId) const;

    Stacks stacks_;
    std::optional<NavigationItemId> navigationId_;
};

}  // namespace orvane
