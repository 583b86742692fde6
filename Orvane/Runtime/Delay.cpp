/*
 * Races a timer against cancellation: the timer's callback wakes the task only if it wins the
 * claim on the waiter.
 */
#include "Orvane/Runtime/Delay.h"

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

bool Delay::suspend(std::coroutine_handle<> handle, const detail::PromiseBase& promise) {
    if (cancelledBeforeWaiting(promise) || duration_ <= Clock::Duration::zero())
        return false;
    const auto& waiter = startWaiting(handle, promise);
    // The lambda copies the waiter's pointer, not the reference, so a late callback does not
    // depend on this awaiter.
    timer_ = TimerScheduler::shared().schedule(Clock::deadlineAfter(duration_), [waiter] {
        if (waiter->claim())
            waiter->wake(false);
    });
    return waiter->finishArming();
}

void Delay::await_resume() {
    if (!endWait())
        return;
    // timer_ stays empty when suspend() returned before scheduling.
    if (timer_)
        TimerScheduler::shared().cancel(*timer_);
    throw CancellationException();
}

}  // namespace orvane
