/*
 * Builds the services that the client store tests run against and records the notifications posted
 * while they work. The recorder's observers turn notifications into short texts under a mutex, and
 * the tests read copies of them. The fixture puts its own pool, and its private settings unless
 * others are given, into each service it makes. A test that must decide when a run ends swaps in a
 * scripted driver, and one that needs earlier work finished drains the service's queue first.
 */
#include "VeltraOffline/Tests/ClientStore/ClientStoreServiceTestSupport.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"
#include "VeltraOffline/Sources/Synchronization/VKDDataSynchronization.h"

StoreNotifications::StoreNotifications() {
    tokens_.push_back(addVKDObserver<VKDClientStoreDidUpdateStatusNotification>(
        [this](const VKDClientStoreDidUpdateStatusNotification& notification) {
            const auto& status = notification.status();
            std::string event(description(status->event()));
            // A status with an error gets the number of its code appended, so a failure with code
            // 7 is recorded as "failed 7".
            if (status->lastError())
                event += " " + std::to_string(static_cast<int>(status->lastError()->errorCode()));
            record(std::move(event), status);
        }));
    tokens_.push_back(addVKDObserver<VKDClientStoreDidUpdateProgressNotification>(
        [this](const auto&) { record("progress"); }));
    tokens_.push_back(addVKDObserver<VKDClientStoreDidAddActionNotification>(
        [this](const auto&) { record("actionadded"); }));
    tokens_.push_back(addVKDObserver<VKDClientStoreDidRemoveActionNotification>(
        [this](const auto&) { record("actionremoved"); }));
    tokens_.push_back(addVKDObserver<VKDClientStoreDidClearActionsNotification>(
        [this](const auto&) { record("actionscleared"); }));
}

void StoreNotifications::record(std::string event, VKDClientStoreStatusPtr status) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    // Only status notifications bring a status, so an index into the events doesn't match the same
    // index into the statuses.
    if (status)
        statuses_.push_back(std::move(status));
}

std::vector<std::string> StoreNotifications::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<VKDClientStoreStatusPtr> StoreNotifications::statuses() const {
    std::lock_guard lock(mutex_);
    return statuses_;
}

void StoreNotifications::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    statuses_.clear();
}

// The service is built from the storage, which is declared before it in the class and therefore
// already exists here.
ClientStoreServiceTest::ClientStoreServiceTest() : service(makeService({})) {}

ChildStore::ChildStore() : pool(std::make_shared<VKDDatabaseProviderPool>()) {
    pool->open();
    VKDClientStoreService::Parts parts;
    parts.pool = pool;
    parts.dataStorage = std::make_shared<VKDPrivateDataStorage>();
    service = VKDClientStoreService::make(std::move(parts));
}

FreshDefaults::FreshDefaults() {
    UserDefaults::resetStandardUserDefaults();
}

std::shared_ptr<VKDClientStoreService> ClientStoreServiceTest::makeService(
    VKDClientStoreService::Parts parts) {
    // The fixture's pool replaces whatever pool the caller passed, while a data storage that is
    // already set is kept.
    parts.pool = pool;
    if (!parts.dataStorage)
        parts.dataStorage = storage;
    return VKDClientStoreService::make(std::move(parts));
}

void ClientStoreServiceTest::useScriptedDriver() {
    auto engine = std::make_shared<VKDDataSynchronization>(daoProvider, storage);
    // The driver and the service share one engine, so both work on the same synchronization state.
    driver = std::make_shared<ScriptedDriver>(engine, nullptr, storage);
    VKDClientStoreService::Parts parts;
    parts.dataSynchronization = engine;
    parts.synchronization = driver;
    service = makeService(std::move(parts));
    // Cleared last, so that a test sees no events recorded before or during the exchange of
    // services.
    notifications.clear();
}

void ClientStoreServiceTest::drainService() const {
    // Twice: work the first pass queued (a status handed back by the driver) runs in the second.
    for (int pass = 0; pass < 2; ++pass)
        service->queue()->sync([] {});
}

VKDClientStoreConfigurationPtr ClientStoreServiceTest::configuration() {
    VKDClientStoreNiceConfiguration nice;
    nice.setServiceURL(URL::make("https://server.example/kx"));
    return nice.configuration();
}

std::string messageOf(const ErrorPtr& error) {
    return error ? error->localizedDescription() : "no error";
}
