#pragma once
// The runner of one batch of file uploads: it picks the uploads to send, chooses for each the
// local file that holds the bytes still to deliver (the stored file, or a part file from the
// server's offset on), makes and starts their tasks, and completes, continues or fails uploads
// as the session delegate judges their answers. Failures are reported through the upload
// notifications, and only while the runner has a delegate (the uploads controller).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URL.h"
#include "VeltraOffline/Sources/Database/VKDActionQueueDAO.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploadError.h"

class VKDClientStoreFileSystem;
class VKDUploadsMessaging;
class VKDUploadsRegistryControl;

class VKDFilesUploadDelegate {
  public:
    virtual ~VKDFilesUploadDelegate() = default;
    // Nothing is left to send in the batch.
    virtual void uploadsFinished() = 0;
};

// The runner as the controller holds it.
class VKDFilesUploadControl {
  public:
    virtual ~VKDFilesUploadControl() = default;
    virtual std::shared_ptr<VKDFilesUploadDelegate> delegate() const = 0;
    virtual void setDelegate(std::weak_ptr<VKDFilesUploadDelegate> delegate) = 0;
    // Starts the tasks of the staged and started uploads unless a task is still active.
    virtual void start() = 0;
    // Cancels every task of the session.
    virtual void pause() = 0;
    virtual void cancelUpload(const VKDDataUploadInfo& upload) = 0;
    virtual void cleanFilePart(const std::string& fileReferenceId) = 0;
};

class VKDFilesUpload final : public VKDFilesUploadControl,
                             public std::enable_shared_from_this<VKDFilesUpload> {
  public:
    VKDFilesUpload(std::shared_ptr<VKDUploadsRegistryControl> registry,
                   std::shared_ptr<VKDClientStoreFileSystem> fileSystem,
                   std::shared_ptr<VKDUploadsMessaging> session);

    std::shared_ptr<VKDUploadsMessaging> session() const;
    void setSession(std::shared_ptr<VKDUploadsMessaging> session);
    std::shared_ptr<VKDFilesUploadDelegate> delegate() const override;
    void setDelegate(std::weak_ptr<VKDFilesUploadDelegate> delegate) override;

    void start() override;
    void pause() override;
    void cancelUpload(const VKDDataUploadInfo& upload) override;
    void cleanFilePart(const std::string& fileReferenceId) override;

    // Sends the rest of a file from its transferred bytes on (after a 422).
    void resumeUpload(const VKDDataUploadInfo& upload);
    // Drops the upload's row; tells the delegate when nothing is pending any more.
    void completeUpload(const VKDDataUploadInfo& upload);
    // Stores the upload as failed with `message`, then reports the failure for the batch.
    void failUpload(VKDDataUploadInfo upload, const std::string& message, bool isNetworkError,
                    bool isProtocolVersionTooHigh);
    // Whether the upload's row could be written.
    bool updateUpload(const VKDDataUploadInfo& upload);
    // The same for the transferred bytes alone (a cancelled task's), whatever the status is now.
    bool updateTransferredBytes(const VKDDataUploadInfo& upload);
    // A task has ended: a start that waited for cancelled tasks goes on.
    void taskEnded();
    std::optional<VKDDataUploadInfo> findUpload(const std::string& fileReferenceId);
    // The stored file's length; nothing when it cannot be read.
    std::optional<std::int64_t> fileSize(const std::string& fileReferenceId);
    // The local file whose bytes follow the upload's transferred bytes: the stored file for 0,
    // else a part file (reused when its size fits). Nothing when it cannot be had.
    std::optional<URL> fileURL(const VKDDataUploadInfo& upload);

    // "Upload has failed with following error: ..." and the failure notification of the file.
    void reportForFile(const std::string& fileReferenceId, const VKDDataUploadError& error) const;
    // "Batch upload has failed with following error: ..." and the batch's failure notification.
    void reportForBatch(const VKDDataUploadError& error) const;

  private:
    void startTasks(const std::shared_ptr<VKDUploadsMessaging>& session, std::size_t activeTasks,
                    std::size_t cancellingTasks);

    const std::shared_ptr<VKDUploadsRegistryControl> registry_;
    const std::shared_ptr<VKDClientStoreFileSystem> fileSystem_;
    mutable veltra::Mutex mutex_;
    std::shared_ptr<VKDUploadsMessaging> session_ GUARDED_BY(mutex_);
    std::weak_ptr<VKDFilesUploadDelegate> delegate_ GUARDED_BY(mutex_);
    // A start met only tasks still being cancelled (a pause just before a resume): it runs again
    // when they have ended instead of leaving their uploads unsent.
    bool startsWhenTasksEnd_ GUARDED_BY(mutex_) = false;
};
