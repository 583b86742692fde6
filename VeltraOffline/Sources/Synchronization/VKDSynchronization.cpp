#include "VeltraOffline/Sources/Synchronization/VKDSynchronization.h"

#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Synchronization/VKDBundling.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploads.h"

namespace {

constexpr const char* synchronizationTag = "VKDSynchronization";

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
    bundling_->setProduceOperation(
        [queue = queue_](UniqueFunction<void()> operation) { queue->async(std::move(operation)); });
}

VKDSynchronization::~VKDSynchronization() {
    bundling_->cancel();
}

bool VKDSynchronization::configured() const {
    std::lock_guard lock(mutex_);
    return configured_;
}

void VKDSynchronization::setConfigured(bool configured) {
    std::lock_guard lock(mutex_);
    configured_ = configured;
}

void VKDSynchronization::configure(const VKDClientStoreConfiguration& configuration) {
    if (uploads_)
        uploads_->configure(configuration.binaryServiceURL(), std::nullopt);
    setConfigured(true);
}

bool VKDSynchronization::startBundlingIfNeeded() {
    try {
        if (bundling_->initialization().getState() == VKDInitializationState::ready)
            return false;
    } catch (...) {
        // An unreadable state starts bundling, which finds out more.
    }
    bundling_->setFileForwarding(weak_from_this());
    std::weak_ptr<VKDSynchronization> weak = weak_from_this();
    try {
        return bundling_->start([weak](ErrorPtr error) {
            if (error)
                VKTLogDebug(synchronizationTag, [&] {
                    return "Bundling failed. Fallback to data synchronization. " +
                           error->localizedDescription();
                });
            auto self = weak.lock();
            if (!self)
                return;
            self->reportProgress({VKDClientStoreProgressPhase::debundlingCompleted, 15});
            self->synchronize();
        });
    } catch (...) {
        try {
            bundling_->initialization().setState(VKDInitializationState::bundleCorrupted);
        } catch (...) {
        }
        VKTLogDebug(synchronizationTag, [&] {
            return "Starting bundling failed. Fallback to data synchronization. " +
                   VKDDescribe(std::current_exception());
        });
        return false;
    }
}

void VKDSynchronization::synchronize() {
    // File forwarding stays off until uploads run: the engine starts at once.
    engine_->setFileForwarding(weak_from_this());
    engine_->start();
}

void VKDSynchronization::stop() {
    bundling_->cancel();
    queue_->sync([] {});
    engine_->stop();
}

void VKDSynchronization::setStatusHandler(VKDClientStoreStatusHandler handler) {
    std::lock_guard lock(mutex_);
    statusHandler_ = std::move(handler);
}

void VKDSynchronization::setProgressHandler(VKDClientStoreProgressHandler handler) {
    bundling_->setProgressHandler(handler);
    std::lock_guard lock(mutex_);
    progressHandler_ = std::move(handler);
}

void VKDSynchronization::reportProgress(VKDClientStoreProgress progress) const {
    VKDClientStoreProgressHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = progressHandler_;
    }
    if (handler)
        handler(progress);
}

void VKDSynchronization::reportStatus(VKDClientStoreStatusPtr status) const {
    VKDClientStoreStatusHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = statusHandler_;
    }
    if (handler)
        handler(std::move(status));
}

VKDFileForwardingState VKDSynchronization::forwardingState() const {
    return VKDFileForwardingState::offState();
}

void VKDSynchronization::changeForwardingStateTo(VKDFileForwardingState state) {
    privateDataStorage_->setValue(state.boolValue, VKDPrivateDataStorage::fileForwardingKey);
    if (state.boolValue)
        VKTLogInfo(synchronizationTag,
                   "File forwarding stays off until background uploads are available.");
}

bool VKDSynchronization::hasUploadForFileReference(const std::string& fileReferenceId) const {
    return uploads_ && uploads_->registry()->getUpload(fileReferenceId).has_value();
}

bool VKDSynchronization::uploadsAwaiting() const {
    return uploads_ && uploads_->registry()->pendingCount() > 0;
}
