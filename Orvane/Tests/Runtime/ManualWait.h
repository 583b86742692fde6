#pragma once
// The one wait of the tests that run the engine's manual executors themselves.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <source_location>

#include "LoopbackServer/BoundedWait.h"
#include "Orvane/Runtime/ManualExecutor.h"

namespace orvane::testing {

// Runs `drain` (none: runs nothing) until `done`. Between drains it blocks until another thread
// (a server's answer) posts to an executor that notifies `posted`, and looks again within a
// slice for a condition that others make true without posting (a server's record of a request).
// A wait that runs out fails the test at the caller's line.
[[nodiscard]] inline bool drainManualUntil(const WorkSignal& posted,
                                           const std::function<std::size_t()>& drain,
                                           const std::function<bool()>& done,
                                           std::chrono::milliseconds limit, const char* what,
                                           std::source_location where) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::uint64_t seen = posted.count();
        if (drain)
            drain();
        if (done())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            testsupport_detail::reportTimeOut(what, limit, where);
            return false;
        }
        posted.waitPast(seen, std::min<std::chrono::steady_clock::duration>(
                                  deadline - now, std::chrono::milliseconds(10)));
    }
}

}  // namespace orvane::testing
