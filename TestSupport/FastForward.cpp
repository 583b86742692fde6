#include "TestSupport/FastForward.h"

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/TimerScheduler.h"
#include "Platform/URLLoading/URLSessionTesting.h"

bool runUntilIdle(const std::function<std::size_t()>& drainOthers,
                  std::chrono::milliseconds realLimit, std::source_location where) {
    using namespace std::chrono;
    veltra::checkOnMainThread();
    const auto giveUp = steady_clock::now() + realLimit;
    for (;;) {
        // Read in the order work flows, each before the next: work hands on what it delivers
        // before it counts as ended, so once a stage was idle here, all it handed on is counted
        // by a later stage or queued below.
        const bool loadingIdle = urlLoadingWorkInFlight() == 0;
        const bool poolIdle = DispatchQueue::workInFlight() == 0;
        std::size_t ran = drainOthers ? drainOthers() : 0;
        while (RunLoop::main().runOnce())
            ++ran;
        if (ran == 0 && loadingIdle && poolIdle)
            return true;
        const auto now = steady_clock::now();
        if (now >= giveUp) {
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << "the queues were still busy after " << realLimit.count() << " ms of real time ("
                << urlLoadingWorkInFlight() << " items of URL loading and "
                << DispatchQueue::workInFlight() << " of the worker pool in flight)";
            return false;
        }
        // Workers that end usually hand something to the main queue, which wakes this wait; the
        // slice notices those that do not.
        if (ran == 0)
            RunLoop::main().runOnce(std::min(duration_cast<milliseconds>(giveUp - now), 10ms));
    }
}

bool fastForwardBy(Clock::Duration delta, const std::function<std::size_t()>& drainOthers,
                   std::chrono::milliseconds realLimit, std::source_location where) {
    if (delta == Clock::Duration::zero())
        return runUntilIdle(drainOthers, realLimit, where);
    const auto clock = std::dynamic_pointer_cast<VirtualClock>(Clock::current());
    if (!clock) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "fastForwardBy moves a virtual clock, and none is installed";
        return false;
    }
    const Clock::TimePoint target = clock->now() + delta;
    if (!runUntilIdle(drainOthers, realLimit, where))
        return false;
    Clock::TimePoint deadline;
    while (TimerScheduler::shared().nextDeadline(target, deadline)) {
        clock->advanceTo(deadline);
        if (!runUntilIdle(drainOthers, realLimit, where))
            return false;
    }
    clock->advanceTo(target);
    return runUntilIdle(drainOthers, realLimit, where);
}
