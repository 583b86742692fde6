#pragma once
// General conditions: no cancelled dependencies, no failed dependencies, mutual exclusion by a
// marker type, and wrappers that make another condition silent or negate it.

#include <string>

#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationCondition.h"

// Fails when any dependency was cancelled; the cancelled ones are listed under
// "CancelledDependencies" (a std::vector<std::shared_ptr<Operation>>).
class VKTNoCancelledDependencies : public VKTNamedCondition<VKTNoCancelledDependencies> {
  public:
    static constexpr std::string_view vktTypeName = "VKTNoCancelledDependencies";
    static constexpr const char* cancelledDependenciesKey = "CancelledDependencies";

    void evaluateForOperation(const std::shared_ptr<VKTOperation>& operation,
                              Completion completion) const override;
};

// Fails when any VKTOperation dependency finished with errors; those are listed under
// "FailedDependencies". Plain operations are not looked at.
class VKTNoFailedDependencies : public VKTNamedCondition<VKTNoFailedDependencies> {
  public:
    static constexpr std::string_view vktTypeName = "VKTNoFailedDependencies";
    static constexpr const char* failedDependenciesKey = "FailedDependencies";

    void evaluateForOperation(const std::shared_ptr<VKTOperation>& operation,
                              Completion completion) const override;
};

// Always satisfied; operations carrying it for the same T run one after another, across queues.
template <class T>
class VKTMutuallyExclusive : public VKTOperationCondition {
  public:
    static std::string name() {
        return "VKTMutuallyExclusive<" + std::string(VKTTypeName<T>::value) + ">";
    }

    std::string typeName() const override { return name(); }
    bool isMutuallyExclusive() const override { return true; }
    std::string description() const override {
        return "MutuallyExclusive<" + std::string(VKTTypeName<T>::value) + ">";
    }
    std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>&) const override {
        return nullptr;
    }
    void evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                              Completion completion) const override {
        completion(VKTOperationConditionResult::satisfied());
    }
};

// The wrapped condition's answer without its preparing operation: a permission condition that
// checks but never asks. Its exclusivity category is its own, not the wrapped one's.
template <class T>
class VKTSilentCondition : public VKTOperationCondition {
  public:
    explicit VKTSilentCondition(T condition) : condition_(std::move(condition)) {}
    const T& condition() const { return condition_; }

    std::string typeName() const override {
        return "VKTSilentCondition<" + condition_.typeName() + ">";
    }
    bool isMutuallyExclusive() const override { return condition_.isMutuallyExclusive(); }
    std::string description() const override { return "Silent<" + condition_.typeName() + ">"; }
    std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>&) const override {
        return nullptr;
    }
    void evaluateForOperation(const std::shared_ptr<VKTOperation>& operation,
                              Completion completion) const override {
        condition_.evaluateForOperation(operation, std::move(completion));
    }

  private:
    T condition_;
};

// Satisfied exactly when the wrapped condition fails.
template <class T>
class VKTNegatedCondition : public VKTOperationCondition {
  public:
    explicit VKTNegatedCondition(T condition) : condition_(std::move(condition)) {}
    const T& condition() const { return condition_; }

    std::string typeName() const override {
        return "VKTNegatedCondition<" + condition_.typeName() + ">";
    }
    bool isMutuallyExclusive() const override { return condition_.isMutuallyExclusive(); }
    std::string description() const override { return "Not<" + condition_.typeName() + ">"; }
    std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>& operation) const override {
        return condition_.dependencyForOperation(operation);
    }
    void evaluateForOperation(const std::shared_ptr<VKTOperation>& operation,
                              Completion completion) const override {
        auto failure = VKTOperationError::conditionFailed(*this);
        condition_.evaluateForOperation(operation, [completion = std::move(completion), failure](
                                                       VKTOperationConditionResult result) mutable {
            completion(result.isSatisfied() ? VKTOperationConditionResult::failed(failure)
                                            : VKTOperationConditionResult::satisfied());
        });
    }

  private:
    T condition_;
};
