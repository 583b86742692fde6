#pragma once
// The one object through which the client drives the offline client store during a user session:
// the login screen opens the store and starts its first synchronisation through it (showing its
// progress); the root view controller stops and closes it when the session ends. Around the store
// it switches what only works while the store is open: the store's document store, the offline
// web application in the page proxy, the search back end, analytics and the user's consent to the
// first download. Every decision reads the configuration in force at the moment of the call.

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncFlags.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"

class DispatchQueue;
class NotificationCenter;
class UIViewController;
class VKDClientStoreBasedWebAppProvider;
class VKTDocumentStore;
class VKTWebViewProxy;

class OfflineSyncSession final : public LoginOfflineSyncSession,
                                 public std::enable_shared_from_this<OfflineSyncSession> {
  public:
    // The parts of the client around the store that other subsystems provide. Each has a default
    // that the shared session uses; tests replace them.
    struct Services {
        std::function<OfflineSyncFlags()> flags;
        std::function<std::shared_ptr<VKDClientStore>()> clientStore;
        std::function<std::shared_ptr<VKDClientStoreBasedWebAppProvider>()> webAppProvider;
        std::function<std::shared_ptr<VKTWebViewProxy>()> webViewProxy;
        std::shared_ptr<NotificationCenter> notificationCenter;
        // The controller to ask the consent from: the key window's topmost controller.
        std::function<std::shared_ptr<UIViewController>()> presentationContext;
        // Makes a document store over the client store's files working on `queue` and adds it
        // to the document coordinator; answers it for the later removal. By default the client
        // store's document store, with the SDK's coordinator.
        std::function<std::shared_ptr<VKTDocumentStore>(std::shared_ptr<DispatchQueue> queue)>
            addDocumentStore;
        std::function<void(const std::shared_ptr<VKTDocumentStore>& documentStore)>
            removeDocumentStore;
        // Registers a search index with the search coordinator: over the client store when
        // `storeInUse`, else the one downloaded from the server.
        std::function<void(bool storeInUse)> addSearchIndex;
        // Refreshes the first registered downloaded search index, if there is one.
        std::function<void()> refreshLocalSearchIndex;
        // Prepares analytics with its default sender, then calls the completion.
        std::function<void(std::function<void()> completion)> setupAnalytics;
        // Registers the SDK's web-view component under "webView" again.
        std::function<void()> registerWebViewComponent;
    };

    static constexpr const char* queueLabel = "com.veltra.OfflineSyncSession";
    static constexpr const char* documentStoreQueueLabel = "com.veltra.VKDClientStoreDocumentStore";

    // Made on first use with the default services.
    static const std::shared_ptr<OfflineSyncSession>& shared();
    // Unset services take their defaults.
    static std::shared_ptr<OfflineSyncSession> make(Services services);

    struct Token {};
    OfflineSyncSession(Token, Services services);
    ~OfflineSyncSession() override;

    // Main thread. Completes on the main thread, or at once when the store is not in use.
    void open(Completion completion) override;
    // Main thread. `progress` gets fractions from 0 to 1. A refused consent completes on the
    // thread of the store's answer; everything else on the main thread.
    void start(std::function<void(double)> progress, Completion completion) override;
    // Any thread; completes on the session's queue.
    void stop(UniqueFunction<void()> completion) override;
    // Any thread; completes on the main thread, after a stop requested before it.
    void close(UniqueFunction<void()> completion) override;

    bool isOfflineModeEnabled() const;

    void clientStoreDidUpdateStatus(const VKDClientStoreStatus& status);
    void clientStoreDidUpdateProgress(const VKDClientStoreProgress& progress);

    // For tests: the document store made by the last open in offline mode.
    const std::shared_ptr<VKTDocumentStore>& documentStore() const { return documentStore_; }
    const std::shared_ptr<DispatchQueue>& offlineQueue() const { return offlineQueue_; }

  private:
    void askForConsentAndStart(std::shared_ptr<Completion> holder);
    void startClientStoreOrRefreshSearchIndex(Completion completion);
    // Analytics are set up (the configuration fetched) before every run of the store, so that a
    // failed run's logbook can be sent on any launch, not only after the first consent.
    void setUpAnalyticsAndStartStore();
    void observeClientStore();
    void finishStart(ErrorPtr error);

    Services services_;
    std::shared_ptr<VKTDocumentStore> documentStore_;
    std::shared_ptr<DispatchQueue> offlineQueue_;
    std::function<void(double)> startProgressHandler_;
    // Shared so that the store's answer on another thread can still reach it.
    std::shared_ptr<Completion> startCompletionHandler_;
    ObservationToken statusObservation_;
    ObservationToken progressObservation_;
};
