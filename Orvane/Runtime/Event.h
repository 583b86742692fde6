#pragma once
// A one-shot signal that tasks wait for: the end of a launched job, the result of a shared task.

#include <coroutine>
#include <memory>
#include <mutex>
#include <vector>

#include "Orvane/Runtime/Promise.h"
#include "Orvane/Runtime/Waiter.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane::detail {

class Event : public std::enable_shared_from_this<Event> {
  public:
    // Wakes every waiting task; later waits end at once. Only the first call counts.
    void set();
    bool isSet() const;

    // `co_await event->wait()`. A cancelled waiter throws CancellationException.
    class [[nodiscard]] Awaiter : public WaitingAwaiter<Awaiter> {
      public:
        explicit Awaiter(std::shared_ptr<Event> event) : event_(std::move(event)) {}

        void await_resume();

      private:
        friend class WaitingAwaiter<Awaiter>;
        bool suspend(std::coroutine_handle<> handle, const PromiseBase& promise);

        std::shared_ptr<Event> event_;
    };

    Awaiter wait() { return Awaiter(shared_from_this()); }

  private:
    mutable veltra::Mutex mutex_;
    bool set_ GUARDED_BY(mutex_) = false;
    std::vector<std::shared_ptr<Waiter>> waiters_ GUARDED_BY(mutex_);
};

}  // namespace orvane::detail
