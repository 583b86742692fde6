#pragma once
// The queue of offline actions as the synchronisation and the clearing of items see it: whether
// it counts as empty (VKDActionQueue), and the locking of the actions one request forwards
// (VKDForwardData). Every operation reads the database afresh.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDActionQueueDAO.h"
#include "VeltraOffline/Sources/Uploads/VKDFileForwarding.h"

class VKDDAOProvider;

class VKDActionQueue {
  public:
    explicit VKDActionQueue(std::shared_ptr<VKDDAOProvider> daoProvider);

    // Lax actions never count. With file forwarding on, any other action makes the queue not
    // empty; with it off, the queue is empty while every other action waits for the upload of
    // its file. Inside a transaction, any failure rolls back and becomes code 4 "Failed to check
    // whether action queue is empty " + its description.
    bool isEmpty(const VKDFileForwarding& fileForwarding, bool inTransaction = false) const;

  private:
    std::shared_ptr<VKDDAOProvider> daoProvider_;
};

class VKDForwardData {
  public:
    explicit VKDForwardData(std::shared_ptr<VKDDAOProvider> daoProvider);

    // With file forwarding on and uploads pending, false and nothing changes; otherwise marks up
    // to `limit` (all without one) of the oldest valid actions whose files are uploaded as
    // forwarded, and true.
    bool lockActions(bool fileForwarding, std::optional<std::uint64_t> limit) const;
    // The forwarded actions in id order, each with the file it depends on.
    std::vector<VKDActionToFileRelation> lockedActions() const;

  private:
    std::shared_ptr<VKDDAOProvider> daoProvider_;
};
