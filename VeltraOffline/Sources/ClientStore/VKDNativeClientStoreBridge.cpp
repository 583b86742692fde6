/*
 * Turns the store's status notifications into completions for callers waiting on a
 * synchronisation. serviceSynchronize queues its caller and then starts the service; the observer
 * set up in make() later passes the run's status to onClientStoreStatusChange, which hands the
 * outcome to the whole list on the bridge's queue. Item reads and queries skip that list and go
 * straight to the service's offline storage.
 */
#include "VeltraOffline/Sources/ClientStore/VKDNativeClientStoreBridge.h"

#include "Platform/Foundation/Dispatch.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorage.h"

std::shared_ptr<VKDNativeClientStoreBridge> VKDNativeClientStoreBridge::make(
    std::shared_ptr<VKDClientStoreService> service) {
    auto bridge = std::make_shared<VKDNativeClientStoreBridge>(
        Token{}, service ? std::move(service) : VKDClientStoreService::shared());
    // The bridge owns the observation token, so a strong capture in the block would have the
    // bridge keep itself alive. Registration happens here because a weak pointer needs the
    // finished shared object, which the constructor doesn't have yet.
    std::weak_ptr<VKDNativeClientStoreBridge> weak = bridge;
    bridge->statusObservation_ = addVKDObserver<VKDClientStoreDidUpdateStatusNotification>(
        [weak](const VKDClientStoreDidUpdateStatusNotification& notification) {
            if (auto self = weak.lock(); self && notification.status())
                self->onClientStoreStatusChange(*notification.status());
        });
    return bridge;
}

VKDNativeClientStoreBridge::VKDNativeClientStoreBridge(
    Token, std::shared_ptr<VKDClientStoreService> service)
    : service_(std::move(service)), syncListenersQueue_(DispatchQueue::make(queueLabel)) {}

VKDNativeClientStoreBridge::~VKDNativeClientStoreBridge() {
    // Nothing else holds the bridge now, so its list is ours alone.
    for (auto& listener : syncListeners_)
        listener(ErrorPtr(std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create(
            "The client store bridge was released before the synchronization ended.",
            VKDClientStoreErrorCode::internalError))));
}

void VKDNativeClientStoreBridge::serviceGetItems(std::string type, std::string handle,
                                                 ItemsCompletion completion) {
    service_->offlineStorage()->getItems(
        {{{"type", std::move(type)}, {"handle", std::move(handle)}}}, std::move(completion));
}

void VKDNativeClientStoreBridge::serviceSynchronize(SynchronizeCompletion completion) {
    // The listener is in the list before start() runs, so even a run that ends at once finds it.
    syncListenersQueue_->sync([&] { syncListeners_.push_back(std::move(completion)); });
    service_->start();
}

std::shared_ptr<VKTSQLiteStatement> VKDNativeClientStoreBridge::serviceRunReadQuery(
    const std::string& query, const std::vector<std::string>& args) {
    return service_->offlineStorage()->rawQuery(query, args);
}

void VKDNativeClientStoreBridge::onClientStoreStatusChange(const VKDClientStoreStatus& status) {
    ErrorPtr failure;
    switch (status.event()) {
        case VKDClientStoreEvent::started:
            return;
        case VKDClientStoreEvent::failed:
            if (const auto& error = status.lastError()) {
                // The refused start says nothing about the run in progress. Returning keeps the
                // new listener in the list until that run ends.
                if (error->errorCode() == VKDClientStoreErrorCode::alreadyStarted)
                    return;
                failure = error;
            } else {
                failure = std::make_shared<const VKDClientStoreError>(
                    VKDClientStoreError::create("Synchronization failed (no error was provided)",
                                                VKDClientStoreErrorCode::internalError));
            }
            break;
        // These leave failure null, which the block below reports as success.
        case VKDClientStoreEvent::stopped:
        case VKDClientStoreEvent::succeeded:
        case VKDClientStoreEvent::undefined:
            break;
    }
    // Holding self keeps the destructor from running, and failing the same listeners, before this
    // block has served them.
    syncListenersQueue_->async([self = shared_from_this(), failure] {
        // Emptying the list first means each listener is called once, and one added afterwards
        // waits for a later run.
        auto listeners = std::exchange(self->syncListeners_, {});
        for (auto& listener : listeners) {
            if (failure)
                listener(ErrorPtr(failure));
            else
                listener(Result<void>());
        }
    });
}
