#pragma once
// Doubles for the offline shell's tests: a client store that records what it is asked and
// answers as the test scripts, and a network monitor whose state the test sets.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTNetworkMonitor.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreBasedWebAppProvider.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"
#include "VeltraOffline/Sources/ClientStore/VKDNotification.h"

// Stops the shared client store service and waits until it has: the stop runs on the service's
// queue and reports itself, and one still queued when the next test starts would end that test's
// first synchronisation. Then the service forgets its configuration.
inline void stopSharedClientStoreService() {
    std::atomic<bool> stopped = false;
    auto observation = addVKDObserver<VKDClientStoreDidUpdateStatusNotification>(
        [&](const VKDClientStoreDidUpdateStatusNotification& notification) {
            if (notification.status() &&
                notification.status()->event() == VKDClientStoreEvent::stopped)
                stopped = true;
        });
    VKDClientStoreService::shared()->stop();
    pumpMainQueueUntil([&] { return stopped.load() && !VKDClientStoreService::shared()->busy(); });
    observation.invalidate();
    VKDClientStoreService::shared()->setConfiguration(nullptr);
}

class FakeClientStore final : public VKDClientStore {
  public:
    void open(std::optional<VKDClientStoreNiceConfiguration> configuration, bool isOfflineEnabled,
              OpenCompletion completion) override {
        record("open");
        openedWith = configuration;
        openedOffline = isOfflineEnabled;
        pendingOpen = std::move(completion);
    }
    void start() override { record("start"); }
    void stop() override { record("stop"); }
    void close() override { record("close"); }
    bool isReady() const override { return ready; }
    VKDClientStoreStatusPtr lastSyncStatus() const override { return lastStatus; }
    void askForUserConsent(std::shared_ptr<UIViewController> context,
                           std::function<void(bool)> completion) override {
        record("askForUserConsent");
        consentContext = std::move(context);
        pendingConsent = std::move(completion);
    }

    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex);
        return calls_;
    }
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls())
            n += c == call;
        return n;
    }

    // A status of the event, with an error of the code when given.
    static VKDClientStoreStatusPtr status(
        VKDClientStoreEvent event, std::optional<VKDClientStoreErrorCode> error = std::nullopt) {
        return std::make_shared<const VKDClientStoreStatus>(
            false, event, std::nullopt, std::nullopt, false, std::nullopt,
            error ? std::make_shared<const VKDClientStoreError>(
                        VKDClientStoreError::create("Scripted failure", *error))
                  : nullptr);
    }
    // Posts the store's notifications on `center`.
    static void postStatus(NotificationCenter& center, VKDClientStoreStatusPtr status) {
        postVKDNotification(
            std::make_shared<VKDClientStoreDidUpdateStatusNotification>(std::move(status)), center);
    }
    static void postProgress(NotificationCenter& center, VKDClientStoreProgress progress) {
        postVKDNotification(std::make_shared<VKDClientStoreDidUpdateProgressNotification>(progress),
                            center);
    }

    std::atomic<bool> ready = false;
    VKDClientStoreStatusPtr lastStatus = status(VKDClientStoreEvent::undefined);
    std::optional<VKDClientStoreNiceConfiguration> openedWith;
    bool openedOffline = false;
    OpenCompletion pendingOpen;
    std::shared_ptr<UIViewController> consentContext;
    std::function<void(bool)> pendingConsent;

  private:
    void record(std::string call) {
        std::lock_guard lock(mutex);
        calls_.push_back(std::move(call));
    }
    mutable std::mutex mutex;
    std::vector<std::string> calls_;
};

// A web application provider over no stored resources; its handler declines every request.
class EmptyResourcesProvider final : public VKDOfflineResourcesProvider {
  public:
    void getOfflineResources(
        CompletionHandler<void(Result<std::vector<VKDOfflineResource>>)> handler) override {
        handler(std::vector<VKDOfflineResource>{});
    }
    static std::shared_ptr<VKDClientStoreBasedWebAppProvider> provider() {
        return VKDClientStoreBasedWebAppProvider::make(std::make_shared<EmptyResourcesProvider>(),
                                                       nullptr, nullptr);
    }
};

class FakeNetworkMonitor final : public VKTNetworkMonitor {
  public:
    VKTNetworkStatusChangeEvent lastEvent() const override { return event.load(); }
    void add(const std::shared_ptr<VKTNetworkStatusChangeListener>& listener) override {
        listeners.push_back(listener);
    }
    void remove(const std::shared_ptr<VKTNetworkStatusChangeListener>& listener) override {
        std::erase_if(listeners, [&](const auto& weak) {
            auto held = weak.lock();
            return !held || held == listener;
        });
    }
    // Sets the state and tells the listeners, as the monitor's queue would.
    void report(VKTNetworkStatusChangeEvent newEvent) {
        event = newEvent;
        for (const auto& weak : std::vector(listeners))
            if (auto listener = weak.lock())
                listener->networkStatusChanged(newEvent);
    }

    std::atomic<VKTNetworkStatusChangeEvent> event = VKTNetworkStatusChangeEvent::online;
    std::vector<std::weak_ptr<VKTNetworkStatusChangeListener>> listeners;
};
