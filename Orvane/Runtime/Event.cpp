/*
 * Guards a flag and a waiter list with one mutex, so a task either sees the flag set and goes on,
 * or is listed before set() takes the list.
 */
#include "Orvane/Runtime/Event.h"

#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane::detail {

void Event::set() {
    std::vector<std::shared_ptr<Waiter>> waiters;
    {
        veltra::MutexLock lock(mutex_);
        if (set_)
            return;
        set_ = true;
        waiters.swap(waiters_);
    }
    // The lock is released by now, so code run by wake() can use this event without blocking on
    // mutex_.
    for (auto& waiter : waiters) {
        if (waiter->claim())
            waiter->wake(false);
    }
}

bool Event::isSet() const {
    veltra::MutexLock lock(mutex_);
    return set_;
}

bool Event::Awaiter::suspend(std::coroutine_handle<> handle, const PromiseBase& promise) {
    if (cancelledBeforeWaiting(promise))
        return false;
    veltra::MutexLock lock(event_->mutex_);
    if (event_->set_)
        return false;
    const auto& waiter = startWaiting(handle, promise);
    // Drops waiters already claimed, so ended waits do not pile up while the event stays unset.
    std::erase_if(event_->waiters_, [](const auto& other) { return other->isClaimed(); });
    event_->waiters_.push_back(waiter);
    return waiter->finishArming();
}

void Event::Awaiter::await_resume() {
    if (endWait())
        throw CancellationException();
}

}  // namespace orvane::detail
