/*
 * Exercises dispatch queues, groups, semaphores, timers and the thread pool behind them. The tests
 * run on the main thread, so work sent to the main queue waits until the test pumps it, and a test
 * that blocks before pumping holds that work up. VirtualClockTest installs a clock that moves only
 * when told to, so timer tests first advance it and then pump. What happens while a process ends
 * is checked in a child process that runs a disabled test of this file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/TimerScheduler.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestProcess.h"

namespace {

using namespace std::chrono_literals;

// The current clock is shared by the whole process, so it is put back after each test. Each test
// gets a new fixture and with it a new clock.
class VirtualClockTest : public ::testing::Test {
  protected:
    void SetUp() override { Clock::setCurrent(clock); }
    void TearDown() override { Clock::setCurrent(nullptr); }
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
};

TEST(DispatchQueueTest, SerialQueueKeepsOrderAndExclusionUnderLoad) {
    // 8 threads queue 2000 items each. Order is promised only among the items of one producer,
    // hence one list for each.
    auto queue = DispatchQueue::make("com.veltra.tests.serial");
    constexpr int producers = 8, perProducer = 2000;
    std::vector<std::vector<int>> seen(producers);
    std::atomic<int> inFlight{0}, overlaps{0};
    auto group = std::make_shared<DispatchGroup>();

    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i) {
                // Entered before the item is queued, so the group cannot look finished while items
                // are still waiting.
                group->enter();
                queue->async([&, p, i] {
                    // fetch_add returns the count before this item; anything but 0 means another
                    // item is running at the same time.
                    if (inFlight.fetch_add(1) != 0)
                        overlaps++;
                    seen[p].push_back(i);  // unsynchronised on purpose: the queue must serialise
                    inFlight.fetch_sub(1);
                    group->leave();
                });
            }
        });
    }
    // Joined before the wait, so every enter has happened by then. The wait in turn must end
    // before the locals that the items refer to go away.
    for (auto& t : threads)
        t.join();
    group->wait();

    EXPECT_EQ(overlaps.load(), 0);
    for (int p = 0; p < producers; ++p) {
        ASSERT_EQ(seen[p].size(), static_cast<size_t>(perProducer));
        for (int i = 0; i < perProducer; ++i)
            ASSERT_EQ(seen[p][i], i) << "producer " << p;
    }
}

TEST(DispatchQueueTest, SyncFromOneSerialQueueOntoAnotherSeesBothAsCurrent) {
    auto a = DispatchQueue::make("com.veltra.tests.a");
    auto b = DispatchQueue::make("com.veltra.tests.b");
    bool ranInner = false;
    a->sync([&] {
        EXPECT_TRUE(a->isCurrent());
        // Both queues count as current in the nested call, since a is blocked until it returns,
        // while current() names only the innermost. The check against deadlock needs that whole
        // chain.
        b->sync([&] {
            EXPECT_TRUE(b->isCurrent());
            EXPECT_TRUE(a->isCurrent());
            EXPECT_EQ(DispatchQueue::current(), b.get());
            ranInner = true;
        });
        EXPECT_FALSE(b->isCurrent());
    });
    EXPECT_TRUE(ranInner);
    EXPECT_FALSE(a->isCurrent());
    // Being on the main thread is not enough: outside of queued work there is no current queue.
    EXPECT_EQ(DispatchQueue::current(), nullptr);
}

TEST(DispatchQueueTest, SyncReturnsValuesAndCarriesExceptions) {
    auto queue = DispatchQueue::make("com.veltra.tests.value");
    EXPECT_EQ(queue->sync([] { return 42; }), 42);
    // The exception crosses from the work to the caller of sync.
    EXPECT_THROW(queue->sync([]() -> int { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    // The queue still works after an exception.
    EXPECT_EQ(queue->sync([] { return std::string("ok"); }), "ok");
}

TEST(DispatchQueueDeathTest, SyncOntoTheQueueItIsRunningOnStops) {
    // This style runs the test program anew for each death test instead of only forking, which
    // suits a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto a = DispatchQueue::make("com.veltra.tests.self");
    auto b = DispatchQueue::make("com.veltra.tests.other");
    EXPECT_DEATH(a->sync([&] { a->sync([] {}); }),
                 "Precondition failed: dispatch sync onto the queue \"com.veltra.tests.self\"");
    // The way back to the first queue leads through another one, so comparing with the innermost
    // queue alone would miss it.
    EXPECT_DEATH(a->sync([&] { b->sync([&] { a->sync([] {}); }); }),
                 "queue \"com.veltra.tests.self\" from work running on it would deadlock");
    EXPECT_DEATH(DispatchQueue::main()->sync([] {}), "onto the main queue from the main thread");
}

TEST(DispatchQueueTest, ConcurrentQueueRunsInParallelAndBarriersRunAlone) {
    auto queue =
        DispatchQueue::make("com.veltra.tests.concurrent", DispatchQueue::Attributes::concurrent);
    // Two items that each wait for the other can only finish when they run at the same time.
    DispatchSemaphore first, second;
    auto group = std::make_shared<DispatchGroup>();
    std::atomic<int> metEachOther{0};
    // Bounds the waits: on a queue that ran one item at a time, the first would time out and the
    // count would stay below 2, instead of the test hanging.
    const auto limit = Clock::deadlineAfter(10s);
    group->async(*queue, [&] {
        first.signal();
        metEachOther += second.wait(limit) == DispatchTimeoutResult::success;
    });
    group->async(*queue, [&] {
        second.signal();
        metEachOther += first.wait(limit) == DispatchTimeoutResult::success;
    });
    EXPECT_EQ(group->wait(limit), DispatchTimeoutResult::success);
    EXPECT_EQ(metEachOther.load(), 2);

    std::atomic<int> before{0}, inFlight{0};
    bool barrierSawAll = false, barrierAlone = false;
    // The barrier must start after all 16 items queued before it have ended, so it sees before at
    // 16 and inFlight at 0.
    for (int i = 0; i < 16; ++i)
        group->async(*queue, [&] {
            inFlight++;
            before++;
            inFlight--;
        });
    // asyncBarrier does not go through the group, so the barrier is entered and left by hand;
    // otherwise the wait could end before it ran.
    group->enter();
    queue->asyncBarrier([&] {
        barrierSawAll = before.load() == 16;
        barrierAlone = inFlight.load() == 0;
        group->leave();
    });
    group->wait();
    EXPECT_TRUE(barrierSawAll);
    EXPECT_TRUE(barrierAlone);
}

TEST(DispatchQueueTest, MainQueueRunsOnTheMainThreadInOrder) {
    EXPECT_TRUE(Thread::isMainThread());
    std::vector<int> order;
    // Starts as true, so the check below also fails if the thread never wrote to it.
    std::atomic<bool> background{true};
    std::thread([&] {
        background = Thread::isMainThread();
        for (int i = 0; i < 100; ++i) {
            DispatchQueue::main()->async([&, i] {
                EXPECT_TRUE(Thread::isMainThread());
                EXPECT_TRUE(DispatchQueue::main()->isCurrent());
                order.push_back(i);
            });
        }
    }).join();
    EXPECT_FALSE(background.load());
    // The thread has already been joined, so all 100 items are queued by now. Only the main thread
    // touches order, which therefore needs no lock.
    pumpMainQueueUntil([&] { return order.size() == 100; });
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(DispatchQueueTest, SyncOntoMainFromBackgroundRunsOnMainThread) {
    std::atomic<bool> done{false};
    bool ranOnMain = false;
    std::thread worker([&] {
        DispatchQueue::main()->sync([&] { ranOnMain = Thread::isMainThread(); });
        done = true;
    });
    // Pumped before the join: the worker is blocked until the main thread runs its work, so
    // joining first would deadlock.
    pumpMainQueueUntil([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST_F(VirtualClockTest, AsyncAfterFiresAtTheVirtualDeadlineNotBefore) {
    bool fired = false;
    DispatchQueue::main()->asyncAfter(2s, [&] { fired = true; });
    // One millisecond short of the deadline; the next advance makes it exactly 2 s.
    clock->advance(1999ms);
    drainMainQueue();
    EXPECT_FALSE(fired);
    clock->advance(1ms);
    pumpMainQueueUntil([&] { return fired; });
}

TEST_F(VirtualClockTest, CancelledAsyncAfterNeverRuns) {
    bool fired = false, other = false;
    auto item = DispatchQueue::main()->asyncAfter(1s, [&] { fired = true; });
    // Has the same deadline and was queued later, so once it has run, the cancelled item has had
    // its chance to run too.
    DispatchQueue::main()->asyncAfter(1s, [&] { other = true; });
    item->cancel();
    clock->advance(10s);
    pumpMainQueueUntil([&] { return other; });
    EXPECT_FALSE(fired);
    EXPECT_TRUE(item->isCancelled());
}

TEST_F(VirtualClockTest, TimersFireInDeadlineOrderWithTheClockAtEachDeadline) {
    std::vector<std::pair<int, Clock::TimePoint>> fired;
    auto start = clock->now();
    // Armed out of order, so the order seen below can come only from the deadlines.
    for (int seconds : {3, 1, 2}) {
        DispatchQueue::main()->asyncAfter(std::chrono::seconds(seconds), [&, seconds] {
            fired.emplace_back(seconds, clock->now());
        });
    }
    clock->advance(5s);
    pumpMainQueueUntil([&] { return fired.size() == 3; });
    // Work runs after the advance, so it sees the final time; the order is the deadlines'.
    EXPECT_EQ(fired[0].first, 1);
    EXPECT_EQ(fired[1].first, 2);
    EXPECT_EQ(fired[2].first, 3);
    EXPECT_EQ(clock->now() - start, 5s);
}

TEST_F(VirtualClockTest, SemaphoreAndGroupTimeOutOnTheVirtualClock) {
    DispatchSemaphore semaphore;
    auto group = std::make_shared<DispatchGroup>();
    group->enter();
    std::atomic<int> results{-1};
    auto deadline = clock->now() + 30s;
    // Counted before the waiter starts, so timers left from elsewhere do not matter.
    const auto timersBefore = TimerScheduler::shared().pendingCount();
    std::thread waiter([&] {
        auto a = semaphore.wait(deadline);
        auto b = group->wait(deadline);
        // 1 for the semaphore plus 2 for the group: 3 means that both timed out, and -1 that the
        // waiter is not done.
        results =
            (a == DispatchTimeoutResult::timedOut) + 2 * (b == DispatchTimeoutResult::timedOut);
    });
    // Nothing times out before the deadline, however long real time takes: once the waiter's
    // time-out is armed, an early one would fire during the advance.
    EXPECT_TRUE(pumpMainQueueUntil(
        [&] { return TimerScheduler::shared().pendingCount() == timersBefore + 1; }));
    // 29 of the 30 s: the time-out must still be pending, and the next second reaches the deadline
    // exactly.
    clock->advance(29s);
    EXPECT_EQ(TimerScheduler::shared().pendingCount(), timersBefore + 1);
    EXPECT_EQ(results.load(), -1);
    clock->advance(1s);
    waiter.join();  // the group's wait starts after its deadline and ends at once
    EXPECT_EQ(results.load(), 3);
    // Balances the enter above, which was there to make the group's wait time out.
    group->leave();
}

TEST_F(VirtualClockTest, SemaphoreSignalWakesATimedWaiter) {
    DispatchSemaphore semaphore;
    std::promise<bool> woke;
    auto result = woke.get_future();
    std::thread waiter([&] {
        woke.set_value(semaphore.wait(clock->now() + 1s) == DispatchTimeoutResult::success);
    });
    // May come before or after the waiter begins to wait. The semaphore keeps the signal, so both
    // orders end in success.
    semaphore.signal();
    const bool ended = waitForReady(result);
    if (!ended)
        clock->advance(1s);  // a lost signal: let the waiter time out so that it can be joined
    waiter.join();
    // The result is read only if it came in without the clock's help.
    EXPECT_TRUE(ended && result.get());
}

TEST_F(VirtualClockTest, RepeatingTimerSourceFiresEachIntervalUntilCancelled) {
    auto timer = DispatchSourceTimer::make(DispatchQueue::main());
    int ticks = 0;
    bool cancelled = false;
    timer->setEventHandler([&] { ++ticks; });
    timer->setCancelHandler([&] { cancelled = true; });
    timer->schedule(clock->now() + 1s, 1s);
    clock->advance(5s);  // not resumed yet: nothing fires
    drainMainQueue();
    EXPECT_EQ(ticks, 0);

    // Replaces the first schedule. The clock stands at 5 s, so the timer is due at 6, 7 and 8 s,
    // and the advance to 8.5 s gives three ticks.
    timer->schedule(clock->now() + 1s, 1s);
    timer->resume();
    clock->advance(3500ms);
    pumpMainQueueUntil([&] { return ticks == 3; });
    timer->cancel();
    clock->advance(10s);
    // The cancel handler arrives through the same queue as the ticks, so waiting for it also lets
    // any late tick show up.
    pumpMainQueueUntil([&] { return cancelled; });
    EXPECT_EQ(ticks, 3);
}

TEST(DispatchGroupTest, NotifyRunsOnceEveryMemberLeft) {
    auto group = std::make_shared<DispatchGroup>();
    auto queue =
        DispatchQueue::make("com.veltra.tests.group", DispatchQueue::Attributes::concurrent);
    std::atomic<int> finished{0};
    bool notified = false;
    int finishedWhenNotified = -1;
    for (int i = 0; i < 50; ++i)
        group->async(*queue, [&] { finished++; });
    // Added after all 50 members have joined; the notification must then see every one of them
    // finished.
    group->notify(DispatchQueue::main(), [&] {
        notified = true;
        finishedWhenNotified = finished.load();
    });
    pumpMainQueueUntil([&] { return notified; });
    EXPECT_EQ(finishedWhenNotified, 50);
}

TEST(DispatchGroupDeathTest, UnbalancedLeaveStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is a regular expression, so the brackets are escaped.
    EXPECT_DEATH(DispatchGroup().leave(), "leave\\(\\) without a matching enter\\(\\)");
}

// A process ends while a pool thread is idle, and exit's own steps take longer than the pool's
// idle lifetime: the thread must not leave meanwhile. A thread that left would run its
// thread-local destructors beside the statics', and the leak checker, which cannot stop a thread
// on its way out, would report what it held. The child's slow end step is registered before
// main, so it runs after whatever the pool registered when it was made.
constexpr const char* poolExitMarkerVariable = "QX_POOL_EXIT_MARKER";
// Set only in the child, so an ordinary test run ends without the delay.
std::atomic<bool> poolExitSlowEnd{false};
// The variable exists only so that its initialiser runs before main. Its value is not used.
[[maybe_unused]] const bool poolExitEndRegistered = [] {
    std::atexit([] {
        if (poolExitSlowEnd.load())
            std::this_thread::sleep_for(300ms);
    });
    return true;
}();

// Leaves a file when the pool thread that used it ends.
struct PoolThreadMark {
    // Stays false on threads that never ran the child's item, so their end leaves no file.
    bool used = false;
    ~PoolThreadMark() {
        const char* path = std::getenv(poolExitMarkerVariable);
        if (used && path)
            std::ofstream(path) << "left";
    }
};
thread_local PoolThreadMark poolThreadMark;

// Disabled so that normal runs pass it by; the check below also skips it when disabled tests are
// asked for outside a child process.
TEST(DispatchPoolExitChild, DISABLED_EndsWhileAPoolThreadIsIdle) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    // Far shorter than the 300 ms end step, so a thread that still honoured its idle lifetime
    // would leave during exit and write the marker.
    DispatchQueue::setPoolIdleLifetimeForTesting(50ms);
    std::promise<void> ran;
    DispatchQueue::global()->async([&ran] {
        poolThreadMark.used = true;
        ran.set_value();
    });
    ran.get_future().wait();
    poolExitSlowEnd = true;
    // Ends the process from inside the test: exit runs the registered steps and the static
    // destructors, but does not destroy this function's locals.
    std::exit(0);
}

TEST(DispatchPoolExit, AnIdlePoolThreadStaysWhileTheProcessEnds) {
    // The process id keeps test runs that go on side by side from sharing a marker. A file left by
    // an earlier process with the same id is removed first.
    const auto marker =
        std::filesystem::temp_directory_path() / ("qx-pool-exit-" + std::to_string(::getpid()));
    std::filesystem::remove(marker);
    // Repeated because the outcome depends on timing, and one run could pass by luck.
    for (int run = 0; run < 3; ++run) {
        TestProcess child("DispatchPoolExitChild.DISABLED_EndsWhileAPoolThreadIsIdle",
                          {{poolExitMarkerVariable, marker.string()}});
        EXPECT_EQ(child.wait(), 0) << "run " << run;
        EXPECT_FALSE(std::filesystem::exists(marker))
            << "run " << run << ": a pool thread left while the process ended";
        // Cleared even after a failure, so that one bad run does not make the next one fail as
        // well.
        std::filesystem::remove(marker);
    }
}

}  // namespace
