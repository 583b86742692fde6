/*
 * Checks how coroutine tasks start, pass on results and errors, move between executors, wait and
 * get cancelled. Small coroutines at the top of each group write to a shared log or return a
 * value, and the tests run them through awaitTask, runOnMain or a scope. Time is virtual: a delay
 * ends when the test advances the clock. On a manual executor the resumed task then still needs a
 * runAll, so many tests alternate the two. The order of these steps is part of what is being
 * checked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "Orvane/Runtime/Delay.h"
#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Runtime/Scope.h"
#include "Orvane/Runtime/Task.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::EventLog;
using testing::LogOnExit;
using testing::runOnMain;

class TaskTest : public VeltraTest {};

Task<int> answer() {
    co_return 42;
}

// The inner task is moved into this coroutine's frame and so lives until it has been awaited.
// Nesting works from the inside out: 42, then 84, then 168.
Task<int> doubled(Task<int> inner) {
    co_return 2 * co_await std::move(inner);
}

Task<std::string> describe(int value) {
    co_return "value " + std::to_string(value);
}

Task<void> failWith(std::string message) {
    throw IllegalArgumentException(std::move(message));
    // Unreachable, but it makes the function a coroutine. Without it the exception would be thrown
    // by the call itself and not by awaiting the task.
    co_return;
}

Task<int> recoverFrom(Task<void> failing) {
    try {
        co_await std::move(failing);
    } catch (const IllegalArgumentException& e) {
        // The message length is returned as proof that the original exception arrived: "four"
        // gives 4. The -1 below stands for a task that did not fail.
        co_return static_cast<int>(std::string(e.what()).size());
    }
    co_return -1;
}

TEST_F(TaskTest, ValuesFlowThroughNestedAwaits) {
    EXPECT_EQ(test::awaitTask(doubled(doubled(answer()))), 168);
    EXPECT_EQ(test::awaitTask(describe(7)), "value 7");
}

TEST_F(TaskTest, IsLazyUntilAwaited) {
    auto log = std::make_shared<EventLog>();
    // The log is passed as a parameter and not captured, so the coroutine frame holds its own
    // reference and does not depend on the closure.
    auto task = [](std::shared_ptr<EventLog> log) -> Task<void> {
        log->add("ran");
        co_return;
    }(log);
    EXPECT_EQ(log->size(), 0u);
    test::awaitTask(std::move(task));
    EXPECT_EQ(log->entries(), std::vector<std::string>{"ran"});
}

TEST_F(TaskTest, ExceptionsReachTheAwaiterWithTheirKind) {
    EXPECT_THROW(test::awaitTask(failWith("bad")), IllegalArgumentException);
    EXPECT_EQ(test::awaitTask(recoverFrom(failWith("four"))), 4);
    try {
        // The exception passes through doubled, which does not catch it, and must come out with
        // its own type and message.
        test::awaitTask(doubled([]() -> Task<int> {
            throw NumberFormatException("not a number");
            co_return 0;
        }()));
        FAIL();
    } catch (const NumberFormatException& e) {
        EXPECT_STREQ(e.what(), "not a number");
    }
}

TEST_F(TaskTest, LongChainsOfImmediateAwaitsDoNotGrowTheStack) {
    auto sum = [](int count) -> Task<long> {
        long total = 0;
        for (int i = 0; i < count; ++i)
            total += co_await answer();
        co_return total;
    };
    // Each of the 100000 awaited children ends at once. If every resumption added a stack frame, a
    // loop of this length could overflow the stack. The sum is 100000 times 42, or 4200000.
    EXPECT_EQ(test::awaitTask(sum(100000)), 4200000);
}

struct Where {
    bool main = false;
    bool handler = false;
    bool computation = false;
    bool background = false;
    bool operator==(const Where&) const = default;
};

Where here() {
    // The values are given by position and must keep the order of the fields in Where.
    return {Thread::isMainThread(), handlerExecutor()->isCurrent(),
            computationExecutor()->isCurrent(), backgroundExecutor()->isCurrent()};
}

Task<std::vector<Where>> hopAround() {
    std::vector<Where> seen;
    seen.push_back(here());
    // A place is recorded after each hop, so every entry shows where the preceding await left the
    // coroutine. This one is expected to be a background thread.
    co_await on(io());
    seen.push_back(here());
    co_await on(handlerExecutor());
    seen.push_back(here());
    co_await on(computationExecutor());
    seen.push_back(here());
    co_await on(mainExecutor());
    seen.push_back(here());
    co_return seen;
}

TEST_F(TaskTest, HopsLandOnTheRightThreads) {
    auto seen = runOnMain(hopAround());
    // Fields that are not named stay false. An entry therefore matches only if exactly the one
    // expected executor is current.
    const std::vector<Where> expected = {{.main = true},
                                         {.background = true},
                                         {.handler = true},
                                         {.computation = true},
                                         {.main = true}};
    EXPECT_EQ(seen, expected);
}

Task<int> computeInBackground() {
    co_await on(backgroundExecutor());
    co_return 5;
}

Task<bool> awaitChildThatHops() {
    // The child ends on a background thread. The parent did not ask to move, so it must be back on
    // the main thread for the next line.
    int value = co_await computeInBackground();
    co_return value == 5 && Thread::isMainThread();
}

TEST_F(TaskTest, AfterAChildHopsAwayTheParentResumesOnItsOwnExecutor) {
    EXPECT_TRUE(runOnMain(awaitChildThatHops()));
}

TEST_F(TaskTest, OnTheImmediateMainExecutorOnMainDoesNotSuspend) {
    auto executor = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    Scope scope;
    scope.launch(executor, [](std::shared_ptr<EventLog> log) -> Task<void> {
        co_await on(mainImmediateExecutor());
        log->add(Thread::isMainThread() ? "main" : "elsewhere");
    }(log));
    // A single runAll is enough because the hop finds itself on the main thread already and
    // carries on without queueing anything.
    executor->runAll();
    EXPECT_EQ(log->entries(), std::vector<std::string>{"main"});
}

Task<void> waitThenLog(Clock::Duration duration, std::shared_ptr<EventLog> log) {
    co_await delay(duration);
    log->add("woke");
}

TEST_F(TaskTest, DelayEndsAtTheVirtualDeadlineOnly) {
    auto log = std::make_shared<EventLog>();
    Scope scope;
    auto job = scope.launch(mainExecutor(), waitThenLog(1s, log));
    // Lets the task run up to its delay before the clock moves. Otherwise the deadline would be
    // counted from a later time and the steps of 999 ms and 1 ms would not meet it.
    while (RunLoop::main().runOnce()) {
    }
    clock().advance(999ms);
    while (RunLoop::main().runOnce()) {
    }
    EXPECT_EQ(log->size(), 0u);
    clock().advance(1ms);
    pumpMainQueueUntil([&] { return job->isCompleted(); });
    EXPECT_EQ(log->entries(), std::vector<std::string>{"woke"});
}

TEST_F(TaskTest, DelayResumesOnTheTasksExecutor) {
    auto executor = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    Scope scope;
    auto job = scope.launch(
        executor,
        [](std::shared_ptr<EventLog> log, std::shared_ptr<ManualExecutor> executor) -> Task<void> {
            co_await delay(10s);
            log->add(executor->isCurrent() ? "on executor" : "elsewhere");
        }(log, executor));
    executor->runAll();
    // The delay is over, but the task belongs to the manual executor. Its resumption is queued
    // there and must not run inside advance.
    clock().advance(10s);
    EXPECT_EQ(log->size(), 0u) << "the wake-up waits for the executor";
    executor->runAll();
    EXPECT_EQ(log->entries(), std::vector<std::string>{"on executor"});
    EXPECT_TRUE(job->isCompleted());
}

TEST_F(TaskTest, ZeroDelayDoesNotSuspend) {
    auto log = std::make_shared<EventLog>();
    test::awaitTask(waitThenLog(0s, log));
    EXPECT_EQ(log->size(), 1u);
}

Task<void> cancellableWork(std::shared_ptr<EventLog> log) {
    // Declared first, so it is destroyed when the coroutine is left, after the catch block has
    // logged. That gives "cancelled" before "cleanup".
    LogOnExit cleanup{log, "cleanup"};
    log->add("started");
    try {
        co_await delay(1h);
    } catch (const CancellationException&) {
        log->add("cancelled");
        // Passing the cancellation on ends the task here. Swallowing it would let the body go on
        // and log "continued".
        throw;
    }
    log->add("continued");
}

TEST_F(TaskTest, DisposingTheScopeStopsItsTasksAtTheNextSuspensionOnce) {
    auto executor = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    std::atomic<int> reportedErrors{0};
    Scope scope;
    auto first = scope.launch(executor, cancellableWork(log), [&](auto) { ++reportedErrors; });
    auto second = scope.launch(executor, cancellableWork(log), [&](auto) { ++reportedErrors; });
    executor->runAll();
    EXPECT_EQ(scope.activeTaskCount(), 2u);

    scope.dispose();
    // Disposing twice must not cancel the tasks a second time.
    scope.dispose();
    executor->runAll();
    // Goes past the one-hour delay, so a timer left over from the cancelled tasks would show up as
    // an extra log entry.
    clock().advance(2h);
    executor->runAll();

    EXPECT_EQ(log->entries(), (std::vector<std::string>{"started", "started", "cancelled",
                                                        "cleanup", "cancelled", "cleanup"}));
    EXPECT_TRUE(first->isCompleted());
    EXPECT_TRUE(second->isCompleted());
    EXPECT_EQ(reportedErrors, 0) << "a cancellation is not a failure";
    EXPECT_EQ(scope.activeTaskCount(), 0u);
}

// A spawned task that runs inline is entered into the scope only once it suspends: then the
// scope counts it, disposing cancels it, and its end leaves the scope empty again.
TEST_F(TaskTest, SpawnedTasksRunInlineAndAreEnteredOnlyWhenTheySuspend) {
    auto log = std::make_shared<EventLog>();
    std::vector<std::exception_ptr> errors;
    Scope scope;
    auto record = [&](std::exception_ptr error) { errors.push_back(std::move(error)); };
    // A zero delay does not suspend, so the task ends inside spawn and is never counted by the
    // scope.
    scope.spawn(unconfinedExecutor(), waitThenLog(0s, log), record);
    EXPECT_EQ(log->size(), 1u) << "ran before spawn returned";
    EXPECT_EQ(scope.activeTaskCount(), 0u);

    // Fails before its first suspension. The error still goes to the handler and is not thrown out
    // of spawn.
    scope.spawn(unconfinedExecutor(), failWith("lost"), record);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(errors.front()), IllegalArgumentException);

    // The one-hour delay suspends this task, so it is entered into the scope and counted.
    scope.spawn(unconfinedExecutor(), cancellableWork(log), record);
    EXPECT_EQ(scope.activeTaskCount(), 1u);
    // The unconfined executor has no queue to run: the cancelled task finishes its clean-up within
    // dispose, and the count is 0 straight after.
    scope.dispose();
    EXPECT_EQ(scope.activeTaskCount(), 0u);
    // The scope is disposed, so this body is not entered and the log gets no second "started".
    scope.spawn(unconfinedExecutor(), cancellableWork(log), record);
    EXPECT_EQ(log->entries(),
              (std::vector<std::string>{"woke", "started", "cancelled", "cleanup"}));
    EXPECT_EQ(errors.size(), 1u) << "a cancellation is not a failure";
}

TEST_F(TaskTest, CancellationReachesTheTaskAtItsNextSuspensionOnly) {
    auto executor = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    Scope scope;
    // The task cancels itself through its own job, then runs on until it next suspends.
    auto self = std::make_shared<std::shared_ptr<Job>>();
    *self = scope.launch(executor,
                         [](std::shared_ptr<EventLog> log,
                            std::shared_ptr<std::shared_ptr<Job>> self) -> Task<void> {
                             (*self)->cancel();
                             log->add("still running");
                             co_await on(backgroundExecutor());
                             log->add("hopped");
                         }(log, self));
    executor->runAll();
    EXPECT_EQ(log->entries(), std::vector<std::string>{"still running"});
    EXPECT_TRUE((*self)->isCompleted());
}

TEST_F(TaskTest, ATaskLaunchedIntoADisposedScopeNeverRuns) {
    auto log = std::make_shared<EventLog>();
    Scope scope;
    scope.dispose();
    // This executor would run the task at once on the main thread, and the zero delay would not
    // stop it. An empty log therefore shows that the body was not entered.
    auto job = scope.launch(mainImmediateExecutor(), waitThenLog(0s, log));
    EXPECT_TRUE(job->isCancelled());
    EXPECT_TRUE(job->isCompleted());
    EXPECT_EQ(log->size(), 0u);
}

Task<void> cleanupThatWaits(std::shared_ptr<EventLog> log) {
    try {
        co_await delay(1h);
    } catch (const CancellationException&) {
        log->add("cancelled");
    }
    // The task is still cancelled at this point, so an ordinary wait would be cancelled as well
    // and "cleaned up" would not be reached. It stands after the catch block because C++ does not
    // allow co_await inside a handler.
    co_await nonCancellable(waitThenLog(5s, log));
    log->add("cleaned up");
}

TEST_F(TaskTest, NonCancellableCleanUpFinishesInACancelledTask) {
    auto executor = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    Scope scope;
    auto job = scope.launch(executor, cleanupThatWaits(log));
    executor->runAll();
    job->cancel();
    // Takes the task through its catch block into the five-second wait. It has to pause there,
    // which is why the log holds just "cancelled" until the clock moves.
    executor->runAll();
    EXPECT_EQ(log->entries(), std::vector<std::string>{"cancelled"});
    clock().advance(5s);
    executor->runAll();
    EXPECT_EQ(log->entries(), (std::vector<std::string>{"cancelled", "woke", "cleaned up"}));
    EXPECT_TRUE(job->isCompleted());
}

TEST_F(TaskTest, FailuresOfLaunchedTasksGoToTheirHandlerOrTheUncaughtHandler) {
    std::vector<std::string> uncaught;
    setUncaughtErrorHandler([&](std::exception_ptr error) {
        uncaught.push_back(capture(error)->localizedDescription());
    });
    std::vector<std::string> handled;
    Scope scope;
    // With a null executor the task runs during launch, so both failures have been reported before
    // the lists are compared.
    scope.launch(nullptr, failWith("handled"), [&](std::exception_ptr error) {
        handled.push_back(capture(error)->localizedDescription());
    });
    scope.launch(nullptr, failWith("not handled"));
    // Removed before the vector that the handler refers to goes out of scope.
    setUncaughtErrorHandler(nullptr);
    EXPECT_EQ(handled, std::vector<std::string>{"handled"});
    EXPECT_EQ(uncaught, std::vector<std::string>{"not handled"});
}

TEST_F(TaskTest, JoinWaitsUntilEveryTaskHasEndedItsCleanUp) {
    auto executor = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    // Held by shared pointer so that the joining coroutine can keep the scope alive in its own
    // frame.
    auto work = std::make_shared<Scope>();
    work->launch(executor, cleanupThatWaits(log));
    // This task has no clean-up and ends as soon as it is cancelled. The single "woke" in the log
    // comes from the other task's protected wait.
    work->launch(executor, waitThenLog(1s, log));
    executor->runAll();

    Scope observer;
    auto joined = observer.launch(
        executor, [](std::shared_ptr<Scope> work, std::shared_ptr<EventLog> log) -> Task<void> {
            co_await work->join();
            log->add("joined");
        }(work, log));
    // The joiner must be waiting before the scope is disposed, so that it sees the tasks go from
    // running to ended.
    executor->runAll();
    work->dispose();
    executor->runAll();
    EXPECT_FALSE(joined->isCompleted()) << "the clean-up still waits";
    clock().advance(5s);
    executor->runAll();
    EXPECT_TRUE(joined->isCompleted());
    EXPECT_EQ(log->entries(),
              (std::vector<std::string>{"cancelled", "woke", "cleaned up", "joined"}));
}

TEST_F(TaskTest, AJoinerThatIsCancelledStopsWaiting) {
    auto executor = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    Scope work;
    auto sleeper = work.launch(executor, waitThenLog(1h, log));
    Scope observer;
    auto joiner = observer.launch(
        executor, [](std::shared_ptr<Job> sleeper, std::shared_ptr<EventLog> log) -> Task<void> {
            try {
                co_await sleeper->join();
            } catch (const CancellationException&) {
                log->add("join cancelled");
                throw;
            }
        }(sleeper, log));
    executor->runAll();
    // Cancels the joiner and not the job it waits for, which belongs to another scope and goes on
    // sleeping.
    observer.dispose();
    executor->runAll();
    EXPECT_TRUE(joiner->isCompleted());
    EXPECT_FALSE(sleeper->isCompleted());
    EXPECT_EQ(log->entries(), std::vector<std::string>{"join cancelled"});
    // Ends the sleeper through its own scope, with no need to advance the clock by an hour.
    work.dispose();
    executor->runAll();
    EXPECT_TRUE(sleeper->isCompleted());
}

TEST_F(TaskTest, CurrentContextShowsTheExecutorAndToken) {
    auto executor = std::make_shared<ManualExecutor>();
    // The task copies its context into this shared object, so the test can look at it after the
    // task has ended.
    auto seen = std::make_shared<TaskContext>();
    Scope scope;
    auto job = scope.launch(executor, [](std::shared_ptr<TaskContext> seen) -> Task<void> {
        *seen = co_await currentContext();
    }(seen));
    executor->runAll();
    EXPECT_EQ(seen->executor, executor);
    // A stop is possible because the token is tied to a source that can cancel the task. None is
    // requested, as nothing has been cancelled.
    EXPECT_TRUE(seen->stopToken.stop_possible());
    EXPECT_FALSE(seen->stopToken.stop_requested());
}

TEST_F(TaskTest, SyncWaitCanBeCancelledThroughItsToken) {
    auto stop = std::make_shared<std::stop_source>();
    auto task = [](std::shared_ptr<std::stop_source> stop) -> Task<void> {
        // The task requests the stop itself, just before it waits, so no second thread is needed.
        // The clock is not advanced, which leaves the token as the way out of the one-hour delay.
        stop->request_stop();
        co_await delay(1h);
    }(stop);
    EXPECT_THROW(syncWait(std::move(task), stop->get_token()), CancellationException);
}

}  // namespace
}  // namespace orvane
