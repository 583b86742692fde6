/*
 * Names the lifecycle states, and runs a block each time a lifecycle reaches STARTED, cancelling
 * it when the lifecycle falls back. An observer on the main executor starts and cancels the runs,
 * while the calling coroutine waits for destruction or a failed run and then cleans up. The two
 * share one Repetition.
 */
#include "Orvane/Engine/Lifecycle.h"

#include <mutex>

#include "Orvane/Runtime/AsyncMutex.h"
#include "Orvane/Runtime/Event.h"
#include "Orvane/Runtime/Scope.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

std::string_view name(LifecycleState state) {
    switch (state) {
        case LifecycleState::PREINIT:
            return "PREINIT";
        case LifecycleState::CREATED:
            return "CREATED";
        case LifecycleState::STARTED:
            return "STARTED";
        case LifecycleState::STOPPED:
            return "STOPPED";
        case LifecycleState::DESTROYED:
            return "DESTROYED";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

}  // namespace orvane

namespace orvane {

namespace {

// What one repeatOnStarted call shares between its observer and its runs.
struct Repetition {
    // Thread-safe themselves: not guarded.
    Scope runs;
    // Cancelling a run does not end it at once, so the next one waits here until the previous has
    // let go.
    AsyncMutex oneRunAtATime;
    const std::shared_ptr<detail::Event> ended = std::make_shared<detail::Event>();
    veltra::Mutex mutex;
    std::shared_ptr<Job> running GUARDED_BY(mutex);
    std::exception_ptr failure GUARDED_BY(mutex);

    void cancelRun() {
        std::shared_ptr<Job> job;
        {
            veltra::MutexLock lock(mutex);
            // The job is taken out under the lock but cancelled outside it, so that a callback set
            // off by the cancelling can lock the mutex itself.
            job = std::exchange(running, nullptr);
        }
        if (job)
            job->cancel();
    }
    void fail(std::exception_ptr error) {
        {
            veltra::MutexLock lock(mutex);
            // The first failure is kept. It is stored before the event is set, so the woken caller
            // finds it.
            if (!failure)
                failure = std::move(error);
        }
        ended->set();
    }
};

Task<void> runLocked(std::shared_ptr<Repetition> repetition, std::function<Task<void>()> block) {
    // The guard lives in the coroutine frame and is released when the block has finished or
    // unwound.
    AsyncMutex::Guard guard = co_await repetition->oneRunAtATime.lock();
    co_await block();
}

}  // namespace

Task<void> repeatOnStarted(std::shared_ptr<const Lifecycle2> lifecycle,
                           std::shared_ptr<const DispatcherProvider> dispatchers,
                           std::function<Task<void>()> block) {
    using State = Lifecycle2::State;
    if (lifecycle->currentState() == State::DESTROYED)
        co_return;
    TaskContext caller = co_await currentContext();
    ExecutorPtr main = dispatchers->mainImmediate();
    co_await on(main);
    // Checked again, since the lifecycle may have been destroyed during the switch to the main
    // executor.
    if (lifecycle->currentState() == State::DESTROYED)
        co_return;

    auto repetition = std::make_shared<Repetition>();
    // Weak references keep the callbacks from owning the Repetition whose scope holds them.
    std::weak_ptr<Repetition> weak = repetition;
    ExecutorPtr runExecutor = caller.executor;
    Subscription observer = lifecycle->stateFlow().subscribe(
        [weak, block, runExecutor](const State& state) {
            auto held = weak.lock();
            if (!held)
                return;
            switch (state) {
                case State::INITIALIZED:
                case State::CREATED:
                    held->cancelRun();
                    break;
                case State::STARTED: {
                    // From STARTED to CREATED and back to STARTED gives two runs: the first is
                    // cancelled, the second queues behind it.
                    held->cancelRun();
                    auto job = held->runs.launch(runExecutor, runLocked(held, block),
                                                 [weak](std::exception_ptr error) {
                                                     if (auto failed = weak.lock())
                                                         failed->fail(std::move(error));
                                                 });
                    // Locked only after the launch, because a run that fails at once calls fail(),
                    // which takes the same mutex.
                    veltra::MutexLock lock(held->mutex);
                    held->running = std::move(job);
                    break;
                }
                case State::DESTROYED:
                    held->ended->set();
                    break;
            }
        },
        main);

    std::exception_ptr interrupted;
    try {
        co_await repetition->ended->wait();
    } catch (...) {
        interrupted = std::current_exception();
    }
    // Unsubscribing comes first, so that no new run is started after the last one is cancelled.
    observer.unsubscribe();
    repetition->cancelRun();
    // Also a run cancelled earlier may still be cleaning up.
    co_await nonCancellable(repetition->runs.join());
    repetition->runs.dispose();
    // An interruption of the wait takes precedence over a failure of the block.
    if (interrupted)
        std::rethrow_exception(interrupted);
    std::exception_ptr failure;
    {
        veltra::MutexLock lock(repetition->mutex);
        failure = repetition->failure;
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace orvane
