#include "VeltraOffline/Sources/Synchronization/VKDDataSynchronization.h"

#include "VeltraOffline/Sources/Uploads/VKDActionQueue.h"

VKDClientStoreError VKDSynchronizationNotBuiltError() {
    return VKDClientStoreError::create("Synchronization is not built yet.",
                                       VKDClientStoreErrorCode::internalError);
}

VKDDataSynchronization::VKDDataSynchronization(
    std::shared_ptr<VKDDAOProvider> daoProvider,
    std::shared_ptr<VKDPrivateDataStorage> privateDataStorage)
    : daoProvider_(std::move(daoProvider)),
      privateDataStorage_(std::move(privateDataStorage)),
      actionQueue_(std::make_shared<VKDActionQueue>(daoProvider_)) {}

VKDClientStoreConfigurationPtr VKDDataSynchronization::configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

void VKDDataSynchronization::setConfiguration(VKDClientStoreConfigurationPtr configuration) {
    std::lock_guard lock(mutex_);
    configuration_ = std::move(configuration);
}

std::optional<std::uint64_t> VKDDataSynchronization::maxNumberOfActionsPerRequest() const {
    std::lock_guard lock(mutex_);
    return maxNumberOfActionsPerRequest_;
}

void VKDDataSynchronization::setMaxNumberOfActionsPerRequest(std::optional<std::uint64_t> value) {
    std::lock_guard lock(mutex_);
    maxNumberOfActionsPerRequest_ = value;
}

void VKDDataSynchronization::setClientStoreStatusHandler(VKDClientStoreStatusHandler handler) {
    std::lock_guard lock(mutex_);
    statusHandler_ = std::move(handler);
}

void VKDDataSynchronization::setClientStoreProgressHandler(VKDClientStoreProgressHandler handler) {
    std::lock_guard lock(mutex_);
    progressHandler_ = std::move(handler);
}

void VKDDataSynchronization::restore(const std::optional<VKDRestoreData>&) {
    throw VKDSynchronizationNotBuiltError();
}
