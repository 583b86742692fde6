/*
 * Test doubles that let a test steer an operation and look at what happened to it afterwards. The
 * body given to an operation decides when it ends, a condition answers at once or when the test
 * says so, and the observer turns callbacks into strings that compare easily. These calls may come
 * on threads other than the test's, so the counters are atomic, and the held completion and the
 * event list are guarded by mutexes.
 */
#pragma once
// Helpers for the operation tests: operations with a body, conditions with a scripted answer,
// an observer that records, and waits that pump the main queue.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"

// Runs `body` as its work; the default body finishes at once.
class TestOperation : public VKTOperation {
  public:
    using Body = std::function<void(TestOperation&)>;
    explicit TestOperation(Body body = nullptr) : body_(std::move(body)) {}
    static std::shared_ptr<TestOperation> make(Body body = nullptr) {
        return std::make_shared<TestOperation>(std::move(body));
    }

    // Stays 0 when an operation finishes without its work having been run.
    std::atomic<int> executions{0};
    std::atomic<int> finishedCalls{0};
    std::vector<ErrorPtr> finishedErrors;

    using VKTOperation::state;

  protected:
    void execute() override {
        ++executions;
        if (body_) {
            // Nothing here calls finish() after the body returns. The operation keeps executing
            // until the body, or something it set going, ends it.
            body_(*this);
        } else {
            finish();
        }
    }
    void finished(const std::vector<ErrorPtr>& errors) override {
        // A count and not a flag, so a second call shows as 2.
        ++finishedCalls;
        finishedErrors = errors;
    }

  private:
    Body body_;
};

// Answers as told; keeps its completion when told to hold it.
class ScriptedCondition : public VKTOperationCondition {
  public:
    enum class Answer { satisfied, failed, hold };
    explicit ScriptedCondition(Answer answer, std::string name = "ScriptedCondition",
                               std::shared_ptr<Operation> dependency = nullptr)
        : answer_(answer), name_(std::move(name)), dependency_(std::move(dependency)) {}

    std::string typeName() const override { return name_; }
    bool isMutuallyExclusive() const override { return false; }
    std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>&) const override {
        // Null by default, which means the condition brings no operation to wait for.
        return dependency_;
    }
    void evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                              Completion completion) const override {
        // Counted before the answer is given, so a completion that runs inside this call already
        // sees the new value.
        ++evaluations;
        switch (answer_) {
            case Answer::satisfied:
                completion(VKTOperationConditionResult::satisfied());
                break;
            case Answer::failed:
                completion(
                    VKTOperationConditionResult::failed(VKTOperationError::conditionFailed(*this)));
                break;
            case Answer::hold: {
                std::lock_guard lock(mutex_);
                // There is one slot: a second held evaluation replaces the first, so use one
                // condition for each operation to be held.
                held_ = std::move(completion);
                break;
            }
        }
    }
    // Answers a held evaluation.
    void answer(VKTOperationConditionResult result) const {
        // The completion is moved out under the lock but called after its release. It may lead
        // back into this condition, and locking mutex_ twice on one thread would deadlock. An
        // evaluation must be held by then, since an empty completion is not checked for.
        Completion completion;
        {
            std::lock_guard lock(mutex_);
            completion = std::move(held_);
        }
        completion(std::move(result));
    }

    // Mutable, like the mutex and the held completion, because evaluating and answering are const.
    mutable std::atomic<int> evaluations{0};

  private:
    Answer answer_;
    std::string name_;
    std::shared_ptr<Operation> dependency_;
    mutable std::mutex mutex_;
    mutable Completion held_;
};

// Records every notification as text, in order.
class RecordingObserver : public VKTOperationObserver {
  public:
    void operationDidStart(const std::shared_ptr<VKTOperation>&) override { add("start"); }
    void operationDidProduceOperation(const std::shared_ptr<VKTOperation>&,
                                      const std::shared_ptr<Operation>&) override {
        add("produce");
    }
    void operationDidFinish(const std::shared_ptr<VKTOperation>&,
                            const std::vector<ErrorPtr>& errors) override {
        // The text carries the number of errors: two errors give "finish 2". add() takes and
        // releases mutex_ itself, so it has to come before the lock below.
        add("finish " + std::to_string(errors.size()));
        std::lock_guard lock(mutex_);
        finishErrors = errors;
    }
    std::vector<std::string> events() const {
        // Returns a copy made under the lock, so the caller can compare it while more
        // notifications arrive.
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<ErrorPtr> finishErrors;

  private:
    void add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// Waits until the operation finished, running main-queue work meanwhile.
inline bool finishes(const std::shared_ptr<Operation>& operation) {
    // Blocking the main thread instead would stall an operation that needs the main queue to
    // finish.
    return pumpMainQueueUntil([&] { return operation->isFinished(); });
}

// Accepts null, so a test can compare texts without checking the pointer first.
inline std::string descriptionOf(const ErrorPtr& error) {
    return error ? error->localizedDescription() : "(none)";
}
