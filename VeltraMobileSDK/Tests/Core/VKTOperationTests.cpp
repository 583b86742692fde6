#include <gtest/gtest.h>

#include "OperationTestSupport.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"

namespace {

using State = VKTOperation::State;
using Answer = ScriptedCondition::Answer;

class VKTOperationTest : public VeltraTest {
  protected:
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
};

TEST_F(VKTOperationTest, RunsThroughItsStatesAndTellsObserversInOrder) {
    auto observer = std::make_shared<RecordingObserver>();
    auto operation = TestOperation::make([](TestOperation& self) {
        EXPECT_EQ(self.state(), State::executing);
        EXPECT_TRUE(self.isExecuting());
        self.finish();
    });
    operation->addObserver(observer);
    EXPECT_EQ(operation->state(), State::initialized);
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));

    EXPECT_EQ(operation->executions, 1);
    EXPECT_EQ(operation->finishedCalls, 1);
    EXPECT_TRUE(operation->errors().empty());
    EXPECT_EQ(observer->events(), (std::vector<std::string>{"start", "finish 0"}));
    EXPECT_EQ(operation->state(), State::finished);
}

TEST_F(VKTOperationTest, CancelledWhilePendingFinishesWithoutExecuting) {
    queue->setSuspended(true);
    auto plain = TestOperation::make();
    auto withReason = TestOperation::make();
    queue->addOperation(plain);
    queue->addOperation(withReason);
    EXPECT_EQ(plain->state(), State::pending);

    plain->cancel();
    EXPECT_TRUE(plain->isReady()) << "a cancelled operation is ready at once";
    withReason->cancelWithError(makeError("Test", 7, "Stopped by the user"));
    queue->setSuspended(false);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*plain));
    EXPECT_TRUE(pumpMainQueueUntilFinished(*withReason));

    EXPECT_EQ(plain->executions, 0);
    EXPECT_TRUE(plain->errors().empty());
    EXPECT_EQ(withReason->executions, 0);
    ASSERT_EQ(withReason->errors().size(), 1u);
    EXPECT_EQ(withReason->errors()[0]->code(), 7);
}

TEST_F(VKTOperationTest, AFailedConditionPreventsExecutionAndReachesHookAndObservers) {
    auto observer = std::make_shared<RecordingObserver>();
    auto operation = TestOperation::make();
    operation->addCondition(std::make_shared<ScriptedCondition>(Answer::satisfied, "Passing"));
    operation->addCondition(std::make_shared<ScriptedCondition>(Answer::failed, "Failing"));
    operation->addObserver(observer);
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));

    EXPECT_EQ(operation->executions, 0);
    ASSERT_EQ(operation->errors().size(), 1u);
    EXPECT_EQ(operation->errors()[0]->code(), 2);
    EXPECT_EQ(operation->errors()[0]->localizedDescription(), "Condition Failing failed.");
    EXPECT_EQ(operation->finishedErrors.size(), 1u);
    EXPECT_EQ(observer->events(), (std::vector<std::string>{"finish 1"}));
}

TEST_F(VKTOperationTest, OnlyTheFirstFinishingRequestCounts) {
    auto observer = std::make_shared<RecordingObserver>();
    auto operation = TestOperation::make([](TestOperation& self) {
        self.finishWithError(makeError("Test", 1, "first"));
        self.finishWithError(makeError("Test", 2, "second"));
        self.finish();
    });
    operation->addObserver(observer);
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));

    EXPECT_EQ(operation->finishedCalls, 1);
    ASSERT_EQ(operation->errors().size(), 1u);
    EXPECT_EQ(operation->errors()[0]->localizedDescription(), "first");
    EXPECT_EQ(observer->events(), (std::vector<std::string>{"start", "finish 1"}));
}

TEST_F(VKTOperationTest, FinishingFromInsideTheFinishingStepReturnsAtOnce) {
    struct Reentrant : TestOperation {
        void finished(const std::vector<ErrorPtr>& errors) override {
            TestOperation::finished(errors);
            finish({makeError("Test", 9, "ignored")});  // would deadlock if it waited
        }
    };
    auto operation = std::make_shared<Reentrant>();
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    EXPECT_TRUE(operation->errors().empty());
}

TEST_F(VKTOperationTest, AnOperationThatWasNeverQueuedCanBeFinished) {
    auto observer = std::make_shared<RecordingObserver>();
    auto operation = TestOperation::make();
    operation->addObserver(observer);
    operation->finishWithError(nullptr);
    EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(operation->finishedCalls, 1);
    EXPECT_EQ(observer->events(), (std::vector<std::string>{"finish 0"}));

    // A later state write leaves it finished, and still announces itself.
    int announcements = 0;
    auto token =
        operation->observeState([&](Operation&, Operation::StateChange) { ++announcements; });
    operation->willEnqueue();
    EXPECT_EQ(operation->state(), State::finished);
    EXPECT_EQ(announcements, 2);
}

TEST_F(VKTOperationTest, ConditionsMayBeAddedWhilePendingAndAreEvaluatedOnce) {
    queue->setSuspended(true);
    auto condition = std::make_shared<ScriptedCondition>(Answer::satisfied);
    auto operation = TestOperation::make();
    queue->addOperation(operation);
    operation->addCondition(condition);
    queue->setSuspended(false);

    // Readiness is asked again and again; one evaluation starts.
    for (int i = 0; i < 20; ++i)
        operation->isReady();
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    EXPECT_EQ(condition->evaluations, 1);
    EXPECT_EQ(operation->executions, 1);
}

TEST_F(VKTOperationTest, DefaultExecuteLogsThatItIsMissingAndFinishes) {
    auto sink = CapturingOSLogSink::install();
    struct Bare : VKTOperation {};
    auto operation = std::make_shared<Bare>();
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    EXPECT_TRUE(operation->errors().empty());
    const auto messages = sink->messages(OSLogEntry::Source::osLog);
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "E:(VKTOperation) Bare must override `execute()`."),
              messages.end());
    sink->uninstall();
}

TEST_F(VKTOperationTest, OperationErrorsCompareByCodeAndBridgeToTheirDomain) {
    auto first = VKTOperationError(VKTOperationError::Code::conditionFailed, UserInfo{{"a", 1}});
    auto second = VKTOperationError(VKTOperationError::Code::conditionFailed, "other text");
    auto third = VKTOperationError(VKTOperationError::Code::executionFailed, "other text");
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first == third);
    EXPECT_EQ(first.domain(), "com.veltra.VKTOperationErrorDomain");
    EXPECT_EQ(first.code(), 2);
    EXPECT_TRUE(VKTOperationError::Code::conditionFailed == 2);
    EXPECT_FALSE(VKTOperationError::Code::unknown == 0);
    EXPECT_EQ(VKTOperationError::codeFromRawValue(3), VKTOperationError::Code::executionFailed);
    EXPECT_FALSE(VKTOperationError::codeFromRawValue(0));
    EXPECT_FALSE(VKTOperationError::codeFromRawValue(4));
    EXPECT_EQ(second.localizedDescription(), "other text");

    auto av = makeAVError(-11800, std::nullopt);
    EXPECT_TRUE(av->userInfo().empty());
    EXPECT_EQ(makeAVError(-11800, "Failed")->localizedDescription(), "Failed");
}

TEST_F(VKTOperationTest, ConditionResultsCompareByCode) {
    auto failed = [](std::int64_t code, const char* text) {
        return VKTOperationConditionResult::failed(
            makeOperationError(*VKTOperationError::codeFromRawValue(code), std::string(text)));
    };
    EXPECT_EQ(VKTOperationConditionResult::satisfied(), VKTOperationConditionResult::satisfied());
    EXPECT_EQ(failed(2, "a"), failed(2, "b"));
    EXPECT_NE(failed(2, "a"), failed(3, "a"));
    EXPECT_NE(VKTOperationConditionResult::satisfied(), failed(2, "a"));
}

TEST_F(VKTOperationTest, TheEvaluatorCollectsFailuresInConditionOrderOnTheGlobalQueue) {
    auto first = std::make_shared<ScriptedCondition>(Answer::hold, "First");
    auto second = std::make_shared<ScriptedCondition>(Answer::hold, "Second");
    auto third = std::make_shared<ScriptedCondition>(Answer::hold, "Third");
    std::promise<std::vector<ErrorPtr>> result;
    VKTEvaluateConditions(
        {first, second, third}, TestOperation::make(),
        [&](std::vector<ErrorPtr> failures) { result.set_value(std::move(failures)); });
    third->answer(VKTOperationConditionResult::failed(VKTOperationError::conditionFailed(*third)));
    first->answer(VKTOperationConditionResult::failed(VKTOperationError::conditionFailed(*first)));
    second->answer(VKTOperationConditionResult::satisfied());
    auto answered = result.get_future();
    ASSERT_TRUE(waitForReady(answered));
    auto failures = answered.get();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0]->localizedDescription(), "Condition First failed.");
    EXPECT_EQ(failures[1]->localizedDescription(), "Condition Third failed.");
}

TEST_F(VKTOperationTest, TheEvaluatorAnswersLaterEvenWithoutConditions) {
    std::promise<bool> onCaller;
    const auto caller = std::this_thread::get_id();
    VKTEvaluateConditions({}, TestOperation::make(), [&](std::vector<ErrorPtr> failures) {
        EXPECT_TRUE(failures.empty());
        onCaller.set_value(std::this_thread::get_id() == caller);
    });
    auto answered = onCaller.get_future();
    ASSERT_TRUE(waitForReady(answered));
    EXPECT_FALSE(answered.get());
}

TEST_F(VKTOperationTest, ACancelledOperationStuckInEvaluationIsReleased) {
    auto condition = std::make_shared<ScriptedCondition>(Answer::hold);
    auto operation = TestOperation::make();
    operation->addCondition(condition);
    queue->addOperation(operation);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return condition->evaluations == 1; }));
    EXPECT_EQ(operation->state(), State::evaluatingConditions);
    operation->cancel();
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    EXPECT_EQ(operation->executions, 0);
    condition->answer(VKTOperationConditionResult::satisfied());  // too late: dropped
    EXPECT_TRUE(operation->errors().empty());
}

class VKTOperationDeathTest : public VKTOperationTest {
  protected:
    VKTOperationDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(VKTOperationDeathTest, ModifyingConditionsAfterPendingStops) {
    EXPECT_DEATH(
        {
            auto condition = std::make_shared<ScriptedCondition>(Answer::hold);
            auto operation = TestOperation::make();
            operation->addCondition(condition);
            queue->addOperation(operation);
            pumpMainQueueUntil([&] { return condition->evaluations == 1; });
            operation->addCondition(std::make_shared<ScriptedCondition>(Answer::satisfied));
        },
        "Precondition failed: Cannot modify conditions after execution has begun.: file "
        ".*VKTOperation.cpp, line [0-9]+\\.");
}

TEST_F(VKTOperationDeathTest, ModifyingObserversOrDependenciesWhileExecutingStops) {
    auto runWhileExecuting = [this](std::function<void(TestOperation&)> change) {
        auto operation = TestOperation::make([change](TestOperation& self) { change(self); });
        queue->addOperation(operation);
        EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    };
    EXPECT_DEATH(runWhileExecuting([](TestOperation& self) {
                     self.addObserver(std::make_shared<RecordingObserver>());
                 }),
                 "Precondition failed: Cannot modify observers after execution has begun.");
    EXPECT_DEATH(
        runWhileExecuting([](TestOperation& self) { self.addDependency(TestOperation::make()); }),
        "Precondition failed: Dependencies cannot be modified after execution has begun.");
}

TEST_F(VKTOperationDeathTest, StartingByHandInsteadOfOnAQueueStops) {
    EXPECT_DEATH(TestOperation::make()->start(),
                 "Precondition failed: This operation must be performed on an operation queue.");
}

}  // namespace
