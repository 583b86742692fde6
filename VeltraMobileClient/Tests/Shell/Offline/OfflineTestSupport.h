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
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/VKDClientStore.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTNetworkMonitor.h"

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
    VKDClientStoreStatus lastSyncStatus() const override { return lastStatus; }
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

    // Posts the store's notifications on `center`.
    static void postStatus(NotificationCenter& center, VKDClientStoreStatus status) {
        center.post(VKDClientStoreDidUpdateStatusNotification::name, nullptr,
                    {{VKDClientStoreDidUpdateStatusNotification::statusKey, status}});
    }
    static void postProgress(NotificationCenter& center, VKDClientStoreProgress progress) {
        center.post(VKDClientStoreDidUpdateProgressNotification::name, nullptr,
                    {{VKDClientStoreDidUpdateProgressNotification::progressKey, progress}});
    }

    std::atomic<bool> ready = false;
    VKDClientStoreStatus lastStatus;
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
