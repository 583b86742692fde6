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

template <class T>
class BoundedQueue {
  public:
    explicit BoundedQueue(std::size_t maximumWeight) : maximumWeight_(maximumWeight) {}
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // False, and the element dropped, once the queue is closed.
    bool push(T element, std::size_t weight) {
        std::unique_lock lock(mutex_);
        roomOrClosed_.wait(lock, [&] {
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
        std::unique_lock lock(mutex_);
        elementOrClosed_.wait(lock, [&] { return closed_ || !elements_.empty(); });
        return takeFront(lock);
    }

    // The oldest element when there is one and `accept` takes it; never waits.
    template <class Predicate>
    std::optional<T> tryPopIf(Predicate&& accept) {
        std::unique_lock lock(mutex_);
        if (elements_.empty() || !accept(std::as_const(elements_.front().first)))
            return std::nullopt;
        return takeFront(lock);
    }

    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        roomOrClosed_.notify_all();
        elementOrClosed_.notify_all();
    }

    bool isClosed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

  private:
    std::optional<T> takeFront(std::unique_lock<std::mutex>& lock) {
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
    mutable std::mutex mutex_;
    std::condition_variable roomOrClosed_;
    std::condition_variable elementOrClosed_;
    std::deque<std::pair<T, std::size_t>> elements_;
    std::size_t weight_ = 0;
    bool closed_ = false;
};
