#pragma once
// A result that many tasks can wait for: a load started once and awaited by every caller that
// needs it, or a result completed from outside (a callback). Each awaiter gets a copy of the value
// or the same exception. A copy of a SharedTask refers to the same result.

#include <memory>
#include <mutex>
#include <stop_token>
#include <type_traits>

#include "Orvane/Runtime/Event.h"
#include "Orvane/Runtime/Task.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

template <class T>
class SharedTask {
    static_assert(std::is_void_v<T> || std::is_copy_constructible_v<T>,
                  "every awaiter gets its own copy of the value");
    // Declared before Awaiter, which names it.
    struct State;

  public:
    // A result that complete() or fail() will settle.
    static SharedTask pending() { return SharedTask(); }

    // Starts `task` now on `executor` (inline when null), cancelled through `token`.
    static SharedTask start(Task<T> task, ExecutorPtr executor, std::stop_token token = {}) {
        SharedTask shared;
        detail::startDetached(
            std::move(task), TaskContext{std::move(executor), std::move(token)},
            [shared](detail::Outcome<T> outcome) { shared.settle(std::move(outcome)); });
        return shared;
    }

    // The first settlement wins; true when this one did.
    bool settle(detail::Outcome<T> outcome) const {
        {
            veltra::MutexLock lock(state_->mutex);
            if (state_->outcome.isReady())
                return false;
            state_->outcome = std::move(outcome);
        }
        state_->ended->set();
        return true;
    }
    template <class U = T>
    requires(!std::is_void_v<U>) bool complete(U value) const {
        detail::Outcome<T> outcome;
        outcome.value.emplace(std::move(value));
        return settle(std::move(outcome));
    }
    bool complete() const requires std::is_void_v<T> {
        detail::Outcome<T> outcome;
        outcome.value.emplace();
        return settle(std::move(outcome));
    }
    bool fail(std::exception_ptr error) const {
        detail::Outcome<T> outcome;
        outcome.error = std::move(error);
        return settle(std::move(outcome));
    }

    bool isCompleted() const { return state_->ended->isSet(); }

    // `co_await shared`: the value or the exception once settled. A cancelled awaiter stops
    // waiting with CancellationException; the result itself is not affected.
    class [[nodiscard]] Awaiter {
      public:
        explicit Awaiter(std::shared_ptr<typename SharedTask::State> state)
            : state_(std::move(state)), wait_(state_->ended->wait()) {}

        bool await_ready() const noexcept { return false; }
        template <class P>
        bool await_suspend(std::coroutine_handle<P> handle) {
            return wait_.await_suspend(handle);
        }
        T await_resume() {
            wait_.await_resume();
            veltra::MutexLock lock(state_->mutex);
            return state_->outcome.copy();
        }

      private:
        std::shared_ptr<typename SharedTask::State> state_;
        detail::Event::Awaiter wait_;
    };

    Awaiter operator co_await() const { return Awaiter(state_); }

    friend bool operator==(const SharedTask& a, const SharedTask& b) {
        return a.state_ == b.state_;
    }

  private:
    struct State {
        veltra::Mutex mutex;
        detail::Outcome<T> outcome GUARDED_BY(mutex);
        const std::shared_ptr<detail::Event> ended = std::make_shared<detail::Event>();
    };

    SharedTask() : state_(std::make_shared<State>()) {}

    std::shared_ptr<State> state_;
};

}  // namespace orvane
