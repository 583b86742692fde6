#pragma once
// What guards an operation: every condition must be satisfied before it executes. A condition may
// bring an operation that must run first (a permission prompt), and its type may declare that
// operations carrying it run one at a time across all queues.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Operation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationError.h"
#include "VeltraMobileSDK/Sources/Core/VKTTypeName.h"

class VKTOperation;

// Satisfied, or failed with the error that says why. Equal when both are satisfied, or both
// failed with errors of the same code.
class VKTOperationConditionResult {
  public:
    static VKTOperationConditionResult satisfied() { return VKTOperationConditionResult(nullptr); }
    static VKTOperationConditionResult failed(VKTOperationErrorPtr error);

    bool isSatisfied() const { return error_ == nullptr; }
    // Null when satisfied.
    const VKTOperationErrorPtr& error() const { return error_; }

    bool operator==(const VKTOperationConditionResult& other) const;

  private:
    explicit VKTOperationConditionResult(VKTOperationErrorPtr error) : error_(std::move(error)) {}
    VKTOperationErrorPtr error_;
};

class VKTOperationCondition {
  public:
    using Completion = CompletionHandler<void(VKTOperationConditionResult)>;

    virtual ~VKTOperationCondition() = default;

    // The condition type's unqualified name; the mutual-exclusion category of exclusive types.
    virtual std::string typeName() const = 0;
    // A property of the type: operations carrying conditions of this type never run at once.
    virtual bool isMutuallyExclusive() const = 0;
    // Part of the failure message; the type name unless a type says otherwise.
    virtual std::string description() const { return typeName(); }
    // An operation the guarded one must wait for; the queue adds it too.
    virtual std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>& operation) const = 0;
    // Decides now or later, on any thread, and calls the completion exactly once.
    virtual void evaluateForOperation(const std::shared_ptr<VKTOperation>& operation,
                                      Completion completion) const = 0;
};

using VKTOperationConditionPtr = std::shared_ptr<const VKTOperationCondition>;

// The usual answers of a condition type that names itself with a static `vktTypeName`: that name,
// the given exclusivity, and no operation to run first.
template <class Derived, bool exclusive = false>
class VKTNamedCondition : public VKTOperationCondition {
  public:
    std::string typeName() const override { return std::string(Derived::vktTypeName); }
    bool isMutuallyExclusive() const override { return exclusive; }
    std::shared_ptr<Operation> dependencyForOperation(
        const std::shared_ptr<VKTOperation>&) const override {
        return nullptr;
    }
};

// Runs every condition of an operation, one after another on the calling thread, and answers once
// all have answered, on the global queue, with the failures in condition order.
void VKTEvaluateConditions(std::vector<VKTOperationConditionPtr> conditions,
                           std::shared_ptr<VKTOperation> operation,
                           UniqueFunction<void(std::vector<ErrorPtr>)> completion);
