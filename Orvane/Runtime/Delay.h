#pragma once
// `co_await delay(duration)`: suspends the task until `duration` has passed on the process clock,
// so a virtual clock decides when it ends. Cancellation ends the wait at once with a
// CancellationException.

#include <coroutine>
#include <memory>
#include <optional>

#include "Orvane/Runtime/Promise.h"
#include "Orvane/Runtime/Waiter.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace orvane {

class [[nodiscard]] Delay : public detail::WaitingAwaiter<Delay> {
  public:
    explicit Delay(Clock::Duration duration) : duration_(duration) {}

    void await_resume();

  private:
    friend class detail::WaitingAwaiter<Delay>;
    bool suspend(std::coroutine_handle<> handle, const detail::PromiseBase& promise);

    Clock::Duration duration_;
    std::optional<TimerScheduler::Token> timer_;
};

inline Delay delay(Clock::Duration duration) {
    return Delay(duration);
}

}  // namespace orvane
