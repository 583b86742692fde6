#include "VeltraOffline/Sources/Synchronization/VKDSynchronization.h"

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploads.h"

VKDSynchronization::VKDSynchronization(std::shared_ptr<VKDDataSynchronization> engine,
                                       std::shared_ptr<VKDDataUploads> uploads,
                                       std::shared_ptr<VKDPrivateDataStorage> privateDataStorage)
    : engine_(std::move(engine)),
      uploads_(std::move(uploads)),
      privateDataStorage_(std::move(privateDataStorage)) {}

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
    return false;
}

void VKDSynchronization::synchronize() {
    // File forwarding stays off until uploads run: the engine starts at once.
    engine_->setFileForwarding(weak_from_this());
    engine_->start();
}

void VKDSynchronization::stop() {
    engine_->stop();
}

void VKDSynchronization::setStatusHandler(VKDClientStoreStatusHandler handler) {
    std::lock_guard lock(mutex_);
    statusHandler_ = std::move(handler);
}

void VKDSynchronization::setProgressHandler(VKDClientStoreProgressHandler handler) {
    std::lock_guard lock(mutex_);
    progressHandler_ = std::move(handler);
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
        VKTLogInfo("VKDSynchronization",
                   "File forwarding stays off until background uploads are available.");
}

bool VKDSynchronization::hasUploadForFileReference(const std::string& fileReferenceId) const {
    return uploads_ && uploads_->registry()->getUpload(fileReferenceId).has_value();
}

bool VKDSynchronization::uploadsAwaiting() const {
    return uploads_ && uploads_->registry()->pendingCount() > 0;
}
