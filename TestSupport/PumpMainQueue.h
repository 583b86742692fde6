#pragma once
// Drives the main queue from a test running on the main thread.

#include <chrono>
#include <functional>
#include <source_location>

// Runs main-queue work (RunLoop::main().runOnce) until `predicate` holds and returns true. After
// `realTimeout` of real time it records a test failure at the caller's line and returns false;
// the time-out only guards against a hung test, it never paces one.
bool pumpMainQueueUntil(const std::function<bool()>& predicate,
                        std::chrono::milliseconds realTimeout = std::chrono::seconds{5},
                        std::source_location where = std::source_location::current());
