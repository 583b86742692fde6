/*
 * Checks an operation's dependencies for cancellation or for collected errors, answering on the
 * calling thread before returning. Each check gathers all offenders rather than stopping at the
 * first, and passes them along in the failure; an operation without dependencies satisfies both.
 */
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"

#include <vector>

void VKTNoCancelledDependencies::evaluateForOperation(
    const std::shared_ptr<VKTOperation>& operation, Completion completion) const {
    std::vector<std::shared_ptr<Operation>> cancelled;
    for (const auto& dependency : operation->dependencies()) {
        if (dependency->isCancelled())
            cancelled.push_back(dependency);
    }
    if (cancelled.empty()) {
        completion(VKTOperationConditionResult::satisfied());
        return;
    }
    completion(VKTOperationConditionResult::failed(VKTOperationError::conditionFailed(
        *this, {{cancelledDependenciesKey, std::move(cancelled)}})));
}

void VKTNoFailedDependencies::evaluateForOperation(const std::shared_ptr<VKTOperation>& operation,
                                                   Completion completion) const {
    std::vector<std::shared_ptr<Operation>> failed;
    for (const auto& dependency : operation->dependencies()) {
        auto vktDependency = std::dynamic_pointer_cast<VKTOperation>(dependency);
        // The cast yields null for plain platform operations, which carry no error list and so are
        // skipped. A dependency cancelled without an error also passes here; the other condition
        // catches that case.
        if (vktDependency && !vktDependency->errors().empty())
            failed.push_back(dependency);
    }
    if (failed.empty()) {
        completion(VKTOperationConditionResult::satisfied());
        return;
    }
    completion(VKTOperationConditionResult::failed(
        VKTOperationError::conditionFailed(*this, {{failedDependenciesKey, std::move(failed)}})));
}
