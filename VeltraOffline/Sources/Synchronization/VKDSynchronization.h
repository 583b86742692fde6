#pragma once
// The driver of synchronisation runs: it configures the uploads for the store's installation,
// applies a bundled access group before the first run (on a queue of its own), sends the files
// that queued actions need before the engine runs (file forwarding, on unless switched off), stops
// a run, and answers the file forwarding questions of the action queue.

#include <functional>
#include <memory>
#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "VeltraOffline/Sources/Synchronization/VKDDataSynchronization.h"
#include "VeltraOffline/Sources/Uploads/VKDFileForwarding.h"

class DispatchQueue;
class VKDBundling;
class VKDDataUploads;
class VKDPrivateDataStorage;
class VKDUploadFailedNotification;

class VKDSynchronization : public VKDFileForwarding,
                           public std::enable_shared_from_this<VKDSynchronization> {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraOffline.VKDSynchronization";
    static constexpr double uploadStartedProgress = 16;
    static constexpr double uploadCompletedProgress = 30;

    // Observes the uploads' completion and failure notifications from now on. Without a bundling,
    // one over the engine's action queue and storage manager.
    VKDSynchronization(std::shared_ptr<VKDDataSynchronization> engine,
                       std::shared_ptr<VKDDataUploads> uploads,
                       std::shared_ptr<VKDPrivateDataStorage> privateDataStorage,
                       std::shared_ptr<VKDBundling> bundling = nullptr);
    ~VKDSynchronization() override;

    bool configured() const;
    void setConfigured(bool configured);
    // Whether the owning client-store service runs; the service installs it.
    void setServiceBusy(std::function<bool()> isServiceBusy);
    bool isServiceBusy() const;
    // Configures the uploads for the store's installation unless they are already; throws when
    // that fails.
    virtual void configure(const VKDClientStoreConfiguration& configuration);
    // Applies the bundled access group first when there is one; true when it started. Its end,
    // successful or not, reports progress 15 and goes on with synchronize().
    virtual bool startBundlingIfNeeded();
    // With file forwarding off: pauses the uploads and starts the engine. On: starts or resumes
    // an upload batch; the engine starts once it has completed.
    virtual void synchronize();
    // Stops a bundle being applied (and waits for it: it reads a local file), then pauses running
    // uploads, else ends the engine's run at once; never waits for a stream read.
    virtual void stop();
    // The uploads' batch has completed: the engine runs while the service does.
    virtual void batchUploadCompleted();
    // A file or batch failed: the uploads pause and, while the service runs, the run fails.
    virtual void uploadFailed(const VKDUploadFailedNotification& notification);
    // Switching file forwarding on while an upload runs pauses it and lets the engine run.
    virtual void forwardingStateChanged(bool isOn);

    void setStatusHandler(VKDClientStoreStatusHandler handler);
    void setProgressHandler(VKDClientStoreProgressHandler handler);

    // On unless switched off: the first read stores on.
    VKDFileForwardingState forwardingState() const override;
    void changeForwardingStateTo(VKDFileForwardingState state) override;
    bool hasUploadForFileReference(const std::string& fileReferenceId) const override;
    bool uploadsAwaiting() const override;

    const std::shared_ptr<VKDDataSynchronization>& engine() const { return engine_; }
    const std::shared_ptr<VKDBundling>& bundling() const { return bundling_; }

  protected:
    void reportStatus(VKDClientStoreStatusPtr status) const;
    void reportProgress(VKDClientStoreProgressPhase phase, double value) const;

  private:
    // Whether the registry holds an upload in status started; a failure counts as none.
    bool hasStartedUploads() const;

    const std::shared_ptr<VKDDataSynchronization> engine_;
    const std::shared_ptr<VKDDataUploads> uploads_;
    const std::shared_ptr<VKDPrivateDataStorage> privateDataStorage_;
    // Set by the constructor, read-only after: not guarded.
    std::shared_ptr<VKDBundling> bundling_;
    // Runs the processing of a bundle.
    std::shared_ptr<DispatchQueue> queue_;
    mutable veltra::Mutex mutex_;
    bool configured_ GUARDED_BY(mutex_) = false;
    std::function<bool()> isServiceBusy_ GUARDED_BY(mutex_);
    VKDClientStoreStatusHandler statusHandler_ GUARDED_BY(mutex_);
    VKDClientStoreProgressHandler progressHandler_ GUARDED_BY(mutex_);
    // Last: released first, so no notification reaches a half-destroyed driver.
    ObservationToken uploadingCompletedObservation_;
    ObservationToken dataUploadFailedObservation_;
    ObservationToken batchUploadFailedObservation_;
};
