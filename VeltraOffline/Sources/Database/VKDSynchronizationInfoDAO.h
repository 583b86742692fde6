#pragma once
// The two rows of synchronizationinfo: row 1 the current state and progress of a synchronisation,
// row 0 the backup that a rejected response restores.

#include <cstdint>
#include <optional>
#include <string>

#include "VeltraOffline/Sources/Database/VKDDAO.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"

enum class VKDSynchronizationInfoType : std::int32_t { backup = 0, defaultType = 1 };

class VKDSynchronizationInfoDAO : public VKDDAO {
  public:
    using VKDDAO::VKDDAO;

    void initializeDefault();
    void initializeBackup(const std::string& installationId);
    bool isDefault();
    bool isBackup();
    VKDSynchronizationInfo getDefault();
    std::int64_t getType();
    void reinitializeDefault(const std::optional<std::string>& synchronizationId,
                             std::uint64_t synchronizationTimestamp);
    void setStartParams(std::uint32_t expectedItemNumber, bool isFullSync,
                        std::uint64_t smartStamp);
    void updateCurrentValues(std::uint32_t itemNumber, std::int64_t readBytes,
                             const std::optional<std::string>& handle,
                             const std::optional<std::string>& type);
    void incrementCurrentItemNumber();
    void setCurrentCUDKey(const std::optional<std::string>& key);
    void updateCurrentCUDKey(const VKDCUDOperation& operation);
    void copyFrom(VKDSynchronizationInfoType fromType, VKDSynchronizationInfoType to);
    // The stamp of the last response the store committed (the backup row's); 0 without one.
    std::uint64_t committedSmartStamp();
    // Whether the store holds a committed full synchronisation (and every delta since): only
    // then can a delta apply to it.
    bool holdsCommittedFullSynchronization();
    void clear();

  private:
    void insert(int id, const std::string& installationId, const std::string& prefix);
    bool exists(int id, const std::string& prefix);
};
