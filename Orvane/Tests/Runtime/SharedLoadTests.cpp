/*
 * Checks that callers asking for the same key at the same time share one run of the loader, and
 * that failure, cancellation and destruction of the loader reach the waiting callers. The tasks
 * sit on a manual executor, so they move forward during runAll and stay put between those calls. A
 * pending SharedTask serves as a gate that keeps a load open until the test settles it. Outcomes
 * land as text in a shared log, whose order the tests compare. The last two tests exercise
 * SharedTask without a loader around it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Runtime/Scope.h"
#include "Orvane/Runtime/SharedLoad.h"
#include "Orvane/Runtime/SharedTask.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"

namespace orvane {
namespace {

using testing::EventLog;
using Entries = std::vector<std::string>;
using Load = SharedLoad<std::string, int>;

// A loader that counts its runs and ends when the test settles `gate`.
SharedLoad<std::string, int>::Loader gatedLoader(std::shared_ptr<std::atomic<int>> runs,
                                                 SharedTask<int> gate) {
    // The loader is a plain lambda that calls an inner coroutine and hands its captures over as
    // arguments. Coroutine parameters are copied into the frame, while captures stay in the
    // closure, which may be gone by the time the gate resumes the body.
    return [runs, gate]() -> Task<int> {
        return [](std::shared_ptr<std::atomic<int>> runs, SharedTask<int> gate) -> Task<int> {
            // Counted before the wait, so the test can see how many loads began while the gate is
            // still pending.
            ++*runs;
            co_return co_await gate;
        }(runs, gate);
    };
}

// Turns the end of a load into one log entry: value 7 for name "a" gives "a=7". Cancellation is
// logged and rethrown, so the launched task still ends as cancelled. A failure is logged and
// swallowed, so the task ends normally and reports no error of its own.
Task<void> logOutcome(Task<int> load, std::shared_ptr<EventLog> log, std::string name) {
    try {
        int value = co_await std::move(load);
        log->add(name + "=" + std::to_string(value));
    } catch (const CancellationException&) {
        log->add(name + " cancelled");
        throw;
    } catch (const Throwable& e) {
        log->add(name + " failed: " + e.what());
    }
}

// The scope is declared last and therefore destroyed first, while the executor, the loader and the
// log still exist for tasks it may have to cancel.
struct SharedLoadTest : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<Load> load = std::make_shared<Load>();
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
    Scope scope;
};

TEST_F(SharedLoadTest, ConcurrentCallersOfOneKeyShareOneLoad) {
    auto gate = SharedTask<int>::pending();
    for (const char* name : {"a", "b", "c"}) {
        scope.launch(executor, logOutcome(load->load("k", gatedLoader(runs, gate)), log, name));
    }
    // Runs the three callers up to the closed gate. They overlap from here on, which is what makes
    // the single run meaningful.
    executor->runAll();
    EXPECT_EQ(*runs, 1);
    EXPECT_EQ(load->inFlightCount(), 1u);
    gate.complete(7);
    executor->runAll();
    EXPECT_EQ(log->entries(), (Entries{"a=7", "b=7", "c=7"}));
    EXPECT_EQ(load->inFlightCount(), 0u);
}

TEST_F(SharedLoadTest, DifferentKeysLoadSeparately) {
    auto first = SharedTask<int>::pending();
    auto second = SharedTask<int>::pending();
    scope.launch(executor, logOutcome(load->load("x", gatedLoader(runs, first)), log, "x"));
    scope.launch(executor, logOutcome(load->load("y", gatedLoader(runs, second)), log, "y"));
    executor->runAll();
    EXPECT_EQ(*runs, 2);
    // The second gate opens first, so "y=2" arrives while "x" still waits: one key does not hold
    // up another.
    second.complete(2);
    executor->runAll();
    EXPECT_EQ(log->entries(), Entries{"y=2"});
    first.complete(1);
    executor->runAll();
    EXPECT_EQ(log->entries(), (Entries{"y=2", "x=1"}));
}

TEST_F(SharedLoadTest, AFailureReachesEveryCallerAndTheNextCallLoadsAgain) {
    auto gate = SharedTask<int>::pending();
    scope.launch(executor, logOutcome(load->load("k", gatedLoader(runs, gate)), log, "a"));
    scope.launch(executor, logOutcome(load->load("k", gatedLoader(runs, gate)), log, "b"));
    executor->runAll();
    gate.fail(std::make_exception_ptr(IllegalStateException("offline")));
    executor->runAll();
    EXPECT_EQ(log->entries(), (Entries{"a failed: offline", "b failed: offline"}));

    // This gate is settled before use, so the third caller finishes within one runAll. The run
    // count of 2 is one failed load plus this one, which shows that the failure was not kept for
    // the key.
    auto retry = SharedTask<int>::pending();
    retry.complete(9);
    scope.launch(executor, logOutcome(load->load("k", gatedLoader(runs, retry)), log, "c"));
    executor->runAll();
    EXPECT_EQ(*runs, 2);
    EXPECT_EQ(log->entries().back(), "c=9");
}

TEST_F(SharedLoadTest, ALoaderThatThrowsBeforeStartingFailsItsCallers) {
    // Without a co_await or co_return this lambda is an ordinary function, so it throws when
    // called and no Task comes into being. The caller must still see a normal failure, and the key
    // must not stay in flight.
    Load::Loader broken = []() -> Task<int> { throw IllegalArgumentException("no loader"); };
    scope.launch(executor, logOutcome(load->load("k", std::move(broken)), log, "a"));
    executor->runAll();
    EXPECT_EQ(log->entries(), Entries{"a failed: no loader"});
    EXPECT_EQ(load->inFlightCount(), 0u);
}

TEST_F(SharedLoadTest, ACancelledCallerStopsWaitingWhileTheLoadGoesOn) {
    auto gate = SharedTask<int>::pending();
    // A scope of its own lets the test cancel "a" while "b" keeps waiting in the fixture's scope.
    Scope impatient;
    impatient.launch(executor, logOutcome(load->load("k", gatedLoader(runs, gate)), log, "a"));
    scope.launch(executor, logOutcome(load->load("k", gatedLoader(runs, gate)), log, "b"));
    executor->runAll();
    impatient.dispose();
    executor->runAll();
    EXPECT_EQ(log->entries(), Entries{"a cancelled"});
    gate.complete(3);
    executor->runAll();
    EXPECT_EQ(log->entries(), (Entries{"a cancelled", "b=3"}));
    EXPECT_EQ(*runs, 1);
}

TEST_F(SharedLoadTest, DestroyingTheLoaderCancelsItsLoads) {
    auto gate = SharedTask<int>::pending();
    scope.launch(executor, logOutcome(load->load("k", gatedLoader(runs, gate)), log, "a"));
    executor->runAll();
    // The gate stays pending to the end, so the caller can finish here only through cancellation.
    load.reset();
    executor->runAll();
    EXPECT_EQ(log->entries(), Entries{"a cancelled"});
}

TEST(SharedTask, EveryAwaiterGetsTheValueOrTheSameFailure) {
    auto executor = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    auto text = SharedTask<std::string>::pending();
    auto failing = SharedTask<int>::pending();
    Scope scope;
    for (int i = 0; i < 2; ++i) {
        scope.launch(executor,
                     [](SharedTask<std::string> text, SharedTask<int> failing,
                        std::shared_ptr<EventLog> log) -> Task<void> {
                         log->add(co_await text);
                         try {
                             co_await failing;
                         } catch (const NoSuchElementException& e) {
                             log->add(e.what());
                         }
                     }(text, failing, log));
    }
    executor->runAll();
    EXPECT_TRUE(text.complete("ready"));
    // The first completion settles the task and returns true. A later one returns false and leaves
    // "ready" in place.
    EXPECT_FALSE(text.complete("too late"));
    executor->runAll();
    failing.fail(std::make_exception_ptr(NoSuchElementException("missing")));
    executor->runAll();
    EXPECT_EQ(log->entries(), (Entries{"ready", "ready", "missing", "missing"}));
}

TEST(SharedTask, StartedTasksRunOnceAndCanBeAwaitedAfterTheyEnded) {
    auto runs = std::make_shared<std::atomic<int>>(0);
    auto shared = SharedTask<int>::start(
        [](std::shared_ptr<std::atomic<int>> runs) -> Task<int> {
            ++*runs;
            co_return 11;
        }(runs),
        nullptr);
    // With a null executor the body has already run to its end when start returns.
    EXPECT_TRUE(shared.isCompleted());
    auto twice = [](SharedTask<int> shared) -> Task<int> {
        // Both awaits read the stored result, 11 + 11 = 22, while the run count stays at 1.
        int first = co_await shared;
        int second = co_await shared;
        co_return first + second;
    };
    EXPECT_EQ(test::awaitTask(twice(shared)), 22);
    EXPECT_EQ(*runs, 1);
}

}  // namespace
}  // namespace orvane
