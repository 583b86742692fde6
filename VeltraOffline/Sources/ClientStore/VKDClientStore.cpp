#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDInitialization.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorage.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Synchronization/VKDPreliminaryDataOperation.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronization.h"

const std::shared_ptr<VKDClientStore>& VKDClientStore::shared() {
    static const NoDestructor<std::shared_ptr<VKDClientStore>> store(
        std::make_shared<VKDClientStore>(
            VKDClientStoreService::shared(), VKDDatabaseProviderPool::instance(),
            VKDPrivateDataStorage::shared(),
            std::make_shared<VKDInitialization>(VKDDAOProvider::synchronization()),
            VKTHTTPSession::shared()));
    return *store;
}

VKDClientStore::VKDClientStore() = default;

VKDClientStore::VKDClientStore(std::shared_ptr<VKDClientStoreService> service,
                               std::shared_ptr<VKDDatabaseProviderPool> pool,
                               std::shared_ptr<VKDPrivateDataStorage> privateDataStorage,
                               std::shared_ptr<VKDInitialization> initialization,
                               std::shared_ptr<VKTHTTPSession> httpSession)
    : service_(std::move(service)),
      pool_(std::move(pool)),
      privateDataStorage_(std::move(privateDataStorage)),
      initialization_(std::move(initialization)),
      httpSession_(std::move(httpSession)),
      operationQueue_(std::make_shared<VKTOperationQueue>()) {}

VKDClientStore::~VKDClientStore() = default;

bool VKDClientStore::isReady() const {
    try {
        return initialization_->isReady();
    } catch (...) {
        return false;
    }
}

VKDClientStoreConfigurationPtr VKDClientStore::configuration() const {
    return service_->configuration();
}

void VKDClientStore::setConfiguration(VKDClientStoreConfigurationPtr configuration) {
    service_->setConfiguration(std::move(configuration));
}

std::optional<VKDClientStoreNiceConfiguration> VKDClientStore::niceConfiguration() const {
    veltra::MutexLock lock(mutex_);
    return niceConfiguration_;
}

void VKDClientStore::setNiceConfiguration(
    std::optional<VKDClientStoreNiceConfiguration> configuration) {
    {
        veltra::MutexLock lock(mutex_);
        niceConfiguration_ = configuration;
    }
    service_->setConfiguration(configuration ? configuration->configuration() : nullptr);
}

void VKDClientStore::open(std::optional<VKDClientStoreNiceConfiguration> configuration,
                          bool isOfflineEnabled, OpenCompletion completion) {
    pool_->open();
    if (configuration)
        setNiceConfiguration(std::move(configuration));
    if (!isOfflineEnabled || isReady()) {
        if (completion)
            completion(std::nullopt);
        return;
    }
    auto operation = VKDPreliminaryDataOperation::make(niceConfiguration(), httpSession_);
    operation->addObserver(std::make_shared<VKDPreliminaryDataObserver>(
        [storage = privateDataStorage_, completion = std::move(completion)](
            std::optional<VKDPreliminaryData> data, ErrorPtr error) {
            if (error) {
                if (completion)
                    completion(VKDClientStoreError::create(error)->errorCode());
                return;
            }
            if (data)
                storage->setValue(PropertyList(data->encodedBytes()),
                                  VKDPrivateDataStorage::preliminaryDataKey);
            if (completion)
                completion(std::nullopt);
        }));
    operationQueue_->addOperation(std::move(operation));
}

void VKDClientStore::close() {
    service_->setConfiguration(nullptr);
    pool_->close();
}

void VKDClientStore::start() {
    service_->start();
}

void VKDClientStore::stop() {
    service_->stop();
}

VKDClientStoreStatusPtr VKDClientStore::lastSyncStatus() const {
    return service_->lastSyncStatus();
}

void VKDClientStore::getQueuedActionsCount(boost::json::object options,
                                           CountCompletion completion) {
    service_->offlineStorage()->getQueuedActionsCount(
        std::move(options), [completion = std::move(completion)](Result<std::int64_t> result) {
            if (!completion)
                return;
            if (!result)
                return completion(std::nullopt, result.error());
            completion(static_cast<std::uint64_t>(result.value()), nullptr);
        });
}

void VKDClientStore::add(VKDClientStoreForwardAction action, CountCompletion completion) {
    service_->offlineStorage()->addAction(
        std::move(action), [service = service_, completion = std::move(completion)](
                               Result<std::int64_t> result) mutable {
            service->notifyActionAdded(result, std::move(completion));
        });
}

std::shared_ptr<VKTSQLiteStatement> VKDClientStore::runQuery(const std::string& query,
                                                             const std::vector<std::string>& args) {
    // A store made without its service (as test doubles are) has nothing to query.
    if (!service_ || !service_->offlineStorage())
        throw VKDClientStoreError::create("The client store is not configured.",
                                          VKDClientStoreErrorCode::notConfigured);
    return service_->offlineStorage()->rawQuery(query, args);
}

void VKDClientStore::askForUserConsent(std::shared_ptr<UIViewController> presentationContext,
                                       std::function<void(bool)> completion) {
    operationQueue_->addOperation(std::make_shared<VKDEstimatedSyncSizeAlertOperation>(
        std::move(presentationContext), std::move(completion), privateDataStorage_));
}
