/*
 * Runs the main queue from the test's own thread, one RunLoop::main().runOnce at a time, until a
 * condition holds, the queue is empty or a deadline passes. Waiting for an operation or for the
 * loading thread is pumpMainQueueUntil() with another predicate, while drainMainQueue() goes by
 * what runOnce returns. Deadlines use the steady clock.
 */
#include "TestSupport/PumpMainQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Operation.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/URLLoading/LoadLoop.h"

bool pumpMainQueueUntil(const std::function<bool()>& predicate,
                        std::chrono::milliseconds realTimeout, std::source_location where) {
    using namespace std::chrono;
    veltra::checkOnMainThread();
    const auto giveUp = steady_clock::now() + realTimeout;
    // The predicate is asked before the clock, so a condition that already holds succeeds even
    // with a time-out of zero.
    while (!predicate()) {
        const auto now = steady_clock::now();
        if (now >= giveUp) {
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << "pumpMainQueueUntil: the condition did not hold within " << realTimeout.count()
                << " ms of real time";
            return false;
        }
        // A short wait also notices conditions that other threads make true without main-queue
        // work.
        RunLoop::main().runOnce(std::min(duration_cast<milliseconds>(giveUp - now), 10ms));
    }
    return true;
}

bool drainMainQueue(std::chrono::milliseconds realTimeout, std::source_location where) {
    using namespace std::chrono;
    veltra::checkOnMainThread();
    const auto giveUp = steady_clock::now() + realTimeout;
    // Each runOnce runs what was queued when it started; the queue is empty once one finds
    // nothing to run.
    while (RunLoop::main().runOnce()) {
        // The clock is read only between rounds; a single piece of work that blocks is not
        // interrupted.
        if (steady_clock::now() >= giveUp) {
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << "drainMainQueue: main-queue work still queued more work after "
                << realTimeout.count() << " ms of real time";
            return false;
        }
    }
    return true;
}

bool pumpMainQueueUntilFinished(const Operation& operation, std::chrono::milliseconds realTimeout,
                                std::source_location where) {
    return pumpMainQueueUntil([&operation] { return operation.isFinished(); }, realTimeout, where);
}

bool drainLoadLoop(std::chrono::milliseconds realTimeout, std::source_location where) {
    // The posted block shares ownership of the flag because it may run after a time-out has
    // already ended this call; a local variable would be gone by then.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    LoadLoop::shared().post([ran] { *ran = true; });
    return pumpMainQueueUntil([&] { return ran->load(); }, realTimeout, where);
}
