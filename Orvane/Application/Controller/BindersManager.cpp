/*
 * Each change reads the current BinderState, derives the next one and publishes it through holder_
 * with a cause describing the change. The rules are checked while deriving, so a refused change
 * throws before anything is published. Reading and publishing are separate steps, so the order of
 * changes rests on the controller handling requests one after another.
 */
#include "Orvane/Application/Controller/BindersManager.h"

#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

BindersManager::BindersManager(StackBinderFactory& factory,
                               std::shared_ptr<LifecycleSubject> lifecycle,
                               ExecutorPtr mainExecutor)
    : holder_(BindersStateHolder::make(factory, std::move(lifecycle), std::move(mainExecutor))) {}

BinderPtr BindersManager::find(const ViewId& viewId) const {
    if (viewId == FORM_VIEW_ID)
        return form();
    return state()->find(viewId);
}

BinderPtr BindersManager::visible() const {
    BinderPtr binder = state()->visible();
    if (!binder)
        throw IllegalStateException("Missing visible view");
    return binder;
}

void BindersManager::add(const ViewId& viewId, bool visible,
                         const std::function<BinderPtr()>& producer) {
    BinderPtr binder = producer();
    const auto current = state();
    // False while no stack is visible yet. With stack 1 visible, a screen for stack 2 is added
    // with visible false, whatever the caller asked, so stack 1 stays in front.
    const bool differentStack =
        current->navigationId() && *current->navigationId() != viewId.navigationId();
    BinderState next = current->add(binder, visible && !differentStack);
    // The lambda is called before newState() returns, so it can refer to locals.
    holder_->newState(std::move(next), [&](BinderPtr previousVisible) {
        return BindersStateHolder::Creation{binder, std::move(previousVisible)};
    });
}

void BindersManager::remove(const ViewId& viewId) {
    const auto current = state();
    BinderPtr binder = current->findOrNull(viewId);
    if (!binder) {
        Logger::companion().debug("BindersManager", "Cannot find view: " + viewId.toString());
        return;
    }
    BinderState next = current->remove(viewId);
    // The cause holds the binder that has just left the stacks, which keeps it alive until the
    // main thread has stopped and destroyed it.
    holder_->newState(std::move(next), [&](BinderPtr previousVisible) {
        return BindersStateHolder::Removal{viewId, binder, std::move(previousVisible)};
    });
}

void BindersManager::changeVisibleStack(NavigationItemId navigationId) {
    const auto current = state();
    // Returning early avoids publishing a change that would have no effect.
    if (current->navigationId() == navigationId)
        return;
    BinderState next = current->changeStack(navigationId);
    holder_->newState(std::move(next), [](BinderPtr previousVisible) {
        return BindersStateHolder::Change{std::move(previousVisible)};
    });
}

}  // namespace orvane
