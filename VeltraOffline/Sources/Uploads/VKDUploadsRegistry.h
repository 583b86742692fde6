#pragma once
// The registry of background uploads over the client store's uploads table: one row per file
// still to upload. It is the only way the upload code touches the table, and posts a notification
// for each change while it has a delegate (the uploads controller that owns it).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDActionQueueDAO.h"

class VKDDAOProvider;

// 0 to 6; nothing for any other number.
std::optional<VKDDataUploadInfoStatus> VKDDataUploadInfoStatusFromRaw(std::int64_t rawValue);

class VKDUploadsRegistryDelegate {
  public:
    virtual ~VKDUploadsRegistryDelegate() = default;
};

// The registry as the rest of the upload code holds it.
class VKDUploadsRegistryControl {
  public:
    virtual ~VKDUploadsRegistryControl() = default;

    // Each is synchronous and throws the database's client-store error.
    virtual void add(const std::string& fileReferenceId) = 0;
    virtual void update(const VKDDataUploadInfo& upload) = 0;
    // Writes only the transferred bytes of the upload's row, leaving its status as the batch
    // steps set it meanwhile (a pause, a resume). A row that is gone stays gone.
    virtual void updateTransferredBytes(const std::string& fileReferenceId,
                                        std::int64_t transferredBytes) = 0;
    virtual std::optional<VKDDataUploadInfo> getUpload(const std::string& fileReferenceId) = 0;
    virtual std::vector<VKDDataUploadInfo> getUploads(
        const std::vector<VKDDataUploadInfoStatus>& statuses) = 0;
    virtual void remove(const std::vector<std::string>& fileReferenceIds) = 0;
    // Reads the rows in `statuses` and moves them to `status` in one transaction.
    virtual void updateStatus(VKDDataUploadInfoStatus status,
                              const std::vector<VKDDataUploadInfoStatus>& statuses) = 0;
    // The uploads paused, staged or started; 0 when they cannot be read. Never throws.
    virtual std::int64_t pendingCount() = 0;

    virtual std::shared_ptr<VKDUploadsRegistryDelegate> delegate() const = 0;
    virtual void setDelegate(std::weak_ptr<VKDUploadsRegistryDelegate> delegate) = 0;
};

class VKDUploadsRegistry final : public VKDUploadsRegistryControl {
  public:
    explicit VKDUploadsRegistry(std::shared_ptr<VKDDAOProvider> daoProvider);

    void add(const std::string& fileReferenceId) override;
    void update(const VKDDataUploadInfo& upload) override;
    void updateTransferredBytes(const std::string& fileReferenceId,
                                std::int64_t transferredBytes) override;
    std::optional<VKDDataUploadInfo> getUpload(const std::string& fileReferenceId) override;
    std::vector<VKDDataUploadInfo> getUploads(
        const std::vector<VKDDataUploadInfoStatus>& statuses) override;
    void remove(const std::vector<std::string>& fileReferenceIds) override;
    void updateStatus(VKDDataUploadInfoStatus status,
                      const std::vector<VKDDataUploadInfoStatus>& statuses) override;
    std::int64_t pendingCount() override;

    std::shared_ptr<VKDUploadsRegistryDelegate> delegate() const override {
        return delegate_.lock();
    }
    void setDelegate(std::weak_ptr<VKDUploadsRegistryDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }

  private:
    bool posts() const { return !delegate_.expired(); }

    std::shared_ptr<VKDDAOProvider> daoProvider_;
    std::weak_ptr<VKDUploadsRegistryDelegate> delegate_;
};
