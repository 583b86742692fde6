#pragma once
// Lives through time as the program would, as Chromium's FastForwardBy does: the check that
// something did NOT happen follows it, once the clock has moved and every queue has drained.

#include <chrono>
#include <cstddef>
#include <functional>
#include <source_location>

#include "LoopbackServer/BoundedWait.h"
#include "Platform/Foundation/Clock.h"

// Runs every queue until none holds work: URL loading (transfers under way), the worker pool
// behind the dispatch queues, `drainOthers` (a test's own executors; it answers how many items
// it ran) and the main queue (on the calling main thread). Work that never settles (a worker
// blocked for good, work that keeps queuing work) fails the test at the caller's line after
// `realLimit` of real time.
[[nodiscard]] bool runUntilIdle(const std::function<std::size_t()>& drainOthers = {},
                                std::chrono::milliseconds realLimit = kTestWaitLimit,
                                std::source_location where = std::source_location::current());

// Moves the installed virtual clock on by `delta`: each timer due meanwhile fires at its own
// deadline, and every queue runs until idle before the clock moves on from it, so work that
// a timer starts can arm the next one in time. A zero `delta` only runs until idle.
[[nodiscard]] bool fastForwardBy(Clock::Duration delta,
                                 const std::function<std::size_t()>& drainOthers = {},
                                 std::chrono::milliseconds realLimit = kTestWaitLimit,
                                 std::source_location where = std::source_location::current());
