#pragma once
// A lock for tasks: a task that finds it taken suspends instead of blocking its thread, and
// waiting tasks get it in the order they asked. `auto guard = co_await mutex.lock();`

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "Orvane/Runtime/Promise.h"
#include "Orvane/Runtime/Waiter.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

class AsyncMutex {
    struct State;

  public:
    // Holds the lock until destroyed or unlock()ed.
    class [[nodiscard]] Guard {
      public:
        Guard(Guard&& other) noexcept = default;
        Guard& operator=(Guard&& other) noexcept;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { unlock(); }

        void unlock();
        bool ownsLock() const { return state_ != nullptr; }

      private:
        friend class AsyncMutex;
        explicit Guard(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    class [[nodiscard]] LockAwaiter : public detail::WaitingAwaiter<LockAwaiter> {
      public:
        explicit LockAwaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}

        // The lock; CancellationException, without the lock, when the task was cancelled first.
        Guard await_resume();

      private:
        friend class detail::WaitingAwaiter<LockAwaiter>;
        bool suspend(std::coroutine_handle<> handle, const detail::PromiseBase& promise);

        std::shared_ptr<State> state_;
    };

    AsyncMutex();
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    LockAwaiter lock() const { return LockAwaiter(state_); }
    // The lock when it is free and nobody waits for it.
    std::optional<Guard> tryLock() const;
    bool isLocked() const;

  private:
    struct State {
        void unlock();

        veltra::Mutex mutex;
        bool locked GUARDED_BY(mutex) = false;
        std::deque<std::shared_ptr<detail::Waiter>> waiters GUARDED_BY(mutex);
    };

    std::shared_ptr<State> state_;
};

}  // namespace orvane
