#pragma once
// The one object through which the offline library drives file uploads: the storage actions
// register and drop the uploads of the files that queued actions need; the synchronisation
// configures the uploads for the store's installation (which makes the runner and its background
// session) and runs them in batches - start, pause, resume - one at a time on the controller's
// serial queue; the runner tells it when a batch has nothing left, and it then starts a batch for
// the files added meanwhile or posts that uploading has completed.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URL.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageAction.h"
#include "VeltraOffline/Sources/Uploads/VKDFilesUpload.h"
#include "VeltraOffline/Sources/Uploads/VKDUploadsRegistry.h"

class DispatchQueue;

// The uploads as the synchronisation drives them.
class VKDDataUploadsControl {
  public:
    virtual ~VKDDataUploadsControl() = default;
    virtual std::optional<std::string> sessionId() const = 0;
    virtual const std::shared_ptr<VKDUploadsRegistryControl>& registry() const = 0;
    // A runner and background session for the installation; throws when they cannot be made.
    virtual void configure(const URL& url, const std::string& sessionId) = 0;
    // Each returns at once; the batch steps run in order on the controller's queue.
    virtual void start() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
};

class VKDDataUploads final : public VKDDataUploadsControl,
                             public VKDDataUploadsQueueControl,
                             public VKDFilesUploadDelegate,
                             public VKDUploadsRegistryDelegate,
                             public std::enable_shared_from_this<VKDDataUploads> {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraOffline.VKDDataUploads";
    static constexpr int clientProtocolVersion = 5;

    // Becomes the registry's delegate: it then posts the upload notifications.
    static std::shared_ptr<VKDDataUploads> make(std::shared_ptr<VKDUploadsRegistryControl> registry,
                                                std::shared_ptr<DispatchQueue> queue);

    std::optional<std::string> sessionId() const override;
    const std::shared_ptr<VKDUploadsRegistryControl>& registry() const override {
        return registry_;
    }
    // Configuring again for the same installation keeps the runner: its background session is the
    // only one the process may have under that identifier.
    void configure(const URL& url, const std::string& sessionId) override;
    // Stages the queued, failed and paused uploads, then starts their tasks.
    void start() override;
    // Cancels every task, then marks the started uploads paused.
    void pause() override;
    // Marks the paused uploads started, then starts their tasks.
    void resume() override;

    // Throws VKDDataUploadError registryOperationFailed "Can't add upload for ...".
    void addUpload(const std::string& fileReferenceId) override;
    // Drops the row, then cancels the file's task and deletes its part file. Throws
    // "Can't remove upload for ...".
    void removeUpload(const std::string& fileReferenceId) override;

    void uploadsFinished() override;

    std::shared_ptr<VKDFilesUploadControl> filesUpload() const;
    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

    VKDDataUploads(std::shared_ptr<VKDUploadsRegistryControl> registry,
                   std::shared_ptr<DispatchQueue> queue);

  private:
    using BatchStep = void (VKDDataUploads::*)();
    // Runs the step on the queue; `failure` prefixes the log line of a failed step.
    void enqueue(BatchStep step, const char* failure, bool postsFailure);
    void startOnQueue();
    void pauseOnQueue();
    void resumeOnQueue();

    const std::shared_ptr<VKDUploadsRegistryControl> registry_;
    const std::shared_ptr<DispatchQueue> queue_;
    mutable veltra::Mutex mutex_;
    std::optional<std::string> sessionId_ GUARDED_BY(mutex_);
    std::shared_ptr<VKDFilesUploadControl> filesUpload_ GUARDED_BY(mutex_);
};
