#pragma once
// The base of a legacy native screen that the host subclasses: it dispatches the user's tasks,
// renders states (each state object once) and applies one-shot effects, all on the main thread.

#include <functional>
#include <memory>
#include <mutex>

#include "Orvane/Runtime/Subject.h"

namespace orvane {

template <class S, class E, class T>
class View {
  public:
    virtual ~View() = default;

    // The tasks the view dispatches.
    const Observable<T>& tasks() const { return tasks_; }
    void dispatch(T task) { tasks_.onNext(std::move(task)); }

    // Lets the view read the current state before its first render.
    void setStateGetter(std::function<S()> getter) { stateGetter_ = std::move(getter); }
    // The rendered state, else the state getter's.
    S state() const {
        if (rendered_)
            return rendered_;
        return stateGetter_ ? stateGetter_() : S{};
    }

    // Renders `state` unless it is the state object rendered last.
    void internalRender(const S& state) {
        if (state == rendered_)
            return;
        rendered_ = state;
        render(state);
    }
    // Forgets the rendered state and the state getter, then lets the host clean up.
    void internalDestroy() {
        rendered_ = S{};
        stateGetter_ = nullptr;
        destroy();
    }

    virtual void render(const S& state) = 0;
    virtual void apply(const E&) {}
    virtual void show() {}
    virtual void hide() {}
    virtual void destroy() {}

  private:
    Subject<T> tasks_;
    std::function<S()> stateGetter_;
    S rendered_{};
};

}  // namespace orvane
