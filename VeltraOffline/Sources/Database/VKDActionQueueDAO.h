#pragma once
// The queue of offline actions (queue) and the files each action needs (queue_referenced_data),
// and the uploads of stored files (uploads). An action waits while a file it needs is uploading.

#include <boost/json/object.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDDAO.h"

struct VKDAction {
    std::int64_t id = -1;
    std::string metadata;
    std::string data;
    bool operator==(const VKDAction&) const = default;
};

struct VKDActionToFileRelation {
    VKDAction action;
    std::optional<std::string> fileReferenceId;
    bool operator==(const VKDActionToFileRelation&) const = default;
};

struct VKDOfflineStorageActionData {
    std::int64_t actionId = 0;
    std::string metadata;
    std::string data;
    bool operator==(const VKDOfflineStorageActionData&) const = default;
};

class VKDActionQueueDAO : public VKDDAO {
  public:
    using VKDDAO::VKDDAO;
    using Filter = boost::json::object;

    std::int64_t getActionsCount(const Filter& filter);
    void deleteAllActions();
    void deleteNotForwardedAction(std::int64_t id);
    void deleteForwardedActions();
    std::vector<std::string> getNotLax();
    std::vector<std::string> getLockedActions();
    std::vector<VKDActionToFileRelation> getActionToFileRelations(
        const std::vector<std::string>& ids);
    std::int64_t insert(const std::string& metadata, const std::string& data, bool isLax,
                        bool isNegligible, bool isSilent);
    void insertReferencedData(const std::string& queueId, const std::string& fileReferenceId);
    void invalidateActions(const std::string& fileReferenceId);
    std::vector<std::map<std::string, std::string>> listActions(bool includeData,
                                                                const Filter& filter);
    // Locks the oldest valid actions none of whose files is still uploading; the limit counts
    // actions.
    void lockActions(std::optional<std::uint64_t> limit);
    std::uint64_t getUnlockedActionsCount(bool fileForwarding, std::optional<bool> isLax);
    void unlockActions();
    std::vector<VKDOfflineStorageActionData> getActions(std::int64_t id);

    static std::string whereClause(const Filter& filter);

  private:
    std::vector<std::string> ids(const std::string& sql, const std::string& inner,
                                 const std::string& prefix);
    void inTransaction(const std::string& sql, const std::string& prefix);
};

enum class VKDDataUploadInfoStatus {
    queued,
    started,
    paused,
    completed,
    failed,
    staged,
    undefined
};

std::string VKDDataUploadInfoStatusText(VKDDataUploadInfoStatus status);
VKDDataUploadInfoStatus VKDDataUploadInfoStatusFromText(const std::string& text);

struct VKDDataUploadInfo {
    std::string fileReferenceId;
    std::int64_t fileTransferredBytes = 0;
    std::int64_t fileTransferStartTime = 0;
    std::int64_t fileTransferEndTime = 0;
    VKDDataUploadInfoStatus status = VKDDataUploadInfoStatus::queued;
    std::optional<std::string> details;
    bool operator==(const VKDDataUploadInfo&) const = default;
};

class VKDUploadsDAO : public VKDDAO {
  public:
    using VKDDAO::VKDDAO;

    void add(const std::string& fileReferenceId);
    void remove(const std::vector<std::string>& fileReferenceIds);
    void update(const VKDDataUploadInfo& uploadInfo);
    std::optional<VKDDataUploadInfo> getUpload(const std::string& fileReferenceId);
    std::vector<VKDDataUploadInfo> getUploads(const std::vector<VKDDataUploadInfoStatus>& statuses);
    void updateStatus(VKDDataUploadInfoStatus status,
                      const std::vector<VKDDataUploadInfoStatus>& statuses);
};
