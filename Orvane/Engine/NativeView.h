#pragma once
// The base of a first-generation native screen that the host subclasses: it dispatches the
// user's tasks, renders states (each state object once) and applies one-shot effects, all on the
// main thread. Only its binder renders, applies, shows, hides and destroys it; the screen keeps
// no reference to its binder or engine, only the state getter the binder gave it.

#include <functional>
#include <memory>
#include <mutex>

#include "Orvane/Engine/ViewId.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Runtime/Subject.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

template <class S, class E, class T>
class View {
  public:
    explicit View(ViewId id) : id_(std::move(id)) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const ViewId& id() const { return id_; }

    // The tasks the view dispatches; a task reaches only the subscribers present when it is
    // dispatched.
    const Observable<T>& tasks() const { return tasks_; }
    // On the calling thread, any thread.
    void dispatch(T task) { tasks_.onNext(std::move(task)); }

    // The rendered state, else the state getter's, else null. Any thread.
    S state() const {
        std::function<S()> getter;
        {
            veltra::MutexLock lock(mutex_);
            if (rendered_)
                return rendered_;
            getter = stateGetter_;
        }
        return getter ? getter() : S{};
    }
    // IllegalStateException "View is already destroyed" when there is no state.
    S requireState() const {
        S current = state();
        if (!current)
            throw IllegalStateException("View is already destroyed");
        return current;
    }

    // For the binder: lets the view read the engine's state before its first render.
    void setStateGetter(std::function<S()> getter) {
        veltra::MutexLock lock(mutex_);
        stateGetter_ = std::move(getter);
    }
    // For the binder: renders `state` unless it is the very object rendered last.
    void internalRender(const S& state) {
        {
            veltra::MutexLock lock(mutex_);
            if (state == rendered_)
                return;
            rendered_ = state;
        }
        render(state);
    }
    // For the binder: forgets the rendered state and the state getter, then lets the host clean up.
    void internalDestroy() {
        S released;
        std::function<S()> getter;
        {
            veltra::MutexLock lock(mutex_);
            released = std::exchange(rendered_, S{});
            getter = std::exchange(stateGetter_, nullptr);
        }
        destroy();
    }

    virtual void render(const S& state) = 0;
    virtual void apply(const E& effect) = 0;
    virtual void show() {}
    virtual void hide() {}
    virtual void destroy() {}

  private:
    const ViewId id_;
    // Thread-safe itself (a subject takes its own lock): not guarded.
    Subject<T> tasks_;
    mutable veltra::Mutex mutex_;
    std::function<S()> stateGetter_ GUARDED_BY(mutex_);
    S rendered_ GUARDED_BY(mutex_){};
};

}  // namespace orvane
