/*
 * Tests VKTTimer on a clock that the test moves by hand, so that nothing depends on real waiting.
 * Handlers run on a dispatch queue of their own and count firings, and a test moves the clock,
 * waits for that queue and then reads the count. Weak pointers show how long a running timer keeps
 * itself alive.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Foundation/Dispatch.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTTimer.h"

using namespace std::chrono_literals;

namespace {

class VKTTimerTest : public VeltraTest {
  protected:
    // Moves the clock on, then waits until the timer queue has run what fell due.
    void advance(Clock::Duration delta) {
        clock().advance(delta);
        queue->sync([] {});
    }

    // The handler captures the fixture, so a repeating timer has to be stopped before the test
    // ends.
    std::shared_ptr<VKTTimer> makeTimer(bool repeats) {
        return VKTTimer::make(1s, 100ms, repeats, queue, [this](VKTTimer&) { ++fired; });
    }

    std::shared_ptr<DispatchQueue> queue = DispatchQueue::make("VKTTimerTest");
    // Atomic because the queue raises it while the test thread reads it.
    std::atomic<int> fired{0};
};

}  // namespace

TEST_F(VKTTimerTest, OneShotFiresOnceAfterItsIntervalThenIsInvalid) {
    auto timer = makeTimer(false);
    timer->start();
    EXPECT_TRUE(timer->isValid());
    // 999 ms and then 1 ms meet the one-second interval exactly, so a timer that fires early shows
    // up here.
    advance(999ms);
    EXPECT_EQ(fired, 0);
    advance(1ms);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    advance(5s);
    EXPECT_EQ(fired, 1);
}

TEST_F(VKTTimerTest, InvalidateBeforeStartMakesItInvalidAndStartDoesNothing) {
    auto timer = makeTimer(true);
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    timer->start();
    advance(3s);
    EXPECT_EQ(fired, 0);
}

TEST_F(VKTTimerTest, RepeatingFiresEveryIntervalUntilInvalidatedAndOutlivesItsOwner) {
    std::weak_ptr<VKTTimer> weak;
    {
        auto timer = makeTimer(true);
        timer->start();
        timer->start();  // a second start changes nothing
        // When the block ends no strong pointer is left in the test, so the firings below prove
        // that a started timer keeps itself alive.
        weak = timer;
    }
    for (int second = 1; second <= 3; ++second) {
        advance(1s);
        EXPECT_EQ(fired, second);
    }
    auto timer = weak.lock();
    ASSERT_TRUE(timer);
    timer->invalidate();
    advance(3s);
    EXPECT_EQ(fired, 3);
    // After invalidation this was the last owner, so the timer must now be gone.
    timer.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(VKTTimerTest, TurningRepeatsOffMakesTheNextFiringTheLast) {
    std::weak_ptr<VKTTimer> weak;
    {
        auto timer = makeTimer(true);
        timer->start();
        advance(1s);
        // One firing has happened by now. The one at two seconds still comes, making 2, and then
        // the timer lets go of itself without being invalidated.
        timer->setRepeats(false);
        weak = timer;
    }
    advance(1s);
    EXPECT_EQ(fired, 2);
    advance(2s);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(weak.expired());
}

TEST_F(VKTTimerTest, TheHandlerGetsTheTimerOnItsQueue) {
    // Plain variables are enough here, since advance waits for the queue before they are read.
    VKTTimer* seen = nullptr;
    bool onQueue = false;
    auto timer = VKTTimer::make(10ms, 0ms, false, queue, [&](VKTTimer& t) {
        seen = &t;
        onQueue = queue->isCurrent();
    });
    timer->start();
    advance(10ms);
    EXPECT_EQ(seen, timer.get());
    EXPECT_TRUE(onQueue);
}
