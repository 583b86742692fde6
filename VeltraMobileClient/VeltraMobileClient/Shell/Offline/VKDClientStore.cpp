#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/VKDClientStore.h"

#include <mutex>
#include <utility>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"

#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"

namespace {

// Stands in until the real store is installed: nothing can be opened or synchronised.
class UnconfiguredClientStore final : public VKDClientStore {
  public:
    // Answers before returning, on the caller's own thread, whatever configuration is passed.
    void open(std::optional<VKDClientStoreNiceConfiguration>, bool,
              OpenCompletion completion) override {
        if (completion)
            completion(VKDClientStoreErrorCode::notConfigured);
    }
    void start() override {}
    void stop() override {}
    void close() override {}
    bool isReady() const override { return false; }
    // A default status: event `undefined` and no last error.
    VKDClientStoreStatus lastSyncStatus() const override { return {}; }
    // Refuses at once without presenting anything, so a caller waiting for the answer is not left
    // hanging.
    void askForUserConsent(std::shared_ptr<UIViewController>,
                           std::function<void(bool)> completion) override {
        if (completion)
            completion(false);
    }
};

class DecliningResourceHandler final : public VKTWebResourceHandler {
  public:
    bool canLoad(const std::shared_ptr<VKTWebView>&,
                 const std::shared_ptr<VKTWebResourceTask>&) override {
        return false;
    }
    void start(const std::shared_ptr<VKTWebView>&,
               const std::shared_ptr<VKTWebResourceTask>&) override {}
    void stop(const std::shared_ptr<VKTWebView>&,
              const std::shared_ptr<VKTWebResourceTask>&) override {}
};

class EmptyWebAppProvider final : public VKDClientStoreBasedWebAppProvider {
  public:
    std::optional<URL> entryPointURL() const override { return std::nullopt; }
    std::shared_ptr<VKTWebResourceHandler> webResourceHandler() const override { return handler_; }

  private:
    // Made once with the provider, so repeated calls to webResourceHandler() return the same
    // handler.
    std::shared_ptr<VKTWebResourceHandler> handler_ = std::make_shared<DecliningResourceHandler>();
};

// One installed instance per interface, read from any thread.
template <class T, class Fallback>
struct Installed {
    std::mutex mutex;
    std::shared_ptr<T> instance;

    // Makes the fallback on first use and keeps it, so later callers share it until set() replaces
    // it. The check and the creation share one lock, so two threads cannot each make their own
    // fallback.
    std::shared_ptr<T> get() {
        std::lock_guard lock(mutex);
        if (!instance)
            instance = std::make_shared<Fallback>();
        return instance;
    }
    // Setting null is allowed: the next get() then finds no instance and makes a new fallback.
    void set(std::shared_ptr<T> value) {
        // Declared outside the inner block so that it outlives the lock; declared inside, after
        // the lock, it would be destroyed while the mutex is still held.
        std::shared_ptr<T> previous;
        {
            std::lock_guard lock(mutex);
            previous = std::exchange(instance, std::move(value));
        }
        // The previous instance is released outside the lock: its destructor may call back.
    }
};

Installed<VKDClientStore, UnconfiguredClientStore>& installedStore() {
    static NoDestructor<Installed<VKDClientStore, UnconfiguredClientStore>> installed;
    return *installed;
}

Installed<VKDClientStoreBasedWebAppProvider, EmptyWebAppProvider>& installedProvider() {
    static NoDestructor<Installed<VKDClientStoreBasedWebAppProvider, EmptyWebAppProvider>>
        installed;
    return *installed;
}

// Null both when the key is absent and when the value under it has another type, since the pointer
// form of `any_cast` does not throw. The result points into the notification's user info, so it
// must not be used after the notification is gone.
template <class T>
const T* valueIn(const Notification& notification, const char* key) {
    const auto found = notification.userInfo.find(key);
    return found == notification.userInfo.end() ? nullptr : std::any_cast<T>(&found->second);
}

}  // namespace

const VKDClientStoreStatus* VKDClientStoreDidUpdateStatusNotification::status(
    const Notification& notification) {
    return valueIn<VKDClientStoreStatus>(notification, statusKey);
}

const VKDClientStoreProgress* VKDClientStoreDidUpdateProgressNotification::progress(
    const Notification& notification) {
    return valueIn<VKDClientStoreProgress>(notification, progressKey);
}

std::string_view description(VKDClientStoreEvent event) {
    // Without a default case the compiler can warn about a new enumerator; the return after the
    // switch also covers values outside the enumeration.
    switch (event) {
        case VKDClientStoreEvent::started:
            return "started";
        case VKDClientStoreEvent::stopped:
            return "stopped";
        case VKDClientStoreEvent::succeeded:
            return "succeeded";
        case VKDClientStoreEvent::failed:
            return "failed";
        case VKDClientStoreEvent::undefined:
            break;
    }
    return "undefined";
}

std::string_view description(VKDClientStoreProgressPhase phase) {
    switch (phase) {
        case VKDClientStoreProgressPhase::requestOutgoing:
            return "requestOutgoing";
        case VKDClientStoreProgressPhase::responseIncoming:
            return "responseIncoming";
        case VKDClientStoreProgressPhase::processing:
            break;
    }
    return "processing";
}

std::shared_ptr<VKDClientStore> VKDClientStore::shared() {
    return installedStore().get();
}

void VKDClientStore::setShared(std::shared_ptr<VKDClientStore> store) {
    installedStore().set(std::move(store));
}

std::shared_ptr<VKDClientStoreBasedWebAppProvider> VKDClientStoreBasedWebAppProvider::shared() {
    return installedProvider().get();
}

void VKDClientStoreBasedWebAppProvider::setShared(
    std::shared_ptr<VKDClientStoreBasedWebAppProvider> provider) {
    installedProvider().set(std::move(provider));
}
