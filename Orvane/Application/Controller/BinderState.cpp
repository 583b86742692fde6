/*
 * Looks up binders in the stacks and derives changed copies of them. Each changing operation first
 * checks its rules against the current value, then copies the stacks, edits the copy and wraps it
 * in a new value, so an exception leaves nothing half done. The copies share the binders
 * themselves, since only pointers are copied. No lifecycle method is called here.
 */
#include "Orvane/Application/Controller/BinderState.h"

#include <algorithm>

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

// A linear search over a vector keeps the stacks in creation order. The pointer refers into this
// value and must not outlive it.
const BinderState::Stack* BinderState::stack(NavigationItemId navigationId) const {
    auto it = std::find_if(stacks_.begin(), stacks_.end(),
                           [&](const auto& entry) { return entry.first == navigationId; });
    return it == stacks_.end() ? nullptr : &it->second;
}

BinderPtr BinderState::findOrNull(const ViewId& viewId) const {
    for (const auto& [navigationId, binders] : stacks_)
        for (const BinderPtr& binder : binders)
            if (binder->viewId() == viewId)
                return binder;
    return nullptr;
}

BinderPtr BinderState::find(const ViewId& viewId) const {
    BinderPtr binder = findOrNull(viewId);
    if (!binder)
        throw IllegalArgumentException("Missing view");
    return binder;
}

const BinderPtr& BinderState::top(NavigationItemId navigationId) const {
    const Stack* binders = stack(navigationId);
    if (!binders)
        throw IllegalArgumentException("Missing view stack");
    // back() relies on no stack being empty, which add() and remove() maintain.
    return binders->back();
}

BinderPtr BinderState::visible() const {
    // Null only while no stack has been chosen, as in a default-constructed value.
    return navigationId_ ? top(*navigationId_) : nullptr;
}

void BinderState::forEach(const std::function<void(const BinderPtr&)>& f) const {
    for (const auto& [navigationId, binders] : stacks_)
        for (const BinderPtr& binder : binders)
            f(binder);
}

BinderState BinderState::changeStack(NavigationItemId navigationId) const {
    // Checked here because visible() would otherwise throw later, far from the wrong request.
    if (!stack(navigationId))
        throw IllegalArgumentException("Missing view stack");
    return BinderState(stacks_, navigationId);
}

BinderState BinderState::add(const BinderPtr& binder, bool visible) const {
    const NavigationItemId nav = binder->viewId().navigationId();
    const Stack* existing = stack(nav);
    if (binder->viewId().isRoot()) {
        if (existing)
            throw IllegalArgumentException("Cannot add root to existing stack");
    } else if (!existing) {
        throw IllegalArgumentException("Missing view stack");
    }
    Stacks stacks = stacks_;
    // The first stack becomes visible even when not asked to. Adding root 1 to an empty value with
    // visible false still gives navigation id 1; adding root 2 the same way then leaves 1 visible.
    const std::optional<NavigationItemId> navigationId =
        visible || stacks.empty() ? std::optional(nav) : navigationId_;
    // `existing` points into this value's stacks, so the matching entry has to be found again in
    // the copy.
    if (existing) {
        for (auto& [id, binders] : stacks)
            if (id == nav)
                binders.push_back(binder);
    } else {
        stacks.emplace_back(nav, Stack{binder});
    }
    return BinderState(std::move(stacks), navigationId);
}

BinderState BinderState::remove(const ViewId& viewId) const {
    const NavigationItemId nav = viewId.navigationId();
    // top() also rejects an unknown stack before the other checks. For a stack of root, A, B,
    // removing B leaves root, A, while removing A or the root throws. Refusing the root is what
    // keeps every stack non-empty.
    const BinderPtr& topBinder = top(nav);
    if (viewId.isRoot())
        throw IllegalStateException("Cannot remove stack root");
    if (topBinder->viewId() != viewId)
        throw IllegalArgumentException("Unable to harvest view not from stack top");
    Stacks stacks = stacks_;
    for (auto& [id, binders] : stacks)
        if (id == nav)
            binders.pop_back();
    return BinderState(std::move(stacks), navigationId_);
}

}  // namespace orvane
