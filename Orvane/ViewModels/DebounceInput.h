#pragma once
// The pause a filter waits before it asks for data: a new filter text cancels the waiting job,
// so only the last text of a burst of typing is fetched.

#include <chrono>

#include "Orvane/Runtime/Task.h"

namespace orvane::view {

inline constexpr std::chrono::milliseconds kDebounceInput{500};

// Waits 500 ms on the process clock without blocking; a cancelled wait ends with
// CancellationException.
Task<void> debounceInput();

}  // namespace orvane::view
