/*
 * Decides whether a bundle, the file uploads or the engine works next in a synchronisation run,
 * and passes on progress and failures. The end of a bundle leads into synchronize(), which either
 * starts the engine itself or leaves that to batchUploadCompleted(), called on the uploads'
 * completion notification. The configured flag has to be set before started uploads are looked up;
 * until then stop() treats them as absent. The mutex guards that flag and the installed handlers,
 * which are called only after it is released.
 */
#include "VeltraOffline/Sources/Synchronization/VKDSynchronization.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Synchronization/VKDBundling.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStorageManager.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploads.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploadsNotifications.h"

namespace {

constexpr const char* driverLogTag = "VKDSynchronization";

// A network failure and a too high protocol version keep their meaning as store codes; another
// kind of upload error becomes internalError.
VKDClientStoreErrorCode storeErrorCode(VKDDataUploadError::Kind kind) {
    switch (kind) {
        case VKDDataUploadError::Kind::networkError:
            return VKDClientStoreErrorCode::networkFailure;
        case VKDDataUploadError::Kind::protocolVersionTooHigh:
            return VKDClientStoreErrorCode::protocolVersionTooHigh;
        default:
            return VKDClientStoreErrorCode::internalError;
    }
}

}  // namespace

VKDSynchronization::VKDSynchronization(std::shared_ptr<VKDDataSynchronization> engine,
                                       std::shared_ptr<VKDDataUploads> uploads,
                                       std::shared_ptr<VKDPrivateDataStorage> privateDataStorage,
                                       std::shared_ptr<VKDBundling> bundling)
    : engine_(std::move(engine)),
      uploads_(std::move(uploads)),
      privateDataStorage_(std::move(privateDataStorage)),
      bundling_(std::move(bundling)),
      queue_(DispatchQueue::make(queueLabel)) {
    if (!bundling_)
        bundling_ = std::make_shared<VKDBundling>(
            engine_->actionQueue(), engine_->storageManager(), VKDBundle(),
            std::make_shared<const VKDBundleAccessGroup>(), privateDataStorage_,
            VKDInitialization(engine_->daoProvider()));
    // The handler captures the queue and not the driver, so it holds no pointer to this object
    // that could outlive it. The bundle's operations then run on the queue that stop() waits for.
    bundling_->setProduceOperation(
        [queue = queue_](UniqueFunction<void()> operation) { queue->async(std::move(operation)); });
    // The tokens go first when this object is destroyed, and releasing one waits for a call in
    // progress: the observers may use `this`.
    uploadingCompletedObservation_ = addVKDObserver<VKDUploadingCompletedNotification>(
        [this](const VKDUploadingCompletedNotification&) { batchUploadCompleted(); });
    dataUploadFailedObservation_ = addVKDObserver<VKDDataUploadFailedNotification>(
        [this](const VKDDataUploadFailedNotification& failed) { uploadFailed(failed); });
    batchUploadFailedObservation_ = addVKDObserver<VKDBatchUploadFailedNotification>(
        [this](const VKDBatchUploadFailedNotification& failed) { uploadFailed(failed); });
}

VKDSynchronization::~VKDSynchronization() {
    bundling_->cancel();
    uploadingCompletedObservation_.invalidate();
    dataUploadFailedObservation_.invalidate();
    batchUploadFailedObservation_.invalidate();
}

bool VKDSynchronization::configured() const {
    veltra::MutexLock lock(mutex_);
    return configured_;
}

void VKDSynchronization::setConfigured(bool configured) {
    veltra::MutexLock lock(mutex_);
    configured_ = configured;
}

void VKDSynchronization::setServiceBusy(std::function<bool()> isServiceBusy) {
    veltra::MutexLock lock(mutex_);
    isServiceBusy_ = std::move(isServiceBusy);
}

bool VKDSynchronization::isServiceBusy() const {
    std::function<bool()> busy;
    {
        // The function is copied under the lock and called after it: a service that calls back
        // into this object, say to configured(), could otherwise block on the mutex. With no
        // function installed the service counts as not busy.
        veltra::MutexLock lock(mutex_);
        busy = isServiceBusy_;
    }
    return busy && busy();
}

void VKDSynchronization::configure(const VKDClientStoreConfiguration& configuration) {
    VKDSynchronizationInfo info;
    try {
        info = engine_->storageManager()->synchronizationInfo();
    } catch (...) {
        throw VKDClientStoreError::create(
            "Could not configure synchronization because of internal error",
            VKDClientStoreErrorCode::internalError);
    }
    // Comparing the ids leaves the upload session alone when the same installation is configured
    // again. The flag is set last, so an exception from reading the info or configuring the
    // uploads leaves it as it was.
    if (uploads_ && uploads_->sessionId() != info.installationId)
        uploads_->configure(configuration.binaryServiceURL(), info.installationId);
    setConfigured(true);
}

bool VKDSynchronization::startBundlingIfNeeded() {
    try {
        // In the ready state nothing is started and no completion will call synchronize(), so
        // going on with the run is up to the caller.
        if (bundling_->initialization().getState() == VKDInitializationState::ready)
            return false;
    } catch (...) {
        // An unreadable state starts bundling, which finds out more.
    }
    bundling_->setFileForwarding(weak_from_this());
    // The completion holds the driver weakly, so if the driver is gone neither progress nor
    // synchronize() follows. The driver must be owned by a shared_ptr: otherwise this pointer is
    // empty and the run would end with the bundle.
    std::weak_ptr<VKDSynchronization> weak = weak_from_this();
    try {
        return bundling_->start([weak](ErrorPtr error) {
            if (error)
                VKTLogDebug(driverLogTag, [&] {
                    return "Bundling failed. Fallback to data synchronization. " +
                           error->localizedDescription();
                });
            auto self = weak.lock();
            if (!self)
                return;
            self->reportProgress(VKDClientStoreProgressPhase::debundlingCompleted, 15);
            self->synchronize();
        });
    } catch (...) {
        VKTLogDebug(driverLogTag, [&] {
            return "Starting bundling failed. Fallback to data synchronization. " +
                   VKDDescribe(std::current_exception());
        });
        // Writing the state can fail as well, and an exception escaping here would replace the
        // false that reports that no bundle started.
        try {
            bundling_->initialization().setState(VKDInitializationState::bundleCorrupted);
        } catch (...) {
            // The synchronisation goes on all the same; the next start tries the bundle again.
            VKTLogError(driverLogTag, [&] {
                return "Marking the bundle corrupted failed. " +
                       VKDDescribe(std::current_exception());
            });
        }
        return false;
    }
}

void VKDSynchronization::synchronize() {
    engine_->setFileForwarding(weak_from_this());
    // The test for uploads comes first, so a driver without them starts the engine without
    // reading, or storing, a forwarding state.
    if (!uploads_ || !forwardingState().boolValue) {
        if (uploads_)
            uploads_->pause();
        engine_->start();
        return;
    }
    reportProgress(VKDClientStoreProgressPhase::uploadStarted, uploadStartedProgress);
    // The engine stays idle on this path until the batch completes. A pending count of 2 resumes
    // what the registry holds, a count of 0 starts a new batch.
    if (uploads_->registry()->pendingCount() > 0)
        uploads_->resume();
    else
        uploads_->start();
}

void VKDSynchronization::stop() {
    // A bundle being applied stops first; it reads a local file, so the wait is short.
    bundling_->cancel();
    // The empty block is there only for the wait: sync() returns once it has run, behind the
    // operation being cancelled. An operation on this queue must not call stop(), as it would wait
    // for itself.
    queue_->sync([] {});
    if (uploads_ && hasStartedUploads()) {
        uploads_->pause();
        return;
    }
    engine_->stop();
}

void VKDSynchronization::batchUploadCompleted() {
    // A completion can arrive when the service no longer runs; without this test it would start
    // the engine outside a run.
    if (!isServiceBusy())
        return;
    reportProgress(VKDClientStoreProgressPhase::uploadCompleted, uploadCompletedProgress);
    engine_->start();
}

void VKDSynchronization::uploadFailed(const VKDUploadFailedNotification& notification) {
    if (uploads_)
        uploads_->pause();
    if (!isServiceBusy())
        return;
    const auto& error = notification.error();
    // A networkError, for example, reaches the status handler with its own text and the code
    // networkFailure. The service is asked again for the status, so the reported busy flag is the
    // value at that moment and can differ from the test above.
    auto storeError = std::make_shared<const VKDClientStoreError>(
        VKDClientStoreError::create(error.localizedDescription(), storeErrorCode(error.kind())));
    reportStatus(std::make_shared<const VKDClientStoreStatus>(
        isServiceBusy(), VKDClientStoreEvent::failed, std::nullopt, std::nullopt, false,
        std::nullopt, std::move(storeError)));
}

void VKDSynchronization::forwardingStateChanged(bool isOn) {
    if (!isOn || !uploads_ || !hasStartedUploads())
        return;
    uploads_->pause();
    if (isServiceBusy())
        engine_->start();
}

bool VKDSynchronization::hasStartedUploads() const {
    // Uploads run only once configured for the store's installation, at a run's start: before
    // that (the store may still be closed, as before a sign-in) none runs, and the registry is
    // not read.
    if (!configured())
        return false;
    try {
        return !uploads_->registry()->getUploads({VKDDataUploadInfoStatus::started}).empty();
    } catch (...) {
        VKTLogError(driverLogTag, [&] {
            return "Cannot read the started uploads: " + VKDDescribe(std::current_exception());
        });
        return false;
    }
}

void VKDSynchronization::setStatusHandler(VKDClientStoreStatusHandler handler) {
    veltra::MutexLock lock(mutex_);
    statusHandler_ = std::move(handler);
}

void VKDSynchronization::setProgressHandler(VKDClientStoreProgressHandler handler) {
    bundling_->setProgressHandler(handler);
    veltra::MutexLock lock(mutex_);
    progressHandler_ = std::move(handler);
}

void VKDSynchronization::reportStatus(VKDClientStoreStatusPtr status) const {
    // The handler is copied so that it runs without the lock and may itself call
    // setStatusHandler(); a replacement made meanwhile applies from the next status on.
    VKDClientStoreStatusHandler handler;
    {
        veltra::MutexLock lock(mutex_);
        handler = statusHandler_;
    }
    if (handler)
        handler(std::move(status));
}

void VKDSynchronization::reportProgress(VKDClientStoreProgressPhase phase, double value) const {
    VKDClientStoreProgressHandler handler;
    {
        veltra::MutexLock lock(mutex_);
        handler = progressHandler_;
    }
    if (handler)
        handler(VKDClientStoreProgress{phase, value});
}

VKDFileForwardingState VKDSynchronization::forwardingState() const {
    if (const auto stored = privateDataStorage_->fileForwarding())
        return {*stored};
    // Nothing stored yet: on, stored and applied as a change would be.
    const auto state = VKDFileForwardingState::onState();
    // This first read writes in spite of being const, and has the effects of a change: a started
    // upload is paused and, while the service is busy, the engine starts. Once the value is
    // stored, later reads return above.
    const_cast<VKDSynchronization*>(this)->changeForwardingStateTo(state);
    return state;
}

void VKDSynchronization::changeForwardingStateTo(VKDFileForwardingState state) {
    // Storing comes before announcing, so code reached from forwardingStateChanged() that asks for
    // the state finds it and does not enter the first-read path again.
    privateDataStorage_->setValue(state.boolValue, VKDPrivateDataStorage::fileForwardingKey);
    forwardingStateChanged(state.boolValue);
}

bool VKDSynchronization::hasUploadForFileReference(const std::string& fileReferenceId) const {
    if (!uploads_)
        return false;
    try {
        return uploads_->registry()->getUpload(fileReferenceId).has_value();
    } catch (...) {
        VKTLogError(driverLogTag, [&] {
            return "Cannot read the upload of " + fileReferenceId + ": " +
                   VKDDescribe(std::current_exception());
        });
        return false;
    }
}

bool VKDSynchronization::uploadsAwaiting() const {
    return uploads_ && uploads_->registry()->pendingCount() > 0;
}
