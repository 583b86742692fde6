/*
 * Builds the form's widget handles from the engine's tree and passes state changes on to their
 * subscribers. make() works from the leaves up, choosing each class by widget kind or, failing
 * that, by whether the state is a container's. publish() replaces the current state and then calls
 * the subscribers. Both the state and the callback list change on the main thread, so calls from
 * other threads are queued there.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/OrvaneWidgets.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Precondition.h"

using orvane::widgets::WidgetState;
using orvane::widgets::WidgetTreeRef;

std::shared_ptr<OrvaneWidget> OrvaneWidget::make(const WidgetTreeRef& tree) {
    if (!tree)
        return nullptr;
    std::vector<std::shared_ptr<OrvaneWidget>> children;
    if (tree->children) {
        // A null child node leaves a null entry, which childId() skips.
        for (const WidgetTreeRef& child : *tree->children)
            children.push_back(make(child));
    }
    const std::string& kind = tree->widgetKind;
    if (kind == "ViewWidget")
        return std::make_shared<OrvaneViewWidget>(tree->id, tree->state, std::move(children));
    if (kind == "GroupWidget")
        return std::make_shared<OrvaneGroupWidget>(tree->id, tree->state, std::move(children));
    if (kind == "AddressWidget")
        return std::make_shared<OrvaneAddressWidget>(tree->id, tree->state, std::move(children));
    // This state is made just to test the kind; the widget's constructor makes its own from the
    // same record.
    if (dynamic_cast<const OrvaneContainerWidgetState*>(
            OrvaneWidgetState::make(tree->state, tree->id.hostId).get())) {
        return std::make_shared<OrvaneContainerWidget>(tree->id, tree->state, std::move(children));
    }
    return std::make_shared<OrvaneWidget>(tree->id, tree->state, std::move(children));
}

// id_ is declared before state_, so its host id is already in place when the state is made.
OrvaneWidget::OrvaneWidget(OrvaneWidgetId id, WidgetState record,
                           std::vector<std::shared_ptr<OrvaneWidget>> children)
    : id_(std::move(id)),
      state_(OrvaneWidgetState::make(std::move(record), id_.hostId)),
      children_(std::move(children)) {}

OrvaneView_Subscriber OrvaneWidget::onWidgetChangedCallback(StateCallback callback) {
    // Shared by the list entry and the returned subscriber: cancelling clears the flag, and the
    // next publish() that changes the state removes the entry.
    auto active = std::make_shared<bool>(true);
    if (Thread::isMainThread()) {
        // Registered before the first call, which uses the local copy: a callback that subscribes
        // again may reallocate the list. This call runs before the caller has its subscriber.
        callbacks_.push_back({active, callback});
        callback(state_);
    } else {
        // Registered and first called on the main thread, unless cancelled before.
        DispatchQueue::main()->async([self = shared_from_this(), active, callback] {
            if (!*active)
                return;
            self->callbacks_.push_back({active, callback});
            callback(self->state_);
        });
    }
    return OrvaneView_Subscriber(std::move(active));
}

void OrvaneWidget::publish(WidgetState record) {
    if (!Thread::isMainThread()) {
        DispatchQueue::main()->async(
            [self = shared_from_this(), record = std::move(record)] { self->publish(record); });
        return;
    }
    auto state = OrvaneWidgetState::make(std::move(record), id_.hostId);
    // Compares the contents, the record and host id, not the pointers.
    if (*state == *state_)
        return;
    state_ = std::move(state);
    std::erase_if(callbacks_, [](const Callback& callback) { return !*callback.active; });
    // A callback may subscribe or cancel; it never sees a record older than the current one.
    const auto callbacks = callbacks_;
    // If the first of two callbacks publishes record 2 while record 1 is being delivered, the
    // nested call gives record 2 to both. Back here, state_ is no longer the delivered pointer, so
    // the second callback is not given record 1 afterwards.
    const auto delivered = state_;
    for (const Callback& callback : callbacks) {
        if (*callback.active && state_ == delivered)
            callback.call(delivered);
    }
}

OrvaneContainerWidget::OrvaneContainerWidget(OrvaneWidgetId id, WidgetState record,
                                             std::vector<std::shared_ptr<OrvaneWidget>> children)
    : OrvaneWidget(std::move(id), std::move(record), std::move(children)) {
    veltra::precondition(
        dynamic_cast<const OrvaneContainerWidgetState*>(OrvaneWidget::state().get()) != nullptr,
        "A container widget shows a container state.");
}

// Hides the root's state() rather than overriding it, so the pointer's static type decides which
// one runs. publish() does not check the kind, hence the test here.
std::shared_ptr<const OrvaneContainerWidgetState> OrvaneContainerWidget::state() const {
    auto state = std::dynamic_pointer_cast<const OrvaneContainerWidgetState>(OrvaneWidget::state());
    veltra::precondition(state != nullptr, "A container widget shows a container state.");
    return state;
}

std::shared_ptr<OrvaneWidget> OrvaneContainerWidget::childId(const OrvaneWidgetId& id) const {
    for (const auto& child : childWidgets()) {
        if (child && child->id() == id)
            return child;
    }
    veltra::preconditionFailure("Cannot find child with given id: " + id.toString() +
                                ". Use id that can be found within widget model.");
}

OrvaneView_Subscriber OrvaneContainerWidget::onContainerChangedCallback(
    ContainerCallback callback) {
    return onWidgetChangedCallback(
        [callback = std::move(callback)](const std::shared_ptr<const OrvaneWidgetState>& state) {
            // The callback receives null when the published record is not a container's.
            callback(std::dynamic_pointer_cast<const OrvaneContainerWidgetState>(state));
        });
}

// Asks the root directly, so a record of another kind gives null here instead of stopping the
// process as the container's state() does.
std::shared_ptr<const OrvaneViewWidgetState> OrvaneViewWidget::state() const {
    return std::dynamic_pointer_cast<const OrvaneViewWidgetState>(OrvaneWidget::state());
}

std::shared_ptr<const OrvaneGroupState> OrvaneGroupWidget::state() const {
    return std::dynamic_pointer_cast<const OrvaneGroupState>(OrvaneWidget::state());
}

// Null for another kind, as with views and groups, so callers test the result.
std::shared_ptr<const OrvaneAddressState> OrvaneAddressWidget::state() const {
    return std::dynamic_pointer_cast<const OrvaneAddressState>(OrvaneWidget::state());
}
