#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageActionsExecutor.h"

#include <algorithm>
#include <mutex>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"

VKDOfflineStorageActionsExecutor::VKDOfflineStorageActionsExecutor(
    std::shared_ptr<VKDOfflineStorageDataAccess> dataAccess)
    : dataAccess_(std::move(dataAccess)),
      queue_(DispatchQueue::make(queueLabel)),
      transactionalQueue_(DispatchQueue::make(transactionalQueueLabel)) {}

std::vector<VKDOfflineStorageResult> VKDOfflineStorageActionsExecutor::execute(
    const std::vector<VKDOfflineStorageActionPtr>& actions) {
    if (actions.empty())
        return {};
    const auto readers = std::count_if(actions.begin(), actions.end(),
                                       [](const auto& action) { return action->readOnly(); });
    if (readers == static_cast<std::ptrdiff_t>(actions.size())) {
        std::vector<VKDOfflineStorageResult> results;
        for (const auto& action : actions)
            results.push_back(action->doAction(*dataAccess_));
        return results;
    }
    if (readers == 0)
        return executeInTransaction(actions);
    throw VKDClientStoreError::create(
        "Exclusive database transaction cannot contain both readOnly and readWrite actions,\n"
        "because they use different connections, which would lock each other.",
        VKDClientStoreErrorCode::clientDatabaseFailure);
}

std::vector<VKDOfflineStorageResult> VKDOfflineStorageActionsExecutor::executeInTransaction(
    const std::vector<VKDOfflineStorageActionPtr>& actions) {
    std::lock_guard lock(dataAccess_->daoProvider->writeMutex());
    VKDDAO dao(dataAccess_->daoProvider->connection(false));
    std::shared_ptr<VKDClientStoreFileSystemTransaction> fileTransaction;
    std::vector<VKDOfflineStorageResult> results;
    try {
        auto transaction = dao.transaction();
        fileTransaction = dataAccess_->transactionalFileSystem->transaction();
        for (const auto& action : actions)
            results.push_back(action->doAction(*dataAccess_));
        VKDDAO::commit(transaction);
    } catch (...) {
        // The database has rolled back by now; the files marked meanwhile stay.
        const auto cause = std::current_exception();
        if (fileTransaction)
            fileTransaction->reject();
        throw VKDClientStoreError::create(
            "Failed to execute transactional actions " + VKDDescribe(cause),
            VKDClientStoreErrorCode::clientDatabaseFailure);
    }
    try {
        fileTransaction->apply();
    } catch (...) {
        fileTransaction->reject();
        throw;
    }
    return results;
}

void VKDOfflineStorageActionsExecutor::execute(std::vector<VKDOfflineStorageActionPtr> actions,
                                               ListCompletion completion) {
    transactionalQueue_->async([self = shared_from_this(), actions = std::move(actions),
                                completion = std::move(completion)]() mutable {
        std::optional<Result<std::vector<VKDOfflineStorageResult>>> outcome;
        try {
            outcome.emplace(self->execute(actions));
        } catch (...) {
            outcome.emplace(VKDErrorFromException(std::current_exception()));
        }
        completion(std::move(*outcome));
    });
}

void VKDOfflineStorageActionsExecutor::execute(VKDOfflineStorageActionPtr action,
                                               SingleCompletion completion) {
    queue_->async([self = shared_from_this(), action = std::move(action),
                   completion = std::move(completion)]() mutable {
        std::optional<Result<VKDOfflineStorageResult>> outcome;
        try {
            outcome.emplace(std::move(self->execute({action}).front()));
        } catch (...) {
            outcome.emplace(VKDErrorFromException(std::current_exception()));
        }
        completion(std::move(*outcome));
    });
}
