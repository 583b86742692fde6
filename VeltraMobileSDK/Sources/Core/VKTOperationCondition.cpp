/*
 * Builds and compares condition results, and gathers the answers of an operation's conditions into
 * one list of failures. The evaluation gives each condition a numbered slot and uses a dispatch
 * group to learn when all have answered.
 */
#include "VeltraMobileSDK/Sources/Core/VKTOperationCondition.h"

#include <mutex>
#include <optional>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

VKTOperationConditionResult VKTOperationConditionResult::failed(VKTOperationErrorPtr error) {
    // A null error is how a satisfied result is stored, so letting one through would turn a
    // failure into a success.
    VKTPrecondition(error != nullptr, "A failed condition result needs an error");
    return VKTOperationConditionResult(std::move(error));
}

bool VKTOperationConditionResult::operator==(const VKTOperationConditionResult& other) const {
    // Past this branch both errors are non-null and can be dereferenced.
    if (isSatisfied() || other.isSatisfied())
        return isSatisfied() == other.isSatisfied();
    return *error_ == *other.error_;
}

void VKTEvaluateConditions(std::vector<VKTOperationConditionPtr> conditions,
                           std::shared_ptr<VKTOperation> operation,
                           UniqueFunction<void(std::vector<ErrorPtr>)> completion) {
    struct Evaluation {
        veltra::Mutex mutex;
        // Set at construction, read-only after: not guarded.
        std::vector<std::optional<VKTOperationConditionResult>> results;
    };
    auto evaluation = std::make_shared<Evaluation>();
    evaluation->results.resize(conditions.size());
    auto group = std::make_shared<DispatchGroup>();
    for (std::size_t index = 0; index < conditions.size(); ++index) {
        // Entered before the condition runs, since it may answer at once. A condition that never
        // answers keeps the group open and the completion from running.
        group->enter();
        conditions[index]->evaluateForOperation(
            operation, [evaluation, group, index](VKTOperationConditionResult result) {
                {
                    veltra::MutexLock lock(evaluation->mutex);
                    // Answers may arrive in any order: if condition 2 fails before condition 0,
                    // the list still reads 0, 2.
                    evaluation->results[index] = std::move(result);
                }
                group->leave();
            });
    }
    // Registered after the loop, so early answers cannot trigger it too soon. With no conditions
    // it still fires, with an empty list.
    group->notify(DispatchQueue::global(), [evaluation, operation = std::move(operation),
                                            completion = std::move(completion)]() mutable {
        std::vector<ErrorPtr> failures;
        {
            veltra::MutexLock lock(evaluation->mutex);
            for (const auto& result : evaluation->results) {
                if (result && !result->isSatisfied())
                    failures.push_back(result->error());
            }
        }
        completion(std::move(failures));
    });
}
