#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OperationTestSupport.h"
#include "Platform/Foundation/TimerScheduler.h"
#include "VeltraMobileSDK/Sources/Core/VKTBlockOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTDelayOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"
#include "VeltraMobileSDK/Sources/Core/VKTResultOperation.h"

namespace {

class VKTBlockOperationTest : public VeltraTest {
  protected:
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
};

TEST_F(VKTBlockOperationTest, FinishesWhenTheBlockContinuesOnceHoweverOftenItDoes) {
    std::atomic<int> finishes{0};
    auto operation =
        std::make_shared<VKTBlockOperation>([](VKTBlockOperation::Continuation continuation) {
            continuation();
            continuation();
        });
    operation->addObserver(std::make_shared<VKTSyncBlockObserver<>>(
        nullptr, nullptr,
        [&](const std::shared_ptr<VKTOperation>&, const std::vector<ErrorPtr>&) { ++finishes; }));
    EXPECT_EQ(operation->name(), "Block");
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(operation->errors().empty());

    auto empty = std::make_shared<VKTBlockOperation>(nullptr);
    queue->addOperation(empty);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*empty));
    EXPECT_TRUE(empty->errors().empty());
}

TEST_F(VKTBlockOperationTest, AMainQueueBlockRunsOnTheMainThreadThenContinues) {
    bool ranOnMain = false;
    auto operation =
        VKTBlockOperation::withMainQueueBlock([&] { ranOnMain = Thread::isMainThread(); });
    queue->addOperation(operation);
    ASSERT_TRUE(finishes(operation));
    EXPECT_TRUE(ranOnMain);
}

TEST_F(VKTBlockOperationTest, AResultOperationFinishesWithItsResultsError) {
    struct Answering : VKTResultOperation<int> {
        Result<int> answer{0};
        void execute() override { finish(answer); }
    };
    auto value = std::make_shared<Answering>();
    value->answer = 42;
    auto failure = std::make_shared<Answering>();
    auto error = makeError("Test", 4, "no answer");
    failure->answer = error;
    queue->addOperations({value, failure}, true);

    ASSERT_TRUE(value->result());
    EXPECT_EQ(value->result()->value(), 42);
    EXPECT_TRUE(value->errors().empty());
    EXPECT_EQ(failure->errors(), std::vector<ErrorPtr>{error});
    EXPECT_EQ(failure->result()->error(), error);

    // Later results replace the stored one; the errors stay those of the first.
    failure->finish(Result<int>(7));
    EXPECT_EQ(failure->result()->value(), 7);
    EXPECT_EQ(failure->errors().size(), 1u);
    EXPECT_FALSE(std::make_shared<Answering>()->result());
}

TEST_F(VKTBlockOperationTest, ADelayFinishesWhenItsTimeHasComeCountedFromExecution) {
    auto interval = std::make_shared<VKTDelayOperation>(2.0);
    EXPECT_EQ(interval->name(), "Delay");
    clock().advance(std::chrono::seconds(10));  // before execution: does not count
    auto until = std::make_shared<VKTDelayOperation>(clock().date() + std::chrono::seconds(3));
    queue->addOperation(interval);
    queue->addOperation(until);
    // Executing is reported before the body runs; the body arms the delay's timer.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return interval->isExecuting() && until->isExecuting() &&
               TimerScheduler::shared().pendingCount() >= 2;
    }));

    // A delay that fell due early would leave the timers during the advance.
    const auto armed = TimerScheduler::shared().pendingCount();
    clock().advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(TimerScheduler::shared().pendingCount(), armed);
    EXPECT_FALSE(interval->isFinished());
    clock().advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(pumpMainQueueUntilFinished(*interval));
    EXPECT_EQ(TimerScheduler::shared().pendingCount(), armed - 1);
    EXPECT_FALSE(until->isFinished());
    clock().advance(std::chrono::seconds(1));
    EXPECT_TRUE(pumpMainQueueUntilFinished(*until));
}

TEST_F(VKTBlockOperationTest, ANonPositiveOrPastDelayFinishesAtOnce) {
    std::vector<std::shared_ptr<Operation>> delays;
    for (double seconds : {0.0, -1.0, std::nan("")})
        delays.push_back(std::make_shared<VKTDelayOperation>(seconds));
    delays.push_back(std::make_shared<VKTDelayOperation>(clock().date() - std::chrono::seconds(1)));
    queue->addOperations(delays, false);
    // The clock stands still: only a delay that does not wait can finish.
    EXPECT_TRUE(pumpMainQueueUntil([&] {
        return std::all_of(delays.begin(), delays.end(),
                           [](const auto& delay) { return delay->isFinished(); });
    }));
}

TEST_F(VKTBlockOperationTest, CancellingAWaitingDelayFinishesItAtOnce) {
    auto delay = std::make_shared<VKTDelayOperation>(60.0);
    queue->addOperation(delay);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delay->isExecuting(); }));
    delay->cancel();
    EXPECT_TRUE(delay->isFinished());
    clock().advance(std::chrono::seconds(61));  // the scheduled step finds it cancelled
    EXPECT_TRUE(delay->errors().empty());
}

}  // namespace
