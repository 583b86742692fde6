/*
 * Keeps one process-wide stack of steps and runs them when the process ends, the last added first.
 * The first add registers an atexit handler, so a normal exit runs them; ProcessEnd::exit runs
 * them itself and leaves through _exit, which skips atexit handlers and static destructors.
 */
#include "Platform/Foundation/ProcessEnd.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELTRA_PROCESS_END_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRA_PROCESS_END_LEAK_CHECK 1
#endif
#endif
#if defined(VELTRA_PROCESS_END_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct ProcessEndSteps {
    veltra::Mutex mutex;
    std::vector<UniqueFunction<void()>> pending GUARDED_BY(mutex);
    bool handlerInstalled GUARDED_BY(mutex) = false;
    // Held while steps run, so that a second caller returns only once they have.
    veltra::Mutex running;
};

ProcessEndSteps& processEndSteps() {
    static NoDestructor<ProcessEndSteps> steps;  // reached by whichever thread ends the process
    return *steps;
}

}  // namespace

namespace ProcessEnd {

void add(UniqueFunction<void()> step) {
    auto& state = processEndSteps();
    bool install;
    {
        veltra::MutexLock lock(state.mutex);
        state.pending.push_back(std::move(step));
        // exchange returns the old flag, so only the first add sees false and installs the
        // handler.
        install = !std::exchange(state.handlerInstalled, true);
    }
    if (install)
        std::atexit([] { runSteps(); });
}

void runSteps() {
    auto& state = processEndSteps();
    veltra::MutexLock running(state.running);
    for (;;) {
        // Each step is taken out under `mutex` but runs without it, so a step may call add; the
        // loop then runs the new step next.
        UniqueFunction<void()> step;
        {
            veltra::MutexLock lock(state.mutex);
            if (state.pending.empty())
                return;
            step = std::move(state.pending.back());
            state.pending.pop_back();
        }
        step();
    }
}

void exit(int status) {
    runSteps();
#if defined(VELTRA_PROCESS_END_LEAK_CHECK)
    __lsan_do_leak_check();
#endif
    // _exit does not flush stdio buffers, so output still held in them would be lost.
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace ProcessEnd
