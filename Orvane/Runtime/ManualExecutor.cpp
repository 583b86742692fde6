/*
 * Queues posted work until runOne() or runAll() runs it on the calling thread. While an item runs,
 * a thread-local pointer names its executor, which is what isCurrent() compares. An optional
 * WorkSignal counts posts, so a waiter can sleep until the count moves.
 */
#include "Orvane/Runtime/ManualExecutor.h"
#include "Platform/Foundation/Mutex.h"

#include <utility>

namespace orvane {

namespace {
thread_local const ManualExecutor* runningExecutor = nullptr;
}

void WorkSignal::notify() {
    veltra::MutexLock lock(mutex_);
    ++count_;
    changed_.notify_all();
}

std::uint64_t WorkSignal::count() const {
    veltra::MutexLock lock(mutex_);
    return count_;
}

bool WorkSignal::waitPast(std::uint64_t seen, std::chrono::steady_clock::duration limit) const {
    veltra::MutexLock lock(mutex_);
    // Testing the count keeps an earlier post from being missed: with `seen` 3 and the count
    // already 4, this returns true without sleeping.
    return lock.waitFor(changed_, limit, [&]() REQUIRES(mutex_) { return count_ > seen; });
}

ManualExecutor::ManualExecutor(std::string name, std::shared_ptr<WorkSignal> signal)
    : name_(std::move(name)), signal_(std::move(signal)) {}

void ManualExecutor::post(UniqueFunction<void()> work) {
    {
        veltra::MutexLock lock(mutex_);
        queue_.push_back(std::move(work));
    }
    // The item is queued before the count rises, so a waiter never wakes ahead of it.
    if (signal_)
        signal_->notify();
}

bool ManualExecutor::isCurrent() const {
    return runningExecutor == this;
}

bool ManualExecutor::runOne() {
    UniqueFunction<void()> work;
    {
        veltra::MutexLock lock(mutex_);
        if (queue_.empty())
            return false;
        work = std::move(queue_.front());
        queue_.pop_front();
    }
    // The destructor restores the outer executor even when the work throws, and nested runs of
    // different executors unwind correctly.
    struct Running {
        explicit Running(const ManualExecutor* executor)
            : outer(std::exchange(runningExecutor, executor)) {}
        ~Running() { runningExecutor = outer; }
        const ManualExecutor* outer;
    } running(this);
    // mutex_ is free here, so the work may post to this same executor.
    work();
    return true;
}

std::size_t ManualExecutor::runAll() {
    std::size_t count = 0;
    while (runOne())
        ++count;
    return count;
}

std::size_t ManualExecutor::pending() const {
    veltra::MutexLock lock(mutex_);
    return queue_.size();
}

}  // namespace orvane
