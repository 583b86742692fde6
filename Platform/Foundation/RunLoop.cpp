/*
 * Runs the main queue's work and sleeps while there is none. Other threads reach the loop through
 * one mutex-guarded state: wakeUp() raises a counter, stop() sets a flag, and both signal the
 * condition variable that runOnce() waits on.
 */
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/MainThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"

namespace {

struct MainLoopState {
    veltra::Mutex mutex;
    std::condition_variable wake;
    std::uint64_t wakeups GUARDED_BY(mutex) = 0;
    bool stopRequested GUARDED_BY(mutex) = false;
};

MainLoopState& loopState() {
    static NoDestructor<MainLoopState> state;
    return *state;
}

}  // namespace

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

void RunLoop::wakeUp() {
    auto& state = loopState();
    {
        veltra::MutexLock lock(state.mutex);
        ++state.wakeups;
    }
    // Outside the lock, so that the woken thread does not wait for it at once.
    state.wake.notify_all();
}

void RunLoop::stop() {
    auto& state = loopState();
    veltra::MutexLock lock(state.mutex);
    state.stopRequested = true;
    state.wake.notify_all();
}

bool RunLoop::runOnce(std::chrono::milliseconds maxWait) {
    veltra::checkOnMainThread();
    auto& state = loopState();
    std::uint64_t seen;
    {
        veltra::MutexLock lock(state.mutex);
        // Read before the queue is drained. If work arrives after the drain but before the wait,
        // the counter has gone from, say, 5 to 6, and the wait ends at once instead of missing the
        // signal.
        seen = state.wakeups;
    }
    if (DispatchQueue::main()->drainMainQueue())
        return true;
    if (maxWait.count() <= 0)
        return false;
    {
        veltra::MutexLock lock(state.mutex);
        lock.waitFor(state.wake, maxWait, [&]() REQUIRES(state.mutex) {
            return state.wakeups != seen || state.stopRequested;
        });
    }
    return DispatchQueue::main()->drainMainQueue();
}

void RunLoop::run() {
    auto& state = loopState();
    for (;;) {
        {
            veltra::MutexLock lock(state.mutex);
            if (state.stopRequested) {
                // Cleared so that run() can be called again. A stop() made before run() is kept
                // and ends that run at once.
                state.stopRequested = false;
                return;
            }
        }
        runOnce(std::chrono::milliseconds(1000));
    }
}
