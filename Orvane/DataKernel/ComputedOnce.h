#pragma once
// A value computed on first use and then kept, also under concurrent first use. A computation
// that throws stores nothing, so the next use tries again. Reads after the first take no lock.

#include <atomic>
#include <mutex>
#include <optional>
#include "Platform/Foundation/Mutex.h"

namespace orvane::kernel {

template <class T>
class ComputedOnce {
  public:
    template <class Build>
    const T& get(Build&& build) const {
        if (!ready_.load(std::memory_order_acquire)) {
            veltra::MutexLock lock(mutex_);
            if (!ready_.load(std::memory_order_relaxed)) {
                value_.emplace(build());
                ready_.store(true, std::memory_order_release);
            }
        }
        return *value_;
    }

  private:
    mutable veltra::Mutex mutex_;
    mutable std::atomic<bool> ready_{false};
    // Written once under mutex_, read without it once ready_ says so: not GUARDED_BY.
    mutable std::optional<T> value_;
};

}  // namespace orvane::kernel
