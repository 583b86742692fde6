#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/URLLoading/DelegateInvoker.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/LoadingProcessorHold.h"
#include "Platform/URLLoading/URLSessionInternal.h"

TEST(LoadLoopDeathTest, TaskStateTouchedOffTheLoopThreadStopsADebugBuild) {
#if !VELTRA_DCHECK_IS_ON()
    GTEST_SKIP()
        << "thread ownership is checked only where debug checks are on (VELTRA_DCHECK_ALWAYS_ON)";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto session = URLSession::make(URLSessionConfiguration::ephemeralConfiguration());
    auto task = session->dataTask(*URL::make("http://127.0.0.1:9/never"));
    // The test's thread is not the loop's: resuming the engine here is a programming error.
    EXPECT_DEATH(engine::resume(task->core()),
                 "Precondition failed: load loop state touched off the load loop thread");
    session->invalidateAndCancel();
#endif
}

namespace {

constexpr auto patience = std::chrono::seconds(30);

// Waits until `count` reaches `target`; false when it does not in time.
bool waitForCount(veltra::Mutex& mutex, std::condition_variable& changed, const std::size_t& count,
                  std::size_t target) {
    veltra::MutexLock lock(mutex);
    return lock.waitFor(changed, patience, [&] { return count >= target; });
}

}  // namespace

// Delayed work runs on the loop thread once its delay has passed, the earlier first, and counts
// as the loop's work until then.
TEST(LoadLoopTest, DelayedWorkRunsAfterItsDelay) {
    veltra::Mutex mutex;
    std::condition_variable changed;
    std::size_t ran = 0;
    std::vector<std::pair<int, std::chrono::steady_clock::duration>> runs;
    const auto asked = std::chrono::steady_clock::now();
    LoadLoop::shared().post([&] {
        for (const int delay : {300, 10}) {
            LoadLoop::shared().runAfter(std::chrono::milliseconds(delay), [&, delay] {
                EXPECT_TRUE(LoadLoop::shared().isCurrent());
                veltra::MutexLock lock(mutex);
                runs.emplace_back(delay, std::chrono::steady_clock::now() - asked);
                ++ran;
                changed.notify_all();
            });
        }
    });
    ASSERT_TRUE(waitForCount(mutex, changed, ran, 1));
    EXPECT_GT(LoadLoop::workInFlight(), 0u);
    ASSERT_TRUE(waitForCount(mutex, changed, ran, 2));
    veltra::MutexLock lock(mutex);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 10);
    EXPECT_GE(runs[0].second, std::chrono::milliseconds(10));
    EXPECT_EQ(runs[1].first, 300);
    EXPECT_GE(runs[1].second, std::chrono::milliseconds(300));
}

// A session's delegate calls that post more calls as they run (a body streaming on) keep their
// order, one at a time, however long the list stays non-empty.
TEST(DelegateInvokerTest, CallsPostedByRunningCallsKeepTheirOrder) {
    constexpr std::size_t first = 100;
    constexpr std::size_t total = 1000;
    auto queue = std::make_shared<OperationQueue>();
    auto invoker = std::make_shared<DelegateInvoker>(queue);
    veltra::Mutex mutex;
    std::condition_variable changed;
    std::size_t ran = 0;
    std::vector<std::size_t> order;  // delegate calls only until all ran
    std::atomic<bool> running = false;
    std::atomic<bool> overlapped = false;
    std::function<void(std::size_t)> post = [&](std::size_t index) {
        invoker->post([&, index] {
            if (running.exchange(true))
                overlapped = true;
            order.push_back(index);
            // Each call but the last ones posts one more, behind those already waiting.
            if (index + first < total)
                post(index + first);
            running = false;
            veltra::MutexLock lock(mutex);
            ++ran;
            changed.notify_all();
        });
    };
    // The first calls are all in the list before any runs, so that each posted one goes behind
    // them: otherwise call 0 could post call 100 before the test posts call 99.
    queue->setSuspended(true);
    for (std::size_t i = 0; i < first; ++i)
        post(i);
    queue->setSuspended(false);
    ASSERT_TRUE(waitForCount(mutex, changed, ran, total));
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), total);
    for (std::size_t i = 0; i < total; ++i)
        ASSERT_EQ(order[i], i) << "at " << i;
}

namespace {

// The processors the loop thread may run on, asked on it.
cpu_set_t loopProcessors() {
    std::promise<cpu_set_t> asked;
    auto answer = asked.get_future();
    LoadLoop::shared().post([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        ::pthread_getaffinity_np(::pthread_self(), sizeof set, &set);
        asked.set_value(set);
    });
    return answer.get();
}

cpu_set_t ownProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    ::pthread_getaffinity_np(::pthread_self(), sizeof set, &set);
    return set;
}

}  // namespace

// While a thread holds it, that thread and the loop keep to one processor, the same; the last
// hold to go gives both back the processors they had.
TEST(LoadLoopTest, AHoldKeepsTheHolderAndTheLoopOnOneProcessorUntilTheLastGoes) {
    const cpu_set_t mine = ownProcessors();
    const cpu_set_t loop = loopProcessors();
    if (CPU_COUNT(&mine) < 2 || CPU_COUNT(&loop) < 2)
        GTEST_SKIP() << "one processor only: there is nothing to keep to";
    {
        const LoadingProcessorHold hold;
        const cpu_set_t held = ownProcessors();
        const cpu_set_t loopHeld = loopProcessors();
        ASSERT_EQ(CPU_COUNT(&held), 1);
        EXPECT_TRUE(CPU_EQUAL(&held, &loopHeld));
        std::thread([&] {
            const LoadingProcessorHold second;
            const cpu_set_t alsoHeld = ownProcessors();
            EXPECT_TRUE(CPU_EQUAL(&alsoHeld, &held));
        }).join();
        // The second hold went; this one still keeps the loop.
        const cpu_set_t stillHeld = loopProcessors();
        EXPECT_TRUE(CPU_EQUAL(&stillHeld, &held));
    }
    const cpu_set_t mineAfter = ownProcessors();
    const cpu_set_t loopAfter = loopProcessors();
    EXPECT_TRUE(CPU_EQUAL(&mineAfter, &mine));
    EXPECT_TRUE(CPU_EQUAL(&loopAfter, &loop));
}
