#include "VeltraOffline/Sources/Uploads/VKDDataUploads.h"

#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploadError.h"

std::shared_ptr<VKDDataUploads> VKDDataUploads::make(
    std::shared_ptr<VKDUploadsRegistryControl> registry, std::shared_ptr<DispatchQueue> queue) {
    auto uploads = std::make_shared<VKDDataUploads>(std::move(registry), std::move(queue));
    uploads->registry_->setDelegate(uploads);
    return uploads;
}

VKDDataUploads::VKDDataUploads(std::shared_ptr<VKDUploadsRegistryControl> registry,
                               std::shared_ptr<DispatchQueue> queue)
    : registry_(std::move(registry)), queue_(std::move(queue)) {}

void VKDDataUploads::addUpload(const std::string& fileReferenceId) {
    try {
        registry_->add(fileReferenceId);
    } catch (...) {
        throw VKDDataUploadError::registryOperationFailed("Can't add upload for " +
                                                          fileReferenceId + ". " +
                                                          VKDDescribe(std::current_exception()));
    }
}

void VKDDataUploads::removeUpload(const std::string& fileReferenceId) {
    try {
        registry_->remove({fileReferenceId});
    } catch (...) {
        throw VKDDataUploadError::registryOperationFailed("Can't remove upload for " +
                                                          fileReferenceId + ". " +
                                                          VKDDescribe(std::current_exception()));
    }
}

std::optional<std::string> VKDDataUploads::sessionId() const {
    std::lock_guard lock(mutex_);
    return sessionId_;
}

void VKDDataUploads::configure(const URL& binaryServiceURL, std::optional<std::string> sessionId) {
    std::lock_guard lock(mutex_);
    binaryServiceURL_ = binaryServiceURL;
    sessionId_ = std::move(sessionId);
}
