#pragma once
// Small additions to platform types: dispatch intervals from seconds and the error of a result.

#include <chrono>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Result.h"

inline constexpr Clock::Duration VKTDispatchTimeIntervalZero{0};

// Seconds as whole microseconds, truncated toward zero (2.5 gives 2,500,000 microseconds). Not a
// number gives zero; values beyond the clock's range stop at its ends.
Clock::Duration VKTDispatchTimeInterval(double seconds);

// The failure of a result, or null on success.
template <class T>
ErrorPtr getError(const Result<T>& result) {
    return result.isSuccess() ? nullptr : result.error();
}
