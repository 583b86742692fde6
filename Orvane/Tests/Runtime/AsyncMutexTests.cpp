/*
 * Checks the coroutine lock for order, cancellation, tryLock() and exclusion between threads. The
 * first two tests queue holdLock() coroutines on a ManualExecutor, where nothing moves until
 * runAll(), and use SharedTask gates to decide when a holder lets go; the event log shows who got
 * in. The last test runs on the shared executors and looks for overlaps and lost updates.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Orvane/Runtime/AsyncMutex.h"
#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Runtime/Scope.h"
#include "Orvane/Runtime/SharedTask.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"

namespace orvane {
namespace {

using testing::EventLog;
using Entries = std::vector<std::string>;

// Takes the lock, logs, and holds it until `release` is completed.
Task<void> holdLock(std::shared_ptr<AsyncMutex> mutex, std::string name,
                    std::shared_ptr<EventLog> log, SharedTask<void> release) {
    // The guard lives in the coroutine frame, so the lock stays held across the next co_await and
    // goes back when the frame ends. The parameters are values because the frame outlives the
    // launching call.
    auto guard = co_await mutex->lock();
    log->add(name);
    co_await release;
}

TEST(AsyncMutex, WaitersGetTheLockInTheOrderTheyAsked) {
    auto executor = std::make_shared<ManualExecutor>();
    auto mutex = std::make_shared<AsyncMutex>();
    auto log = std::make_shared<EventLog>();
    Scope scope;
    std::vector<SharedTask<void>> releases;
    for (int i = 0; i < 5; ++i) {
        releases.push_back(SharedTask<void>::pending());
        scope.launch(executor, holdLock(mutex, "t" + std::to_string(i), log, releases.back()));
    }
    // Runs to a standstill: t0 holds the lock and t1 to t4 queue for it.
    executor->runAll();
    EXPECT_EQ(log->entries(), Entries{"t0"});
    EXPECT_TRUE(mutex->isLocked());
    // Release in reverse: only the holder's release lets anyone in, and then strictly in order.
    for (int i = 4; i >= 1; --i)
        releases[i].complete();
    executor->runAll();
    EXPECT_EQ(log->entries(), Entries{"t0"});
    // The other gates are already complete, so this one release passes the lock down the whole
    // queue in a single runAll().
    releases[0].complete();
    executor->runAll();
    // The extra parentheses keep the macro from splitting its arguments at the commas in the
    // braces.
    EXPECT_EQ(log->entries(), (Entries{"t0", "t1", "t2", "t3", "t4"}));
    EXPECT_FALSE(mutex->isLocked());
}

TEST(AsyncMutex, ACancelledWaiterLeavesTheQueueWithoutTheLock) {
    auto executor = std::make_shared<ManualExecutor>();
    auto mutex = std::make_shared<AsyncMutex>();
    auto log = std::make_shared<EventLog>();
    auto release = SharedTask<void>::pending();
    Scope holder;
    Scope cancelled;
    Scope next;
    holder.launch(executor, holdLock(mutex, "holder", log, release));
    auto victim = cancelled.launch(executor, holdLock(mutex, "victim", log, release));
    next.launch(executor, holdLock(mutex, "next", log, release));
    executor->runAll();
    // The earlier runAll() has put the victim in the queue; the next one lets it act on the
    // cancellation.
    cancelled.dispose();
    executor->runAll();
    EXPECT_TRUE(victim->isCompleted());
    // All three share this gate, so the victim would log its name too if it were ever given the
    // lock.
    release.complete();
    executor->runAll();
    EXPECT_EQ(log->entries(), (Entries{"holder", "next"}));
    EXPECT_FALSE(mutex->isLocked());
}

TEST(AsyncMutex, TryLockSucceedsOnlyWhenFree) {
    AsyncMutex mutex;
    auto guard = mutex.tryLock();
    ASSERT_TRUE(guard.has_value());
    EXPECT_FALSE(mutex.tryLock().has_value());
    // Unlocked by hand while guard is still in scope, so the checks below see the effect of
    // unlock(), not of the destructor.
    guard->unlock();
    EXPECT_FALSE(mutex.isLocked());
    EXPECT_TRUE(mutex.tryLock().has_value());
}

Task<void> incrementUnderLock(std::shared_ptr<AsyncMutex> mutex, std::shared_ptr<int> counter,
                              std::shared_ptr<std::atomic<int>> inside,
                              std::shared_ptr<std::atomic<bool>> overlapped, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        auto guard = co_await mutex->lock();
        if (inside->fetch_add(1) != 0)
            *overlapped = true;
        // Read before the change of executor and written back after it, so two coroutines inside
        // at once could lose an update. The lock may also be released on another thread than the
        // one that took it.
        int before = *counter;
        ExecutorPtr elsewhere = i % 2 ? computationExecutor() : backgroundExecutor();
        co_await on(elsewhere);
        *counter = before + 1;
        // Comes before the guard is destroyed at the end of the round, so the next holder finds 0.
        inside->fetch_sub(1);
    }
}

TEST(AsyncMutex, IsExclusiveAcrossThreads) {
    auto mutex = std::make_shared<AsyncMutex>();
    auto counter = std::make_shared<int>(0);
    auto inside = std::make_shared<std::atomic<int>>(0);
    auto overlapped = std::make_shared<std::atomic<bool>>(false);
    Scope scope;
    std::vector<std::shared_ptr<Job>> jobs;
    for (int t = 0; t < 6; ++t) {
        jobs.push_back(scope.launch(t % 2 ? computationExecutor() : backgroundExecutor(),
                                    incrementUnderLock(mutex, counter, inside, overlapped, 50)));
    }
    for (auto& job : jobs)
        test::awaitTask([](std::shared_ptr<Job> job) -> Task<void> { co_await job->join(); }(job));
    EXPECT_FALSE(*overlapped);
    // 6 coroutines times 50 rounds.
    EXPECT_EQ(*counter, 300);
    EXPECT_FALSE(mutex->isLocked());
}

}  // namespace
}  // namespace orvane
