#pragma once
// The driver of synchronisation runs: it configures the uploads, applies a bundled access group
// before the first run (on a queue of its own), orders file uploads before the engine, stops a
// run, and answers the file forwarding questions of the action queue.
//
// Until background uploads run, file forwarding stays off (a requested state is kept for when
// uploads run): a run starts the engine at once, while the uploads registry answers which files
// still wait.

#include <memory>
#include <mutex>

#include "VeltraOffline/Sources/Synchronization/VKDDataSynchronization.h"
#include "VeltraOffline/Sources/Uploads/VKDFileForwarding.h"

class DispatchQueue;
class VKDBundling;
class VKDDataUploads;
class VKDPrivateDataStorage;

class VKDSynchronization : public VKDFileForwarding,
                           public std::enable_shared_from_this<VKDSynchronization> {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraOffline.VKDSynchronization";

    // Without a bundling, one over the engine's action queue and storage manager.
    VKDSynchronization(std::shared_ptr<VKDDataSynchronization> engine,
                       std::shared_ptr<VKDDataUploads> uploads,
                       std::shared_ptr<VKDPrivateDataStorage> privateDataStorage,
                       std::shared_ptr<VKDBundling> bundling = nullptr);
    ~VKDSynchronization() override;

    bool configured() const;
    void setConfigured(bool configured);
    // Configures the uploads for the binary service; throws when that fails.
    virtual void configure(const VKDClientStoreConfiguration& configuration);
    // Applies the bundled access group first when there is one; true when it started. Its end,
    // successful or not, reports progress 15 and goes on with synchronize().
    virtual bool startBundlingIfNeeded();
    virtual void synchronize();
    // Ends the run at once; never waits for a stream read. A bundle being applied is stopped and
    // waited for (it reads a local file).
    virtual void stop();

    void setStatusHandler(VKDClientStoreStatusHandler handler);
    void setProgressHandler(VKDClientStoreProgressHandler handler);

    VKDFileForwardingState forwardingState() const override;
    void changeForwardingStateTo(VKDFileForwardingState state) override;
    bool hasUploadForFileReference(const std::string& fileReferenceId) const override;
    bool uploadsAwaiting() const override;

    const std::shared_ptr<VKDDataSynchronization>& engine() const { return engine_; }
    const std::shared_ptr<VKDBundling>& bundling() const { return bundling_; }

  protected:
    void reportStatus(VKDClientStoreStatusPtr status) const;
    void reportProgress(VKDClientStoreProgress progress) const;

  private:
    std::shared_ptr<VKDDataSynchronization> engine_;
    std::shared_ptr<VKDDataUploads> uploads_;
    std::shared_ptr<VKDPrivateDataStorage> privateDataStorage_;
    std::shared_ptr<VKDBundling> bundling_;
    // Runs the processing of a bundle.
    std::shared_ptr<DispatchQueue> queue_;
    mutable std::mutex mutex_;
    bool configured_ = false;
    VKDClientStoreStatusHandler statusHandler_;
    VKDClientStoreProgressHandler progressHandler_;
};
