/*
 * Keeps the lock in a shared state that the mutex, its awaiters and its guards hold together. A
 * free lock is taken at once; otherwise the task queues, and unlock() passes the lock on directly.
 * Waiters exist only while the lock is marked as taken.
 */
#include "Orvane/Runtime/AsyncMutex.h"

#include <algorithm>

#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

AsyncMutex::AsyncMutex() : state_(std::make_shared<State>()) {}

AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        // Releases the lock held so far before taking over the other guard's.
        unlock();
        state_ = std::move(other.state_);
    }
    return *this;
}

void AsyncMutex::Guard::unlock() {
    // Moving the state out empties the guard, so a second unlock() or the destructor does nothing.
    if (auto state = std::move(state_))
        state->unlock();
}

// Hands the lock to the first waiter that is still waiting, or frees it.
void AsyncMutex::State::unlock() {
    std::shared_ptr<detail::Waiter> next;
    {
        veltra::MutexLock lock(mutex);
        while (!waiters.empty()) {
            auto candidate = std::move(waiters.front());
            waiters.pop_front();
            if (candidate->claim()) {
                next = std::move(candidate);
                break;
            }
        }
        // On a handover the flag stays true, so no newcomer can take the lock before the chosen
        // waiter.
        if (!next)
            locked = false;
    }
    if (next)
        next->wake(false);
}

bool AsyncMutex::LockAwaiter::suspend(std::coroutine_handle<> handle,
                                      const detail::PromiseBase& promise) {
    if (cancelledBeforeWaiting(promise))
        return false;
    veltra::MutexLock lock(state_->mutex);
    if (!state_->locked) {
        state_->locked = true;
        return false;
    }
    const auto& waiter = startWaiting(handle, promise);
    // Clears out claimed waiters, which could otherwise pile up while one holder keeps the lock.
    std::erase_if(state_->waiters, [](const auto& other) { return other->isClaimed(); });
    state_->waiters.push_back(waiter);
    return waiter->finishArming();
}

AsyncMutex::Guard AsyncMutex::LockAwaiter::await_resume() {
    if (endWait())
        throw CancellationException();
    return Guard(state_);
}

std::optional<AsyncMutex::Guard> AsyncMutex::tryLock() const {
    veltra::MutexLock lock(state_->mutex);
    if (state_->locked)
        return std::nullopt;
    state_->locked = true;
    return Guard(state_);
}

bool AsyncMutex::isLocked() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->locked;
}

}  // namespace orvane
