#pragma once
// The two ways a service of one application comes into being on its first read:
// - SingletonCell: published with compare-and-set and no lock; when two threads read an empty
//   cell at once both factories run and the first published object wins for every reader;
// - LazyMember: its own lock, held only while its factory runs, so the factory runs once; later
//   reads take no lock.
// A factory that fails leaves the cell or member empty, and the next read tries again.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

template <class T>
class SingletonCell {
  public:
    std::shared_ptr<T> load() const { return value_.load(std::memory_order_acquire); }
    // Replaces whatever the cell holds.
    void store(std::shared_ptr<T> value) {
        value_.store(std::move(value), std::memory_order_release);
    }

    // The cell's object, made by `init` when the cell is empty. IllegalArgumentException
    // "Required value was null." when `init` gave nothing.
    template <class Init>
    std::shared_ptr<T> getOrCreate(Init&& init) {
        if (auto current = load())
            return current;
        std::shared_ptr<T> made = init();
        std::shared_ptr<T> expected;
        value_.compare_exchange_strong(expected, std::move(made), std::memory_order_acq_rel,
                                       std::memory_order_acquire);
        return requireNotNull(load());
    }

  private:
    std::atomic<std::shared_ptr<T>> value_;
};

template <class T>
class LazyMember {
  public:
    using Factory = std::function<std::shared_ptr<T>()>;

    explicit LazyMember(Factory factory) : factory_(std::move(factory)) {}
    LazyMember(const LazyMember&) = delete;
    LazyMember& operator=(const LazyMember&) = delete;

    const std::shared_ptr<T>& get() const {
        if (created_.load(std::memory_order_acquire))
            return value_;
        veltra::MutexLock lock(mutex_);
        if (!created_.load(std::memory_order_relaxed)) {
            value_ = requireNotNull(factory_());
            created_.store(true, std::memory_order_release);
        }
        return value_;
    }
    bool isCreated() const { return created_.load(std::memory_order_acquire); }

  private:
    Factory factory_ GUARDED_BY(mutex_);
    mutable veltra::Mutex mutex_;
    mutable std::atomic<bool> created_{false};
    // Written once under mutex_, read without it once created_ says so: not GUARDED_BY.
    mutable std::shared_ptr<T> value_;
};

}  // namespace orvane
