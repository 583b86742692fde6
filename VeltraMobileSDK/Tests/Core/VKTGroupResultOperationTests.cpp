/*
 * Runs groups of child operations on a queue and checks when a group finishes, which errors it
 * collects and what happens when it is cancelled or finished early. A recording subclass notes
 * each child it is told about, while gates force the order in which children start and end.
 * Waiting is done by pumping the main queue until the operation under test has finished.
 */
#include <gtest/gtest.h>

#include "OperationTestSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTGroupResultOperation.h"

namespace {

// Records the children it hears of; may finish itself from there.
class RecordingGroup : public VKTGroupResultOperation<std::string> {
  public:
    using VKTGroupResultOperation::VKTGroupResultOperation;

    void operationDidFinish(const std::shared_ptr<Operation>& operation,
                            const std::vector<ErrorPtr>& errors) override {
        {
            // The lock ends with this inner block, before finish is called, so a report arising
            // from that call could still take the mutex, which is not recursive.
            std::lock_guard lock(mutex);
            heard.push_back(operation);
        }
        if (finishOnFirstChild)
            finish(Result<std::string>("early"));
        (void)errors;
    }
    std::vector<std::shared_ptr<Operation>> heardOf() {
        std::lock_guard lock(mutex);
        return heard;
    }

    // Set before the group is queued, since it is read without the lock.
    bool finishOnFirstChild = false;
    std::mutex mutex;
    std::vector<std::shared_ptr<Operation>> heard;
};

std::shared_ptr<TestOperation> failingWith(std::int64_t code) {
    return TestOperation::make(
        [code](TestOperation& self) { self.finishWithError(makeError("Test", code, "child")); });
}

class VKTGroupResultOperationTest : public VeltraTest {
  protected:
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
};

TEST_F(VKTGroupResultOperationTest, AnEmptyGroupFinishesWithoutErrors) {
    auto group = std::make_shared<RecordingGroup>(std::vector<std::shared_ptr<Operation>>{});
    queue->addOperation(group);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*group));
    EXPECT_TRUE(group->errors().empty());
    EXPECT_TRUE(group->heardOf().empty()) << "the two markers are never reported";
    // With no children and no explicit finish, the group ends without a result.
    EXPECT_FALSE(group->result());
}

TEST_F(VKTGroupResultOperationTest, AGroupCollectsItsChildrensErrorsInTheOrderTheyFinished) {
    TestGate firstMayFinish;
    auto first = TestOperation::make([&firstMayFinish](TestOperation& self) {
        firstMayFinish.wait();
        self.finishWithError(makeError("Test", 1, "first"));
    });
    // Finishes with its error before opening the gate the first child waits at, so the children
    // end in the reverse of the order they were added: codes 2, then 1.
    auto second = TestOperation::make([&firstMayFinish](TestOperation& self) {
        self.finishWithError(makeError("Test", 2, "second"));
        firstMayFinish.open();
    });
    auto group =
        std::make_shared<RecordingGroup>(std::vector<std::shared_ptr<Operation>>{first, second});
    queue->addOperation(group);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return group->isFinished(); }));

    ASSERT_EQ(group->errors().size(), 2u);
    EXPECT_EQ(group->errors()[0]->code(), 2);
    EXPECT_EQ(group->errors()[1]->code(), 1);
    EXPECT_EQ(group->heardOf(), (std::vector<std::shared_ptr<Operation>>{second, first}));
}

TEST_F(VKTGroupResultOperationTest, AProducedChildRunsInsideTheGroupAndIsWaitedFor) {
    auto produced = failingWith(8);
    auto producer = TestOperation::make([produced](TestOperation& self) {
        // Produced before the producer finishes, so the group still has a running child when it
        // takes on the new one.
        self.produceOperation(produced);
        self.finish();
    });
    auto group =
        std::make_shared<RecordingGroup>(std::vector<std::shared_ptr<Operation>>{producer});
    queue->addOperation(group);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*group));
    EXPECT_TRUE(produced->isFinished());
    ASSERT_EQ(group->errors().size(), 1u);
    EXPECT_EQ(group->errors()[0]->code(), 8);
}

TEST_F(VKTGroupResultOperationTest, AGroupCancelledBeforeItWasQueuedDrainsItsChildrenFirst) {
    auto child = TestOperation::make();
    auto group = std::make_shared<RecordingGroup>(std::vector<std::shared_ptr<Operation>>{child});
    // Cancelled before it is queued: the child still reaches its finished state, but its body
    // never runs and it adds no error.
    group->cancel();
    queue->addOperation(group);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*group));
    EXPECT_TRUE(child->isFinished()) << "drained before the group reported finished";
    EXPECT_EQ(child->executions, 0);
    EXPECT_TRUE(group->errors().empty());
}

TEST_F(VKTGroupResultOperationTest, AGroupFinishedFromOutsideWaitsForItsRunningChild) {
    TestGate started;
    // The body returns without finishing, so the child keeps running until the stopper thread ends
    // it.
    auto child = TestOperation::make([&started](TestOperation&) { started.open(); });
    auto group = std::make_shared<RecordingGroup>(std::vector<std::shared_ptr<Operation>>{child});
    queue->addOperation(group);
    ASSERT_TRUE(started.wait());

    // The running child ends only once it sees the cancellation; the group waits for that.
    std::thread stopper([child] {
        // The time limit turns a missing cancellation into a failed check instead of an endless
        // loop.
        const auto giveUp = std::chrono::steady_clock::now() + kTestWaitLimit;
        while (!child->isCancelled() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        EXPECT_TRUE(child->isCancelled());
        child->finish();
    });
    // The main queue is not pumped after this, so the group has to be finished once this call and
    // the stopper are done.
    group->finish(Result<std::string>("done"));
    stopper.join();
    EXPECT_TRUE(child->isFinished());
    EXPECT_TRUE(group->isFinished());
    EXPECT_EQ(group->result()->value(), "done");
    EXPECT_TRUE(group->errors().empty()) << "the aggregated errors are not added";
}

TEST_F(VKTGroupResultOperationTest, ASubclassMayFinishTheGroupFromAChildsNotification) {
    TestGate blockerStarted;
    TestGate releaseBlocker;
    auto quick = failingWith(4);
    auto blocker = TestOperation::make([&blockerStarted, &releaseBlocker](TestOperation& self) {
        blockerStarted.open();
        releaseBlocker.wait();
        self.finish();
    });
    auto group = std::make_shared<RecordingGroup>(std::vector<std::shared_ptr<Operation>>{blocker});
    group->finishOnFirstChild = true;
    queue->addOperation(group);
    EXPECT_TRUE(blockerStarted.wait());
    group->addOperation(quick);  // finishes while the blocker runs; its report finishes the group
    EXPECT_TRUE(pumpMainQueueUntil([&] { return group->isFinished(); }));

    EXPECT_EQ(group->result()->value(), "early");
    // The error with code 4 from the quick child is left out, because the group finished with a
    // result.
    EXPECT_TRUE(group->errors().empty());
    // Cancelled but still held at its gate: here the group finished without waiting for the
    // running child, unlike when it is finished from outside.
    EXPECT_TRUE(blocker->isCancelled());
    releaseBlocker.open();
    // The blocker refers to gates local to this test, so it must end before they are destroyed.
    EXPECT_TRUE(pumpMainQueueUntil([&] { return blocker->isFinished(); }));
}

TEST_F(VKTGroupResultOperationTest, ErrorsAggregatedFromManyThreadsAreAllKept) {
    constexpr int count = 16;
    std::vector<std::shared_ptr<Operation>> children;
    std::shared_ptr<RecordingGroup> group;
    for (int i = 0; i < count; ++i) {
        // Captures the variable by reference because the group is built from these children and
        // does not exist yet. It is set before the group is queued, and so before a child runs.
        children.push_back(TestOperation::make([&group, i](TestOperation& self) {
            group->aggregateError(makeError("Aggregated", i, "extra"));
            self.finish();
        }));
    }
    group = std::make_shared<RecordingGroup>(children);
    queue->addOperation(group);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*group));
    EXPECT_EQ(group->errors().size(), static_cast<std::size_t>(count));
    EXPECT_EQ(group->heardOf().size(), static_cast<std::size_t>(count));
}

}  // namespace
