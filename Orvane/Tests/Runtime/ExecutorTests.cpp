/*
 * Checks on which thread each executor runs work, whether it runs inline, and in what order or
 * width. The tests run on the main thread, so work for the main queue waits until
 * pumpMainQueueUntil() drains it. Work on other threads reports through atomics, a log or a
 * condition variable, and the test waits for that before it checks. ManualExecutor is stepped by
 * hand and needs no waiting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Orvane/Runtime/Executor.h"
#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"
#include "Platform/Foundation/Dispatch.h"

namespace orvane {
namespace {

using testing::EventLog;

TEST(Executors, MainWorkWaitsForTheMainQueue) {
    std::atomic<bool> ran{false};
    std::atomic<bool> onMain{false};
    mainExecutor()->dispatch([&] {
        onMain = mainExecutor()->isCurrent() && Thread::isMainThread();
        // Stored last: the pump may stop as soon as ran is true, and onMain has to be set by then.
        ran = true;
    });
    EXPECT_FALSE(ran) << "the plain main executor never runs work inline";
    pumpMainQueueUntil([&] { return ran.load(); });
    EXPECT_TRUE(onMain);
}

TEST(Executors, MainImmediateRunsInlineOnlyOnTheMainThread) {
    bool inline_ = false;
    mainImmediateExecutor()->dispatch([&] { inline_ = true; });
    EXPECT_TRUE(inline_);

    std::atomic<bool> ran{false};
    std::atomic<bool> ranOnMain{false};
    std::thread([&] {
        // Off the main thread a dispatch is needed, so the work below is queued instead of run
        // inline.
        EXPECT_TRUE(mainImmediateExecutor()->dispatchNeeded());
        mainImmediateExecutor()->dispatch([&] {
            ranOnMain = Thread::isMainThread();
            ran = true;
        });
    }).join();
    // The join shows that the work has been handed over, so false means it is waiting in the main
    // queue.
    EXPECT_FALSE(ran);
    pumpMainQueueUntil([&] { return ran.load(); });
    EXPECT_TRUE(ranOnMain);
}

TEST(Executors, PoolsAndHandlerRunOffTheMainThreadAndKnowTheirOwnWork) {
    struct Row {
        const char* name;
        ExecutorPtr executor;
    };
    const Row rows[] = {{"handler", handlerExecutor()},
                        {"computation", computationExecutor()},
                        {"background", backgroundExecutor()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(row.executor->isCurrent());
        std::atomic<bool> done{false};
        std::atomic<bool> current{false};
        // Starts as true, so the check below fails unless the work has stored its own answer.
        std::atomic<bool> main{true};
        row.executor->post([&, executor = row.executor] {
            current = executor->isCurrent();
            main = Thread::isMainThread();
            done = true;
        });
        pumpMainQueueUntil([&] { return done.load(); });
        EXPECT_TRUE(current);
        EXPECT_FALSE(main);
    }
    // io() hands out the background executor itself, not a second one.
    EXPECT_EQ(io(), backgroundExecutor());
    EXPECT_NE(computationExecutor(), backgroundExecutor());
}

TEST(Executors, TheHandlerExecutorRunsOneItemAtATimeInOrder) {
    auto log = std::make_shared<EventLog>();
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    constexpr int kItems = 200;
    for (int i = 0; i < kItems; ++i) {
        handlerExecutor()->post([&, log, i] {
            // A non-zero old value means another item was still between its two counter steps,
            // which the order of the log alone would not show.
            if (running.fetch_add(1) != 0)
                ++overlaps;
            log->add(std::to_string(i));
            running.fetch_sub(1);
        });
    }
    pumpMainQueueUntil([&] { return log->size() == kItems; });
    EXPECT_EQ(overlaps, 0);
    auto entries = log->entries();
    for (int i = 0; i < kItems; ++i)
        EXPECT_EQ(entries[i], std::to_string(i));
}

TEST(Executors, ComputationRunsAtMostOneItemPerCore) {
    const std::size_t width = computationWidth();
    // hardware_concurrency() may return 0 when the number is unknown; the width is then 1.
    EXPECT_EQ(width, std::max(1u, std::thread::hardware_concurrency()));
    // Three times the width leaves work queued while the executor is full: with a width of 8, 8
    // items run and 16 wait. A ninth running item would show as 9 in mostRunning.
    const std::size_t items = width * 3;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t running = 0;
    std::size_t mostRunning = 0;
    std::size_t finished = 0;
    bool released = false;
    for (std::size_t i = 0; i < items; ++i) {
        computationExecutor()->post([&] {
            std::unique_lock lock(mutex);
            // Counted under the mutex, which wait_for() then gives up, so further items can come
            // in and be counted while this one is held.
            mostRunning = std::max(mostRunning, ++running);
            changed.notify_all();
            // Held until the test has seen the executor full; bounded so a fault cannot hang.
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
            --running;
            ++finished;
            changed.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    // Shows that the executor fills up to its width; the check of mostRunning at the end shows
    // that it did not go beyond.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return running == width; }));
    // Items that start after this find the flag set and pass without waiting.
    released = true;
    changed.notify_all();
    ASSERT_TRUE(
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return finished == items; }));
    EXPECT_EQ(mostRunning, width);
}

TEST(Executors, UnconfinedRunsWhereItIsHandedOver) {
    bool ran = false;
    // A plain bool is enough, because post() runs the work on this thread before it returns.
    unconfinedExecutor()->post([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(unconfinedExecutor()->dispatchNeeded());
}

TEST(ManualExecutor, RunsQueuedWorkOnlyWhenAskedAndInOrder) {
    auto executor = std::make_shared<ManualExecutor>();
    std::vector<int> order;
    bool currentInside = false;
    executor->post([&] { order.push_back(1); });
    executor->post([&] {
        order.push_back(2);
        currentInside = executor->isCurrent();
        // Posted from inside a running item, this goes to the back of the queue and is not run
        // inline.
        executor->post([&] { order.push_back(3); });
    });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(executor->pending(), 2u);
    EXPECT_TRUE(executor->runOne());
    EXPECT_EQ(order, (std::vector<int>{1}));
    // Counts the second item and the third, which the second one posts meanwhile: runAll() goes on
    // until the queue is empty.
    EXPECT_EQ(executor->runAll(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(currentInside);
    // isCurrent() was true inside the item and is false again once no item runs.
    EXPECT_FALSE(executor->isCurrent());
    EXPECT_FALSE(executor->runOne());
}

}  // namespace
}  // namespace orvane
