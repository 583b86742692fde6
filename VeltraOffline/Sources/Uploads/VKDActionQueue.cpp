/*
 * Decides whether queued actions stand in the way of a synchronisation, and locks and lists the
 * actions a request is to carry. Both classes work through the action queue's data access object,
 * taking the provider's write mutex where they open a transaction or change the queue. For
 * sending, lockActions comes first and lockedActions then reads what is locked.
 */
#include "VeltraOffline/Sources/Uploads/VKDActionQueue.h"

#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Uploads/VKDUploadsRegistry.h"

namespace {

// The queue also counts as empty when every action that is not lax waits for the upload of its
// file. With three such actions and two uploads, 2 != 3 and it is not empty; with no actions, 0 ==
// 0 and it is. While files are being forwarded, one such action is enough for false.
bool emptinessRule(VKDActionQueueDAO& dao, const VKDFileForwarding& fileForwarding) {
    const auto ids = dao.getNotLax();
    if (!ids.empty() && fileForwarding.forwardingState().boolValue)
        return false;
    const auto relations =
        ids.empty() ? std::vector<VKDActionToFileRelation>{} : dao.getActionToFileRelations(ids);
    // A missing relation would distort the comparison below, so it is an error and not an answer.
    if (relations.size() != ids.size())
        throw VKDClientStoreError::create("Failed to get file relations for items in queue",
                                          VKDClientStoreErrorCode::internalError);
    std::size_t waiting = 0;
    for (const auto& relation : relations) {
        if (relation.fileReferenceId &&
            fileForwarding.hasUploadForFileReference(*relation.fileReferenceId))
            ++waiting;
    }
    return waiting == ids.size();
}

}  // namespace

VKDActionQueue::VKDActionQueue(std::shared_ptr<VKDDAOProvider> daoProvider)
    : daoProvider_(std::move(daoProvider)) {}

bool VKDActionQueue::isEmpty(const VKDFileForwarding& fileForwarding, bool inTransaction) const {
    // Takes neither lock nor transaction: the caller must already hold both, as
    // finishSoftTransactions does.
    if (!inTransaction)
        return emptinessRule(*daoProvider_->actionQueue(false), fileForwarding);
    std::lock_guard lock(daoProvider_->writeMutex());
    return VKDGuarded("Failed to check whether action queue is empty ", [&] {
        const auto dao = daoProvider_->actionQueue(false);
        auto transaction = dao->transaction();
        const bool empty = emptinessRule(*dao, fileForwarding);
        VKDDAO::commit(transaction);
        return empty;
    });
}

VKDForwardData::VKDForwardData(std::shared_ptr<VKDDAOProvider> daoProvider)
    : daoProvider_(std::move(daoProvider)) {}

bool VKDForwardData::lockActions(bool fileForwarding, std::optional<std::uint64_t> limit) const {
    // False means that uploads are pending and nothing was locked by this call.
    if (fileForwarding && VKDUploadsRegistry(daoProvider_).pendingCount() > 0)
        return false;
    std::lock_guard lock(daoProvider_->writeMutex());
    daoProvider_->actionQueue(false)->lockActions(limit);
    return true;
}

std::vector<VKDActionToFileRelation> VKDForwardData::lockedActions() const {
    auto dao = daoProvider_->actionQueue(false);
    const auto ids = dao->getLockedActions();
    // Spares the relation query when no action is locked.
    if (ids.empty())
        return {};
    return dao->getActionToFileRelations(ids);
}
