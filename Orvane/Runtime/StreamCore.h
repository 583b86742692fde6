#pragma once
// The machinery shared by Subject, BehaviorSubject and StateFlow. Each subscriber has a small
// mailbox: the stream puts events into every mailbox under its own lock (so all subscribers see
// one order), and one drain at a time hands them to the subscriber, on its executor or on the
// sending thread. A value sent from within a callback is delivered after that callback returns,
// never recursively. Before every call the drain checks that the subscriber is still active.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Orvane/Runtime/Observer.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane::detail {

// Brings memory toward the cache ahead of a read. A prefetch never faults, so a stale address
// costs nothing but the prefetch.
inline void readAhead(const void* address) {
    __builtin_prefetch(address);
}
// An object made by make_shared, with its counts just before it: its first `bytes`.
inline void readAheadShared(const void* object, std::size_t bytes = 64) {
    if (!object)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(object) - 16;
    for (std::uintptr_t at = start; at < start + 16 + bytes; at += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(at));
}

// A value that points to a block of its own offers it by `readAheadAddress(value)`, found by
// argument-dependent lookup: its stream then keeps a hint of where the current value points.
template <class T>
concept PointsToBlock = requires(const T& value) {
    { readAheadAddress(value) } -> std::convertible_to<const void*>;
};

enum class Delivery {
    every,           // every value, in order
    latestDistinct,  // only the latest value, and never one equal to the last delivered
};

template <class T>
class StreamNode final : public SubscriptionNode,
                         public std::enable_shared_from_this<StreamNode<T>> {
  public:
    StreamNode(Observer<T> observer, ExecutorPtr executor, Delivery delivery)
        : observer_(std::move(observer)), executor_(std::move(executor)), delivery_(delivery) {}

    // Set once, before the node is shared.
    void setDetach(UniqueFunction<void()> detach) {
        veltra::MutexLock lock(mutex_);
        detach_ = std::move(detach);
    }

    // Both are called under the stream's lock; true when the caller must kick() after releasing it.
    [[nodiscard]] bool push(const T& value) {
        veltra::MutexLock lock(mutex_);
        if (!active_ || endPending_)
            return false;
        if (delivery_ == Delivery::every) {
            queue_.push_back(value);
        } else {
            latest_ = value;
        }
        return schedule();
    }
    [[nodiscard]] bool pushEnd(std::exception_ptr error) {
        veltra::MutexLock lock(mutex_);
        if (!active_ || endPending_)
            return false;
        endPending_ = true;
        endError_ = std::move(error);
        return schedule();
    }

    void kick() {
        if (executor_) {
            executor_->dispatch([self = this->shared_from_this()] { self->drain(); });
        } else {
            drain();
        }
    }

    void cancel() override {
        Observer<T> released;
        {
            veltra::MutexLock lock(mutex_);
            active_ = false;
            queue_.clear();
            latest_.reset();
            if (!scheduled_)
                released = std::move(observer_);
        }
        detach();
    }
    bool isActive() const override { return active_; }

  private:
    bool schedule() REQUIRES(mutex_) {
        if (scheduled_)
            return false;
        scheduled_ = true;
        return true;
    }

    void detach() {
        UniqueFunction<void()> detach;
        {
            veltra::MutexLock lock(mutex_);
            detach = std::move(detach_);
        }
        if (detach)
            detach();
    }

    // Takes the next event; false when there is none and the drain is to stop.
    bool next(std::optional<T>& value, bool& end, std::exception_ptr& error) REQUIRES(mutex_) {
        if (!queue_.empty()) {
            value.emplace(std::move(queue_.front()));
            queue_.pop_front();
            return true;
        }
        if (latest_) {
            value = std::move(latest_);
            latest_.reset();
            if constexpr (std::equality_comparable<T>) {
                if (lastDelivered_ && *lastDelivered_ == *value) {
                    value.reset();
                    return true;
                }
                lastDelivered_ = *value;
            }
            return true;
        }
        if (endPending_) {
            end = true;
            error = endError_;
            active_ = false;
            return true;
        }
        return false;
    }

    void drain() {
        Observer<T> released;
        for (;;) {
            std::optional<T> value;
            bool end = false;
            std::exception_ptr error;
            {
                veltra::MutexLock lock(mutex_);
                if (!active_) {
                    scheduled_ = false;
                    released = std::move(observer_);
                    break;
                }
                if (!next(value, end, error)) {
                    scheduled_ = false;
                    return;
                }
            }
            if (end) {
                deliverEnd(error);
            } else if (value && active_) {
                deliverValue(*value);
            }
        }
        detach();
    }

    void deliverValue(const T& value) {
        if (!observer_.onNext)
            return;
        try {
            observer_.onNext(value);
        } catch (...) {
            {
                veltra::MutexLock lock(mutex_);
                active_ = false;
            }
            deliverEnd(std::current_exception());
        }
    }

    void deliverEnd(const std::exception_ptr& error) {
        try {
            if (!error) {
                if (observer_.onComplete)
                    observer_.onComplete();
            } else if (observer_.onError) {
                observer_.onError(error);
            } else {
                reportUncaughtError(error);
            }
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    }

    veltra::Mutex mutex_;
    std::atomic<bool> active_{true};
    bool scheduled_ GUARDED_BY(mutex_) = false;  // a drain is queued or running: it owns observer_
    std::deque<T> queue_ GUARDED_BY(mutex_);
    std::optional<T> latest_ GUARDED_BY(mutex_);
    std::optional<T> lastDelivered_ GUARDED_BY(mutex_);
    bool endPending_ GUARDED_BY(mutex_) = false;
    std::exception_ptr endError_ GUARDED_BY(mutex_);
    // Handed between the lock and the drain: while scheduled_ says a drain is queued or runs,
    // the drain alone calls it (unlocked, as an observer may subscribe again); otherwise it is
    // released under mutex_. Not GUARDED_BY, as the analysis cannot follow the hand-over.
    Observer<T> observer_;
    const ExecutorPtr executor_;
    const Delivery delivery_;
    UniqueFunction<void()> detach_ GUARDED_BY(mutex_);
};

template <class T>
class StreamCore : public std::enable_shared_from_this<StreamCore<T>> {
  public:
    StreamCore(Delivery delivery, bool keepsCurrent)
        : delivery_(delivery), keepsCurrent_(keepsCurrent) {}

    // A new subscriber gets the current value first, when the stream keeps one; a subscriber
    // that comes after the end gets only the end.
    Subscription subscribe(Observer<T> observer, ExecutorPtr executor) {
        auto node =
            std::make_shared<StreamNode<T>>(std::move(observer), std::move(executor), delivery_);
        node->setDetach([core = this->weak_from_this(), raw = node.get()] {
            if (auto alive = core.lock())
                alive->remove(raw);
        });
        bool kick = false;
        {
            veltra::MutexLock lock(mutex_);
            if (status_ != StreamStatus::active) {
                kick = node->pushEnd(error_);
            } else {
                if (current_)
                    kick = node->push(*current_);
                nodes_.push_back(node);
            }
        }
        if (kick)
            node->kick();
        return Subscription(node);
    }

    // Sends `value`, unless the stream has ended or, when `distinct`, the stream already holds
    // an equal value. True when it was sent.
    bool send(T value, bool distinct) {
        std::vector<std::shared_ptr<StreamNode<T>>> kicks;
        {
            veltra::MutexLock lock(mutex_);
            if (status_ != StreamStatus::active)
                return false;
            if constexpr (std::equality_comparable<T>) {
                if (distinct && current_ && *current_ == value)
                    return false;
            }
            pushLocked(value, kicks);
            if (keepsCurrent_) {
                current_ = std::move(value);
                noteCurrent();
            }
        }
        for (auto& node : kicks)
            node->kick();
        return true;
    }

    // Replaces the current value with `value` only while it equals `expected`.
    bool compareAndSend(const T& expected, T value) {
        std::vector<std::shared_ptr<StreamNode<T>>> kicks;
        {
            veltra::MutexLock lock(mutex_);
            if (!current_ || !(*current_ == expected))
                return false;
            if (*current_ == value)
                return true;
            pushLocked(value, kicks);
            current_ = std::move(value);
            noteCurrent();
        }
        for (auto& node : kicks)
            node->kick();
        return true;
    }

    // Ends the stream with `error`, or completes it when null. The current value is forgotten.
    void end(std::exception_ptr error) {
        std::vector<std::shared_ptr<StreamNode<T>>> kicks;
        {
            veltra::MutexLock lock(mutex_);
            if (status_ != StreamStatus::active)
                return;
            status_ = error ? StreamStatus::failed : StreamStatus::completed;
            error_ = error;
            current_.reset();
            noteCurrent();
            for (auto& node : nodes_) {
                if (node->pushEnd(error))
                    kicks.push_back(node);
            }
            nodes_.clear();
        }
        for (auto& node : kicks)
            node->kick();
    }

    std::optional<T> current() const {
        veltra::MutexLock lock(mutex_);
        return current_;
    }
    // `read` of the current value (none after the end), under the lock: a part of it without a
    // copy of the whole.
    template <class F>
    decltype(auto) readCurrent(F&& read) const {
        veltra::MutexLock lock(mutex_);
        return read(current_);
    }
    // Reading ahead of current(): first this core (its lock and value), then the first `bytes` of
    // the block the current value points to, without the lock: the hint may be stale.
    void readAheadSelf() const {
        readAhead(&mutex_);
        readAhead(&current_);
        readAhead(&currentHint_);
    }
    void readAheadCurrent(std::size_t bytes) const {
        readAheadShared(currentHint_.load(std::memory_order_relaxed), bytes);
    }
    StreamStatus status() const {
        veltra::MutexLock lock(mutex_);
        return status_;
    }
    bool hasSubscribers() const {
        veltra::MutexLock lock(mutex_);
        return !nodes_.empty();
    }

  private:
    void pushLocked(const T& value, std::vector<std::shared_ptr<StreamNode<T>>>& kicks)
        REQUIRES(mutex_) {
        for (auto& node : nodes_) {
            if (node->push(value))
                kicks.push_back(node);
        }
    }

    void noteCurrent() REQUIRES(mutex_) {
        if constexpr (PointsToBlock<T>)
            currentHint_.store(current_ ? readAheadAddress(*current_) : nullptr,
                               std::memory_order_relaxed);
    }

    void remove(const StreamNode<T>* node) {
        veltra::MutexLock lock(mutex_);
        std::erase_if(nodes_, [node](const auto& candidate) { return candidate.get() == node; });
    }

    mutable veltra::Mutex mutex_;
    const Delivery delivery_;
    const bool keepsCurrent_;
    StreamStatus status_ GUARDED_BY(mutex_) = StreamStatus::active;
    std::exception_ptr error_ GUARDED_BY(mutex_);
    std::optional<T> current_ GUARDED_BY(mutex_);
    // Where current_ points, stored under mutex_ whenever it changes; only ever prefetched.
    std::atomic<const void*> currentHint_{nullptr};
    std::vector<std::shared_ptr<StreamNode<T>>> nodes_ GUARDED_BY(mutex_);
};

}  // namespace orvane::detail

namespace orvane::detail {

// What every stream type shares: its core and subscribing to it.
template <class T>
class StreamBase : public Observable<T> {
  public:
    StreamBase(const StreamBase&) = delete;
    StreamBase& operator=(const StreamBase&) = delete;

    bool hasSubscribers() const { return core_->hasSubscribers(); }

  protected:
    StreamBase(Delivery delivery, bool keepsCurrent)
        : core_(std::make_shared<StreamCore<T>>(delivery, keepsCurrent)) {}
    StreamCore<T>& core() const { return *core_; }
    // Prefetches the core: its lock and current value.
    void readAheadCore() const { core_->readAheadSelf(); }

  private:
    Subscription doSubscribe(Observer<T> observer, ExecutorPtr executor) const override {
        return core_->subscribe(std::move(observer), std::move(executor));
    }

    std::shared_ptr<StreamCore<T>> core_;
};

// The sending side of Subject and BehaviorSubject.
template <class T>
class SubjectBase : public StreamBase<T>, public Sink<T> {
  public:
    // Ignored after the end.
    void onNext(T value) override { this->core().send(std::move(value), false); }
    void onError(std::exception_ptr error) { this->core().end(std::move(error)); }
    void onComplete() { this->core().end(nullptr); }

    StreamStatus status() const { return this->core().status(); }

  protected:
    explicit SubjectBase(bool keepsCurrent) : StreamBase<T>(Delivery::every, keepsCurrent) {}
};

}  // namespace orvane::detail
