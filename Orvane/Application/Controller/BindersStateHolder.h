#pragma once
// Holds the current view stacks, publishes each new value with its cause, and brings the binders
// through their lifecycle on the main thread: in step with the stacks (a screen created, removed,
// a stack made visible) and with the application's lifecycle. The shell and form binders live
// beside the stacks and follow the application's lifecycle only. A failure while reacting is
// reported and the reactions go on with the next value. Reactions run on the main thread; any
// thread may read or publish the stacks.

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "Orvane/Application/Controller/BinderState.h"
#include "Orvane/Engine/Lifecycle.h"
#include "Orvane/Runtime/BehaviorSubject.h"
#include "Orvane/Runtime/Executor.h"

namespace orvane {

using LifecycleSubject = BehaviorSubject<LifecycleState>;

class BindersStateHolder final : public std::enable_shared_from_this<BindersStateHolder> {
  public:
    struct Init {
        bool operator==(const Init&) const = default;
    };
    struct Creation {
        BinderPtr binder;
        BinderPtr previousVisible;
        bool operator==(const Creation&) const = default;
    };
    struct Removal {
        ViewId viewId;
        BinderPtr binder;
        BinderPtr previousVisible;
        bool operator==(const Removal&) const = default;
    };
    struct Change {
        BinderPtr previousVisible;
        bool operator==(const Change&) const = default;
    };
    using Cause = std::variant<Init, Creation, Removal, Change>;

    struct NewState {
        std::shared_ptr<const BinderState> state;
        Cause cause;
    };

    // Makes the shell binder, then the form binder, and starts reacting on `mainExecutor`.
    static std::shared_ptr<BindersStateHolder> make(
        StackBinderFactory& factory, std::shared_ptr<LifecycleSubject> lifecycle,
        ExecutorPtr mainExecutor = orvane::mainExecutor());
    ~BindersStateHolder();

    const std::shared_ptr<ApplicationShellStackBinder>& applicationShell() const {
        return applicationShell_;
    }
    const std::shared_ptr<FormStackBinder>& form() const { return form_; }
    std::shared_ptr<const BinderState> state() const;

    // Publishes `state` with the cause made from the binder visible before the change. The value
    // changes at once; the reactions follow on the main thread.
    void newState(BinderState state, const std::function<Cause(BinderPtr previousVisible)>& cause);

    // "Creation(binder=..., previousVisible=...)" and so on; an absent binder prints as "null".
    static std::string toString(const Cause& cause);

  private:
    struct Token {};

  public:
    BindersStateHolder(Token, std::shared_ptr<LifecycleSubject> lifecycle,
                       std::shared_ptr<ApplicationShellStackBinder> applicationShell,
                       std::shared_ptr<FormStackBinder> form);

  private:
    void subscribe(ExecutorPtr mainExecutor);
    bool started() const;
    void react(const NewState& newState);
    void react(LifecycleState value);
    void updateVisibility(const BinderPtr& previous, const BinderPtr& next, bool previousHidden);
    void onLifecycleEnded();

    const std::shared_ptr<LifecycleSubject> lifecycle_;
    const std::shared_ptr<ApplicationShellStackBinder> applicationShell_;
    const std::shared_ptr<FormStackBinder> form_;
    BehaviorSubject<NewState> stateSubject_;
    Subscription stateSubscription_;
    Subscription lifecycleSubscription_;
    // What the main thread has reacted to so far. The two streams reach the main thread
    // independently, so lifecycle calls go by these rather than by the latest values: a screen
    // whose creation is still queued is started by its own reaction, never twice.
    std::shared_ptr<const BinderState> reacted_ = std::make_shared<const BinderState>();
    LifecycleState reactedLifecycle_ = LifecycleState::PREINIT;
};

}  // namespace orvane
