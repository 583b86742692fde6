/*
 * Tests VKTOperationQueue together with the conditions that decide whether and when an operation
 * runs. Adding an operation tells the delegate, brings in the dependencies its conditions ask for
 * and links it to earlier operations of the same exclusive category. Conditions are then
 * evaluated, and an operation with a failed one finishes with errors without executing. Bodies and
 * conditions run on pool threads, so the tests share state through mutexes or atomics and pump the
 * main queue while they wait. Suspended queues, gates and held conditions fix the order of events
 * where it matters.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "OperationTestSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTBlockOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"

namespace {

// CategoryA and CategoryB are tags for VKTMutuallyExclusive: operations with the same tag exclude
// each other, those with different tags do not. The name constant is what appears in type names
// and error texts.
struct CategoryA {
    static constexpr std::string_view vktTypeName = "CategoryA";
};
struct CategoryB {
    static constexpr std::string_view vktTypeName = "CategoryB";
};

// Records what the queue tells it.
class RecordingDelegate : public VKTOperationQueueDelegate {
  public:
    // Takes the lock because additions can come from other threads, for instance when a running
    // operation produces another. Tests hold the same mutex while they read the lists.
    void operationQueueWillAddOperation(VKTOperationQueue&,
                                        const std::shared_ptr<Operation>& operation) override {
        std::lock_guard lock(mutex);
        added.push_back(operation);
    }
    void operationQueueOperationDidFinish(VKTOperationQueue&,
                                          const std::shared_ptr<Operation>& operation,
                                          const std::vector<ErrorPtr>& errors) override {
        std::lock_guard lock(mutex);
        finished.emplace_back(operation, errors);
    }
    std::mutex mutex;
    // Kept in the order of the calls, which tests compare directly.
    std::vector<std::shared_ptr<Operation>> added;
    // Pairs each ended operation with its errors, as operations may end in another order than they
    // were added.
    std::vector<std::pair<std::shared_ptr<Operation>, std::vector<ErrorPtr>>> finished;
};

class VKTOperationQueueTest : public VeltraTest {
  protected:
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
};

// Spreads 500 operations over four queues and two categories. The category is i % 2 and the queue
// i % 4, so category 0 lives on queues 0 and 2 and category 1 on queues 1 and 3. Exclusion must
// therefore hold between queues and not just inside one.
TEST_F(VKTOperationQueueTest, ExclusiveOperationsNeverOverlapWithinACategoryAndStartInOrder) {
    constexpr int count = 500;
    std::vector<std::shared_ptr<VKTOperationQueue>> queues;
    for (int i = 0; i < 4; ++i)
        queues.push_back(VKTOperationQueue::make());

    std::mutex mutex;
    std::map<int, int> running;                  // category -> operations running now
    std::map<int, std::vector<int>> startOrder;  // category -> indices, in start order
    std::atomic<int> overlaps{0};

    std::vector<std::shared_ptr<Operation>> operations;
    for (int i = 0; i < count; ++i) {
        const int category = i % 2;
        // The index and the category are copied because they change or end with the loop, while
        // the body runs later on another thread.
        auto operation = TestOperation::make([&, i, category](TestOperation& self) {
            {
                std::lock_guard lock(mutex);
                // A count above 1 means that another operation of the category is between its
                // start and its end.
                if (++running[category] > 1)
                    ++overlaps;
                startOrder[category].push_back(i);
            }
            // Gives up the thread without holding the lock, which leaves room for a wrongly
            // started operation to show itself.
            std::this_thread::yield();
            {
                std::lock_guard lock(mutex);
                --running[category];
            }
            // Comes after the count is lowered. Finishing first could let the next operation start
            // and be counted as an overlap.
            self.finish();
        });
        if (category == 0) {
            operation->addCondition(std::make_shared<VKTMutuallyExclusive<CategoryA>>());
        } else {
            operation->addCondition(std::make_shared<VKTMutuallyExclusive<CategoryB>>());
        }
        operations.push_back(operation);
        queues[i % 4]->addOperation(operation);
    }
    // Waits for each operation before the local maps and counters are read, and before they go out
    // of scope under the bodies that refer to them.
    for (const auto& operation : operations)
        EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));

    EXPECT_EQ(overlaps, 0);
    for (int category : {0, 1}) {
        const auto& order = startOrder[category];
        ASSERT_EQ(order.size(), count / 2u);
        // Indices were added in rising order, so a sorted list means that the operations started
        // as they were added: 0, 2, 4 and so on for category 0.
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "category " << category;
    }
}

// A page plug-in's serial queue: conditions are decided on the pool, so the first operation may
// be decided after the second; the first still runs first.
TEST_F(VKTOperationQueueTest, ASerialQueueRunsInTheOrderAddedWhenALaterOperationIsDecidedFirst) {
    // With one slot, the queue has to choose which operation goes next, and that choice is tested
    // here.
    queue->setMaxConcurrentOperationCount(1);
    std::mutex mutex;
    std::vector<int> started;
    const auto recording = [&](int number) {
        return TestOperation::make([&, number](TestOperation& self) {
            {
                std::lock_guard lock(mutex);
                started.push_back(number);
            }
            self.finish();
        });
    };
    // Holds its answer until the test gives one, which keeps the first operation undecided for as
    // long as needed.
    auto late = std::make_shared<ScriptedCondition>(ScriptedCondition::Answer::hold);
    auto first = recording(1);
    first->addCondition(late);
    auto second = recording(2);
    queue->addOperation(first);
    queue->addOperation(second);
    // Waits until the first condition has been asked and the second operation is ready. From then
    // on a queue that took whatever is ready would run 2 before 1.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return late->evaluations == 1 && second->state() >= VKTOperation::State::ready; }));
    // Lets the first operation go. The second has been ready all along but must still come after
    // it.
    late->answer(VKTOperationConditionResult::satisfied());
    EXPECT_TRUE(pumpMainQueueUntilFinished(*first));
    EXPECT_TRUE(pumpMainQueueUntilFinished(*second));
    std::lock_guard lock(mutex);
    EXPECT_EQ(started, (std::vector<int>{1, 2}));
}

TEST_F(VKTOperationQueueTest, CancelledAndFailedDependenciesStopExecutionWithTheirErrors) {
    auto cancelled = TestOperation::make();
    // Cancelled before it is queued. It is still added below, because an operation must finish
    // before those that depend on it can go on.
    cancelled->cancel();
    auto failing = TestOperation::make(
        [](TestOperation& self) { self.finishWithError(makeError("Test", 5, "broken")); });
    // A dependency without cancellation or error, which must not appear in the lists of culprits.
    auto fine = TestOperation::make();

    auto afterCancelled = TestOperation::make();
    afterCancelled->addDependency(cancelled);
    afterCancelled->addDependency(fine);
    afterCancelled->addCondition(std::make_shared<VKTNoCancelledDependencies>());
    auto plain = std::make_shared<BlockOperation>();  // plain operations are not looked at
    auto afterFailed = TestOperation::make();
    afterFailed->addDependency(failing);
    afterFailed->addDependency(fine);
    afterFailed->addDependency(plain);
    afterFailed->addCondition(std::make_shared<VKTNoFailedDependencies>());

    // The element type is spelled out because the list mixes pointers to different operation
    // classes, from which no common type can be deduced.
    for (std::shared_ptr<Operation> operation : std::vector<std::shared_ptr<Operation>>{
             cancelled, failing, fine, plain, afterCancelled, afterFailed}) {
        queue->addOperation(operation);
    }
    EXPECT_TRUE(pumpMainQueueUntilFinished(*afterCancelled));
    EXPECT_TRUE(pumpMainQueueUntilFinished(*afterFailed));

    // The operation finishes although its body was not executed, so waiting for the end does not
    // tell whether it ran.
    EXPECT_EQ(afterCancelled->executions, 0);
    ASSERT_EQ(afterCancelled->errors().size(), 1u);
    const auto& cancelledError = *afterCancelled->errors()[0];
    EXPECT_EQ(cancelledError.domain(), VKTOperationError::errorDomain);
    EXPECT_EQ(cancelledError.code(), 2);
    EXPECT_EQ(cancelledError.localizedDescription(),
              "Condition VKTNoCancelledDependencies failed.");
    // The error carries the offending dependencies in its user info. The cast needs exactly the
    // stored type and throws on any other.
    auto listed = std::any_cast<std::vector<std::shared_ptr<Operation>>>(
        cancelledError.userInfo().at(VKTNoCancelledDependencies::cancelledDependenciesKey));
    EXPECT_EQ(listed, std::vector<std::shared_ptr<Operation>>{cancelled});

    EXPECT_EQ(afterFailed->executions, 0);
    ASSERT_EQ(afterFailed->errors().size(), 1u);
    const auto& failedError = *afterFailed->errors()[0];
    EXPECT_EQ(failedError.localizedDescription(), "Condition VKTNoFailedDependencies failed.");
    listed = std::any_cast<std::vector<std::shared_ptr<Operation>>>(
        failedError.userInfo().at(VKTNoFailedDependencies::failedDependenciesKey));
    // Holds the failing operation alone: neither the fine one nor the plain BlockOperation is
    // listed.
    EXPECT_EQ(listed, std::vector<std::shared_ptr<Operation>>{failing});
}

TEST_F(VKTOperationQueueTest, AConditionsDependencyJoinsTheQueueAndRunsFirst) {
    auto delegate = std::make_shared<RecordingDelegate>();
    queue->setDelegate(delegate);
    std::atomic<bool> dependencyRan{false};
    auto dependency = TestOperation::make([&](TestOperation& self) {
        dependencyRan = true;
        self.finish();
    });
    // Checks the order at the moment of evaluation, then answers as the scripted condition does.
    // Looking at the flag after the operation has finished would not show which came first.
    struct AfterDependency : ScriptedCondition {
        using ScriptedCondition::ScriptedCondition;
        std::atomic<bool>* ran = nullptr;
        void evaluateForOperation(const std::shared_ptr<VKTOperation>& operation,
                                  Completion completion) const override {
            EXPECT_TRUE(*ran) << "conditions are evaluated after their dependencies";
            ScriptedCondition::evaluateForOperation(operation, std::move(completion));
        }
    };
    // The third argument is the operation that the condition wants to have run beforehand.
    auto condition = std::make_shared<AfterDependency>(ScriptedCondition::Answer::satisfied,
                                                       "AfterDependency", dependency);
    // Must be set before the operation is queued, since evaluation dereferences the pointer.
    condition->ran = &dependencyRan;
    auto operation = TestOperation::make();
    operation->addCondition(condition);
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));

    EXPECT_EQ(operation->executions, 1);
    std::lock_guard lock(delegate->mutex);
    // The test added one operation, yet the delegate heard of two, with the dependency ahead of
    // the operation that needs it.
    EXPECT_EQ(delegate->added, (std::vector<std::shared_ptr<Operation>>{dependency, operation}));
}

TEST_F(VKTOperationQueueTest, TheDelegateHearsOfEveryAdditionAndEnd) {
    auto delegate = std::make_shared<RecordingDelegate>();
    queue->setDelegate(delegate);
    auto plain = std::make_shared<BlockOperation>();
    auto failing = TestOperation::make(
        [](TestOperation& self) { self.finishWithError(makeError("Test", 3, "x")); });
    // True blocks until both operations have finished, which the next line relies on.
    queue->addOperations({plain, failing}, true);
    ASSERT_TRUE(plain->isFinished() && failing->isFinished());

    // An operation can count as finished before the delegate has been told, so the test waits for
    // both reports. The lock is taken anew for each look and is free in between for the delegate.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        std::lock_guard lock(delegate->mutex);
        return delegate->finished.size() == 2;
    }));
    std::lock_guard lock(delegate->mutex);
    EXPECT_EQ(delegate->added, (std::vector<std::shared_ptr<Operation>>{plain, failing}));
    // The order of the ends is not fixed, so the expected number of errors goes by the operation:
    // none for the plain one, one for the failing one.
    for (const auto& [operation, errors] : delegate->finished) {
        EXPECT_EQ(errors.size(), operation == plain ? 0u : 1u);
    }
}

TEST_F(VKTOperationQueueTest, OperationsRunWithoutADelegate) {
    auto operation = TestOperation::make();
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    EXPECT_EQ(operation->executions, 1);
}

TEST_F(VKTOperationQueueTest, AProducedOperationLandsOnTheSameQueueWithTheSameWiring) {
    auto delegate = std::make_shared<RecordingDelegate>();
    queue->setDelegate(delegate);
    auto produced = TestOperation::make();
    produced->addCondition(std::make_shared<VKTMutuallyExclusive<CategoryA>>());
    auto producer = TestOperation::make([&](TestOperation& self) {
        // Called before finish(), while the producer is still running on its queue.
        self.produceOperation(produced);
        self.finish();
    });
    queue->addOperation(producer);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*producer));
    EXPECT_TRUE(pumpMainQueueUntilFinished(*produced));

    EXPECT_EQ(produced->executions, 1);
    std::lock_guard lock(delegate->mutex);
    // The produced operation went through the queue's normal way in: the delegate heard of it
    // after the producer, and its exclusive condition did not keep it from executing.
    EXPECT_EQ(delegate->added, (std::vector<std::shared_ptr<Operation>>{producer, produced}));
}

TEST_F(VKTOperationQueueTest, TwoConditionsOfOneExclusiveTypeNeverMakeAnOperationWaitForItself) {
    auto twice = TestOperation::make();
    twice->addCondition(std::make_shared<VKTMutuallyExclusive<CategoryB>>());
    twice->addCondition(std::make_shared<VKTMutuallyExclusive<CategoryB>>());
    auto next = TestOperation::make();
    next->addCondition(std::make_shared<VKTMutuallyExclusive<CategoryB>>());
    // A suspended queue starts nothing, so the dependencies made while adding can be inspected
    // before an operation runs.
    queue->setSuspended(true);
    queue->addOperation(twice);
    queue->addOperation(next);
    // The second condition finds its own operation as the latest of the category. A dependency on
    // itself could not be met, and the operation would wait forever.
    EXPECT_TRUE(twice->dependencies().empty());
    EXPECT_EQ(next->dependencies(), std::vector<std::shared_ptr<Operation>>{twice});
    // Once released, both run one time, which shows that the links do not block each other.
    queue->setSuspended(false);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*twice));
    EXPECT_TRUE(pumpMainQueueUntilFinished(*next));
    EXPECT_EQ(twice->executions, 1);
    EXPECT_EQ(next->executions, 1);
}

TEST_F(VKTOperationQueueTest, ExclusivityHoldsAcrossQueues) {
    auto other = VKTOperationQueue::make();
    std::atomic<bool> firstDone{false};
    // Keeps the first operation in its body until the test opens the gate, so the second has every
    // chance to start too early.
    TestGate release;
    auto first = TestOperation::make([&](TestOperation& self) {
        release.wait();
        firstDone = true;
        self.finish();
    });
    auto second = TestOperation::make([&](TestOperation& self) {
        // Checked inside the body, so a start that came too early is caught at that moment and not
        // afterwards.
        EXPECT_TRUE(firstDone) << "the second started before the first finished";
        self.finish();
    });
    first->addCondition(std::make_shared<VKTMutuallyExclusive<CategoryA>>());
    second->addCondition(std::make_shared<VKTMutuallyExclusive<CategoryA>>());
    queue->addOperation(first);
    // Goes to the other queue on purpose: with one queue the test would not show that the category
    // is tracked across queues.
    other->addOperation(second);
    // The second waits for the first through a dependency that exists once it is added.
    const auto dependencies = second->dependencies();
    EXPECT_NE(std::find(dependencies.begin(), dependencies.end(), first), dependencies.end());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return first->isExecuting(); }));
    // The first operation is known to be executing and held at the gate, so a second one in
    // progress now would be an overlap.
    EXPECT_FALSE(second->isExecuting() || second->isFinished());
    release.open();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return second->isFinished(); }));
    EXPECT_EQ(second->executions, 1);
}

TEST_F(VKTOperationQueueTest, MutualExclusionAndWrappersDescribeThemselves) {
    // The tag can be an ordinary class such as UIViewController, for operations that present
    // something.
    VKTMutuallyExclusive<UIViewController> presenting;
    EXPECT_EQ(presenting.typeName(), "VKTMutuallyExclusive<UIViewController>");
    EXPECT_EQ(presenting.description(), "MutuallyExclusive<UIViewController>");
    EXPECT_TRUE(presenting.isMutuallyExclusive());

    VKTSilentCondition<VKTMutuallyExclusive<CategoryA>> silent{{}};
    // The type name nests the full name of the wrapped condition, while the description shortens
    // the outer name to Silent<...>.
    EXPECT_EQ(silent.typeName(), "VKTSilentCondition<VKTMutuallyExclusive<CategoryA>>");
    EXPECT_EQ(silent.description(), "Silent<VKTMutuallyExclusive<CategoryA>>");
    // A wrapper has to pass this on, or wrapping a condition would drop its exclusivity.
    EXPECT_TRUE(silent.isMutuallyExclusive());
    EXPECT_EQ(VKTNoFailedDependencies().description(), "VKTNoFailedDependencies");
}

TEST_F(VKTOperationQueueTest, ANegatedConditionFailsWhenTheWrappedOneHolds) {
    // A mutual exclusion has nothing to fail on when evaluated, as its work is done through
    // dependencies. Negated, it therefore fails, and the operation does not execute.
    auto negated = std::make_shared<VKTNegatedCondition<VKTMutuallyExclusive<CategoryA>>>(
        VKTMutuallyExclusive<CategoryA>{});
    auto operation = TestOperation::make();
    operation->addCondition(negated);
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    EXPECT_EQ(operation->executions, 0);
    ASSERT_EQ(operation->errors().size(), 1u);
    EXPECT_EQ(operation->errors()[0]->localizedDescription(),
              "Condition Not<VKTMutuallyExclusive<CategoryA>> failed.");

    // The other direction: a cancelled dependency makes the inner condition fail, so the negated
    // one is satisfied and the body runs once.
    auto throughFailure = TestOperation::make();
    throughFailure->addCondition(std::make_shared<VKTNegatedCondition<VKTNoCancelledDependencies>>(
        VKTNoCancelledDependencies{}));
    auto cancelled = TestOperation::make();
    cancelled->cancel();
    throughFailure->addDependency(cancelled);
    queue->addOperation(cancelled);
    queue->addOperation(throughFailure);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*throughFailure));
    EXPECT_EQ(throughFailure->executions, 1);
}

// Fails, and would have an operation run first.
struct WithDependency : VKTOperationCondition {
    // Created with the condition. Copies of the condition share this pointer, so a wrapper that
    // holds a copy refers to the same operation.
    std::shared_ptr<Operation> dependency = TestOperation::make();
    std::string typeName() const override { return "WithDependency"; }
    bool isMutuallyExclusive() const override { return false; }
    std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>&) const override {
        return dependency;
    }
    void evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                              Completion completion) const override {
        // Builds the error from the condition itself, which is why its type name appears in the
        // text checked below.
        completion(VKTOperationConditionResult::failed(VKTOperationError::conditionFailed(*this)));
    }
};

TEST_F(VKTOperationQueueTest, ASilentConditionBringsNoDependencyButAnswersAsTheWrappedOne) {
    VKTSilentCondition<WithDependency> silent{WithDependency{}};
    auto operation = TestOperation::make();
    // The wrapper answers null while the wrapped condition still offers its dependency, so it is
    // the wrapper that holds it back.
    EXPECT_EQ(silent.dependencyForOperation(operation), nullptr);
    EXPECT_NE(silent.condition().dependencyForOperation(operation), nullptr);
    operation->addCondition(std::make_shared<VKTSilentCondition<WithDependency>>(WithDependency{}));
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    // Nothing was linked to the operation, so it could be decided without another operation being
    // queued first.
    EXPECT_TRUE(operation->dependencies().empty());
    ASSERT_EQ(operation->errors().size(), 1u);
    // The text names the wrapped condition and not the silent wrapper, since the inner result is
    // passed on unchanged.
    EXPECT_EQ(operation->errors()[0]->localizedDescription(), "Condition WithDependency failed.");
}

}  // namespace
