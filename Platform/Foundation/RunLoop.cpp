#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/MainThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"

namespace {

struct MainLoopState {
    std::mutex mutex;
    std::condition_variable wake;
    std::uint64_t wakeups = 0;
    bool stopRequested = false;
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
        std::lock_guard lock(state.mutex);
        ++state.wakeups;
    }
    // Outside the lock, so that the woken thread does not wait for it at once.
    state.wake.notify_all();
}

void RunLoop::stop() {
    auto& state = loopState();
    std::lock_guard lock(state.mutex);
    state.stopRequested = true;
    state.wake.notify_all();
}

bool RunLoop::runOnce(std::chrono::milliseconds maxWait) {
    veltra::checkOnMainThread();
    auto& state = loopState();
    std::uint64_t seen;
    {
        std::lock_guard lock(state.mutex);
        seen = state.wakeups;
    }
    if (DispatchQueue::main()->drainMainQueue())
        return true;
    if (maxWait.count() <= 0)
        return false;
    {
        std::unique_lock lock(state.mutex);
        state.wake.wait_for(lock, maxWait,
                            [&] { return state.wakeups != seen || state.stopRequested; });
    }
    return DispatchQueue::main()->drainMainQueue();
}

void RunLoop::run() {
    auto& state = loopState();
    for (;;) {
        {
            std::lock_guard lock(state.mutex);
            if (state.stopRequested) {
                state.stopRequested = false;
                return;
            }
        }
        runOnce(std::chrono::milliseconds(1000));
    }
}
