#pragma once
// A first-in first-out hand-off between one producing and one consuming thread whose contents are
// bounded by a total weight (bytes, say): a push waits while the queue is full, a pop while it is
// empty. A full queue wakes its producer only once it is half empty, so that the two threads do
// not take turns element by element. Closing wakes both: later pushes are refused, and pops drain
// what is left, then answer nothing. An element heavier than the bound still passes, alone, so
// that no element is stuck.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include "Platform/Foundation/Mutex.h"

template <class T>
class BoundedQueue {
  public:
    explicit BoundedQueue(std::size_t maximumWeight) : maximumWeight_(maximumWeight) {}
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // False, and the element dropped, once the queue is closed.
    bool push(T element, std::size_t weight) {
        veltra::MutexLock lock(mutex_);
        lock.wait(roomOrClosed_, [&]() REQUIRES(mutex_) {
            return closed_ || elements_.empty() || weight_ + weight <= maximumWeight_;
        });
        if (closed_)
            return false;
        weight_ += weight;
        elements_.emplace_back(std::move(element), weight);
        lock.unlock();
        elementOrClosed_.notify_one();
        return true;
    }

    // The oldest element; nothing once the queue is closed and empty.
    std::optional<T> pop() {
        veltra::MutexLock lock(mutex_);
        lock.wait(elementOrClosed_,
                  [&]() REQUIRES(mutex_) { return closed_ || !elements_.empty(); });
        return takeFront(lock);
    }

    // The oldest element when there is one and `accept` takes it; never waits.
    template <class Predicate>
    std::optional<T> tryPopIf(Predicate&& accept) {
        veltra::MutexLock lock(mutex_);
        if (elements_.empty() || !accept(std::as_const(elements_.front().first)))
            return std::nullopt;
        return takeFront(lock);
    }

    void close() {
        {
            veltra::MutexLock lock(mutex_);
            closed_ = true;
        }
        roomOrClosed_.notify_all();
        elementOrClosed_.notify_all();
    }

    bool isClosed() const {
        veltra::MutexLock lock(mutex_);
        return closed_;
    }

  private:
    // Unchecked: the analysis cannot follow the caller's lock given up through a reference.
    std::optional<T> takeFront(veltra::MutexLock& lock) NO_THREAD_SAFETY_ANALYSIS {
        if (elements_.empty())
            return std::nullopt;
        auto [element, weight] = std::move(elements_.front());
        elements_.pop_front();
        weight_ -= weight;
        const bool wake = elements_.empty() || weight_ <= maximumWeight_ / 2;
        lock.unlock();
        if (wake)
            roomOrClosed_.notify_one();
        return std::optional<T>(std::move(element));
    }

    const std::size_t maximumWeight_;
    mutable veltra::Mutex mutex_;
    std::condition_variable roomOrClosed_;
    std::condition_variable elementOrClosed_;
    std::deque<std::pair<T, std::size_t>> elements_ GUARDED_BY(mutex_);
    std::size_t weight_ GUARDED_BY(mutex_) = 0;
    bool closed_ GUARDED_BY(mutex_) = false;
};
