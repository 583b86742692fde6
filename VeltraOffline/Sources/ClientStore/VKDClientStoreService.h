#pragma once
// The one service behind the client store. It builds and wires the store's working objects
// (offline storage, synchronisation engine and driver, uploads, orphan-file clean-up, analytics
// reporter, background task), holds the store's configuration and busy flag, starts, restarts and
// stops runs, turns their statuses and progress into the last status, log lines and
// notifications, clears the synchronisation items, restores a run after a relaunch, announces
// added, removed and cleared actions, and tells the server when the user's session ends.
//
// The busy flag, the last status and the pending start completion change only on the service's
// serial queue, in the order the changes were asked for; the notifications of a run are posted
// there too. Reads come from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/Result.h"
#include "VeltraOffline/Sources/ClientStore/VKDBackgroundTaskExecutor.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreConfiguration.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageAction.h"
#include "VeltraOffline/Sources/Synchronization/VKDCommunicationHandler.h"
#include "VeltraOffline/Sources/Synchronization/VKDPreliminaryData.h"

class DispatchQueue;
class VKDClientStoreAnalytics;
class VKDDAOProvider;
class VKDDataSynchronization;
class VKDDataUploads;
class VKDDatabaseProviderPool;
class VKDOfflineStorage;
class VKDOrphanFilesExterminator;
class VKDPrivateDataStorage;
class VKDSynchronization;

// Delivers the offline web application's resources.
class VKDOfflineResourcesProvider {
  public:
    virtual ~VKDOfflineResourcesProvider() = default;
    virtual void getOfflineResources(
        CompletionHandler<void(Result<std::vector<VKDOfflineResource>>)> handler) = 0;
};

class VKDClientStoreService final : public VKDOfflineResourcesProvider,
                                    public std::enable_shared_from_this<VKDClientStoreService> {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraOffline.VKDClientStoreService";
    static constexpr const char* logoutPath = "offlinehttp/DataSync/qzLogoffService";
    static constexpr const char* restartSynchronizationNotification =
        VKDCommunicationHandler::restartSynchronizationNotification;

    using StartCompletion = std::function<void(VKDClientStoreStatusPtr status)>;
    using ErrorCompletion = std::function<void(ErrorPtr error)>;

    // What a service is made of; each part left empty is made as the shared service makes it.
    struct Parts {
        std::shared_ptr<VKDPrivateDataStorage> dataStorage;
        std::shared_ptr<VKDClientStoreAnalytics> analytics;
        // The pool of the store's own database provider and of the engine's.
        std::shared_ptr<VKDDatabaseProviderPool> pool;
        std::shared_ptr<VKDOfflineStorage> offlineStorage;
        std::shared_ptr<VKDDataSynchronization> dataSynchronization;
        std::shared_ptr<VKDSynchronization> synchronization;
        bool busy = false;
    };

    // Made on first use over the shared pool, private data storage and analytics.
    static const std::shared_ptr<VKDClientStoreService>& shared();
    static std::shared_ptr<VKDClientStoreService> make(Parts parts);

    // The configuration; every write, nil included, is followed by the orphan-file clean-up on the
    // service's queue.
    VKDClientStoreConfigurationPtr configuration() const;
    void setConfiguration(VKDClientStoreConfigurationPtr configuration);
    bool busy() const { return busy_.load(); }
    VKDClientStoreStatusPtr lastSyncStatus() const;

    // Starts a run, or publishes a failed status with code 6 (busy) or 7 (not configured). The
    // completion receives the next status of the run (also a refusal), on the service's queue.
    void start(StartCompletion completion = nullptr);
    // Stops the driver and publishes a stopped status; a pending start completion receives it.
    void stop();
    // The same before the process ends, returning once done: the run ends as stopped, before
    // the process's connections go and would fail it. Any thread but the service's queue.
    void stopForTermination();
    // Stops, publishes the stopped status and starts again.
    void restart();
    // Tells the server the session ends (the web view's cookies as headers) and has the driver
    // configured anew at the next start.
    void logout();
    // Removes the synchronisation items: refused (code 6) during a run and while actions wait.
    void clearItems(ErrorCompletion completion);
    // Clears the action queue: refused (code 6) during a run.
    void clearActions(ErrorCompletion completion);
    // Resumes the work of a background session restored after a relaunch. Throws the engine's
    // error.
    void restore(const std::optional<VKDRestoreData>& data);

    // The completions of the storage's action operations: each posts its notifications and
    // passes the outcome on.
    void notifyActionAdded(const Result<std::int64_t>& result,
                           std::function<void(std::optional<std::uint64_t>, ErrorPtr)> completion);
    void notifyActionsAdded(std::size_t count, ErrorPtr error, ErrorCompletion completion);
    void notifyActionsAdded(const std::vector<VKDOfflineStorageActionPtr>& actions,
                            const Result<std::vector<VKDOfflineStorageResult>>& results,
                            std::function<void(Result<std::vector<std::int64_t>>)> completion);
    void notifyActionRemoved(ErrorPtr error, ErrorCompletion completion);

    void getOfflineResources(
        CompletionHandler<void(Result<std::vector<VKDOfflineResource>>)> handler) override;

    const std::shared_ptr<VKDOfflineStorage>& offlineStorage() const { return offlineStorage_; }
    const std::shared_ptr<VKDSynchronization>& synchronization() const { return synchronization_; }
    const std::shared_ptr<VKDDataSynchronization>& dataSynchronization() const {
        return dataSynchronization_;
    }
    const std::shared_ptr<VKDPrivateDataStorage>& dataStorage() const { return dataStorage_; }
    const std::shared_ptr<VKDDAOProvider>& daoProvider() const { return daoProvider_; }
    const std::shared_ptr<VKDDataUploads>& dataUploads() const { return dataUploads_; }
    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

    struct Token {};
    VKDClientStoreService(Token, Parts parts);
    ~VKDClientStoreService() override;

  private:
    void install();
    void startOnQueue(StartCompletion completion);
    void refuse(VKDClientStoreError error, const StartCompletion& completion);
    void handleStatus(const VKDClientStoreStatusPtr& status);
    void handleProgress(const VKDClientStoreProgress& progress) const;
    void handleStarted();
    void handleStopped(const VKDClientStoreStatusPtr& status);
    void handleSucceeded(const VKDClientStoreStatusPtr& status);
    void handleFailed(const VKDClientStoreStatusPtr& status);
    void publish(const VKDClientStoreStatusPtr& status);
    void continueRun();
    void stopOnQueue();
    void setBusy(bool busy);

    // Set by make() before the service is shared, read-only after: not guarded
    // (backgroundTask_ locks its own state).
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<VKDDatabaseProviderPool> pool_;
    std::shared_ptr<VKDClientStoreAnalytics> analytics_;
    VKDBackgroundTaskExecutor backgroundTask_;
    std::shared_ptr<VKDPrivateDataStorage> dataStorage_;
    std::shared_ptr<VKDDAOProvider> daoProvider_;
    std::shared_ptr<VKDDataSynchronization> dataSynchronization_;
    std::shared_ptr<VKDDataUploads> dataUploads_;
    std::shared_ptr<VKDOfflineStorage> offlineStorage_;
    std::shared_ptr<VKDOrphanFilesExterminator> exterminator_;
    std::shared_ptr<VKDSynchronization> synchronization_;

    std::atomic<bool> busy_;
    mutable veltra::Mutex mutex_;
    VKDClientStoreStatusPtr lastSyncStatus_ GUARDED_BY(mutex_);
    VKDClientStoreConfigurationPtr configuration_ GUARDED_BY(mutex_);
    // On queue_ only.
    StartCompletion currentCompletionHandler_;

    // Set by make() before the service is shared: not guarded.
    ObservationToken logoutObservation_;
    ObservationToken restartObservation_;
};
