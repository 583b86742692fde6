#pragma once
// A suspended task waiting for an event or for its cancellation, whichever comes first. The
// building block of every awaitable of the runtime that waits on something outside the task.
//
// Protocol: the awaiter makes a Waiter in await_suspend, watches the task's stop token, hands the
// waiter to its event source, and returns finishArming(). A waker first claim()s the waiter (only
// one succeeds, so an event and a cancellation never both resume it), then calls wake(). A wake
// that comes while the awaiter is still arming makes finishArming() return false, so the task
// goes on inline and is never resumed twice. await_resume calls unwatch() before anything else.

#include <atomic>
#include <coroutine>
#include <optional>
#include <stop_token>

#include "Orvane/Runtime/Executor.h"
#include "Orvane/Runtime/Promise.h"

namespace orvane::detail {

class Waiter {
  public:
    Waiter(std::coroutine_handle<> handle, ExecutorPtr executor)
        : handle_(handle), executor_(std::move(executor)) {}
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // True for the first caller only.
    bool claim() { return !claimed_.exchange(true, std::memory_order_acq_rel); }
    bool isClaimed() const { return claimed_.load(std::memory_order_acquire); }
    // After a successful claim: resumes the task on its executor (the background pool when it has
    // none), unless it is still arming.
    void wake(bool cancelled);

    // Cancellation of `token` claims and wakes the waiter as cancelled.
    void watch(std::stop_token token);
    void unwatch() { stopCallback_.reset(); }
    // True when the task is to stay suspended.
    bool finishArming() { return !armed_.exchange(true, std::memory_order_acq_rel); }
    bool wasCancelled() const { return cancelled_; }

  private:
    struct OnStop {
        Waiter* waiter;
        void operator()() const noexcept {
            if (waiter->claim())
                waiter->wake(true);
        }
    };

    std::coroutine_handle<> handle_;
    ExecutorPtr executor_;
    std::atomic<bool> claimed_{false};
    std::atomic<bool> armed_{false};
    bool cancelled_ = false;
    std::optional<std::stop_callback<OnStop>> stopCallback_;
};

// Resumes `handle` through `executor`, or on the background pool when there is none.
void resumeOn(const ExecutorPtr& executor, std::coroutine_handle<> handle);

// Base of the awaiters that wait for something outside the task. await_suspend hands the task's
// promise to `Derived::suspend(handle, promise)`, which returns whether the task stays suspended.
template <class Derived>
class WaitingAwaiter {
  public:
    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        const PromiseBase& promise = handle.promise();
        return static_cast<Derived*>(this)->suspend(handle, promise);
    }

  protected:
    // True when the task is cancelled already; it then goes on and endWait() reports it.
    bool cancelledBeforeWaiting(const PromiseBase& promise) {
        cancelled_ = promise.stopRequested();
        return cancelled_;
    }
    // The waiter for this wait, already watching the task's cancellation.
    const std::shared_ptr<Waiter>& startWaiting(std::coroutine_handle<> handle,
                                                const PromiseBase& promise) {
        waiter_ = std::make_shared<Waiter>(handle, promise.executor());
        waiter_->watch(promise.stopToken());
        return waiter_;
    }
    // First thing in await_resume: true when the wait ended by cancellation.
    bool endWait() {
        if (waiter_) {
            waiter_->unwatch();
            cancelled_ = waiter_->wasCancelled();
        }
        return cancelled_;
    }

  private:
    std::shared_ptr<Waiter> waiter_;
    bool cancelled_ = false;
};

}  // namespace orvane::detail
