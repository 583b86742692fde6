#pragma once
// Runs storage actions: a list of readers one after the other without a transaction, a list of
// writers in one exclusive database transaction paired with a file transaction, so that the list
// lands whole or not at all. A list that mixes the two is refused. Writers of the store's
// read-write connection wait for each other, whichever queue they run on.

#include <memory>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Result.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageAction.h"

class DispatchQueue;

class VKDOfflineStorageActionsExecutor
    : public std::enable_shared_from_this<VKDOfflineStorageActionsExecutor> {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraOffline.ActionsExecutor";
    static constexpr const char* transactionalQueueLabel =
        "com.veltra.VeltraOffline.TransactionalActionsExecutor";

    using ListCompletion = CompletionHandler<void(Result<std::vector<VKDOfflineStorageResult>>)>;
    using SingleCompletion = CompletionHandler<void(Result<VKDOfflineStorageResult>)>;

    explicit VKDOfflineStorageActionsExecutor(
        std::shared_ptr<VKDOfflineStorageDataAccess> dataAccess);

    // On the calling thread; one result per action, in order. Throws the first error; a failed
    // writer list is code 4 "Failed to execute transactional actions " + its description.
    std::vector<VKDOfflineStorageResult> execute(
        const std::vector<VKDOfflineStorageActionPtr>& actions);
    // The same on the transactional queue; the completion runs there.
    void execute(std::vector<VKDOfflineStorageActionPtr> actions, ListCompletion completion);
    // One action on the single queue; the completion runs there.
    void execute(VKDOfflineStorageActionPtr action, SingleCompletion completion);

    const std::shared_ptr<VKDOfflineStorageDataAccess>& dataAccess() const { return dataAccess_; }

  private:
    std::vector<VKDOfflineStorageResult> executeInTransaction(
        const std::vector<VKDOfflineStorageActionPtr>& actions);

    std::shared_ptr<VKDOfflineStorageDataAccess> dataAccess_;
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<DispatchQueue> transactionalQueue_;
};
