#pragma once
// Drops a request that equals the one directly before it within the same 50 ms window. Windows
// are consecutive 50 ms slices of the process clock counted from the moment the pipeline starts,
// so no timer runs per screen and a virtual clock decides every boundary.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

inline constexpr std::chrono::milliseconds kDuplicateWindow{50};

template <class R>
class DuplicateWindow {
  public:
    DuplicateWindow() : start_(Clock::current()->now()) {}

    // False when `request` repeats the request directly before it in the current window.
    bool admit(const R& request) {
        const auto now = Clock::current()->now();
        const std::int64_t window = now < start_ ? 0 : (now - start_) / kDuplicateWindow;
        veltra::MutexLock lock(mutex_);
        const bool duplicate = previous_ && window == previousWindow_ && *previous_ == request;
        previous_ = request;
        previousWindow_ = window;
        return !duplicate;
    }

  private:
    const Clock::TimePoint start_;
    veltra::Mutex mutex_;
    std::optional<R> previous_ GUARDED_BY(mutex_);
    std::int64_t previousWindow_ GUARDED_BY(mutex_) = -1;
};

}  // namespace orvane
