#pragma once
// The status a synchronisation run hands out: a client-store status with the run's
// synchronisation information and whether the action queue was empty for it.

#include <optional>

#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"

class VKDSynchronizationStatus final : public VKDClientStoreStatus {
  public:
    VKDSynchronizationStatus(VKDClientStoreStatus status,
                             std::optional<VKDSynchronizationInfo> synchronizationInfo,
                             bool wasQueueEmpty)
        : VKDClientStoreStatus(std::move(status)),
          synchronizationInfo_(std::move(synchronizationInfo)),
          wasQueueEmpty_(wasQueueEmpty) {}

    const std::optional<VKDSynchronizationInfo>& synchronizationInfo() const {
        return synchronizationInfo_;
    }
    bool wasQueueEmpty() const { return wasQueueEmpty_; }

  private:
    std::optional<VKDSynchronizationInfo> synchronizationInfo_;
    bool wasQueueEmpty_;
};
