#pragma once
// The synchronisation engine: one run between the client store and the server's synchronisation
// service. A run is scheduled (at once on start, later when the server asks), sends a forwarding
// request (the store's content and the queued actions) or continues an interrupted response,
// reads the streamed response on a thread of its own while its parts are applied, and commits or
// rejects the staged data. Statuses and progress go to the handlers the client store installs.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreConfiguration.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"
#include "VeltraOffline/Sources/Synchronization/VKDCommunicationHandler.h"
#include "VeltraOffline/Sources/Synchronization/VKDPreliminaryData.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationReporter.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationRequest.h"

class DispatchQueue;
class DispatchWorkItem;
class InputStream;
class VKDActionQueue;
class VKDDAOProvider;
class VKDFileForwarding;
class VKDPrivateDataStorage;
class VKDSynchronizationStorageManager;
class VKTAnyHTTPSessionTask;
class VKTHTTPSession;
struct VKDProcessContext;

using VKDClientStoreStatusHandler = std::function<void(VKDClientStoreStatusPtr status)>;
using VKDClientStoreProgressHandler =
    std::function<void(std::optional<VKDClientStoreProgress> progress)>;

enum class VKDSynchronizationState { idle = 0, scheduled = 1, forwarding = 2, replicating = 3 };

class VKDDataSynchronization : public std::enable_shared_from_this<VKDDataSynchronization> {
  public:
    VKDDataSynchronization(std::shared_ptr<VKDDAOProvider> daoProvider,
                           std::shared_ptr<VKDPrivateDataStorage> privateDataStorage);
    virtual ~VKDDataSynchronization();

    VKDClientStoreConfigurationPtr configuration() const;
    void setConfiguration(VKDClientStoreConfigurationPtr configuration);
    // Nothing or 0: no chunking.
    std::optional<std::uint64_t> maxNumberOfActionsPerRequest() const;
    void setMaxNumberOfActionsPerRequest(std::optional<std::uint64_t> value);
    // The session that carries foreground requests (the SDK's shared one unless set).
    void setHTTPSession(std::shared_ptr<VKTHTTPSession> session);
    const std::shared_ptr<VKDCommunicationHandler>& communicationHandler() const {
        return communicationHandler_;
    }
    void setFileForwarding(std::weak_ptr<const VKDFileForwarding> fileForwarding);
    std::shared_ptr<const VKDFileForwarding> fileForwarding() const;

    void setClientStoreStatusHandler(VKDClientStoreStatusHandler handler);
    void setClientStoreProgressHandler(VKDClientStoreProgressHandler handler);

    const std::shared_ptr<VKDActionQueue>& actionQueue() const { return actionQueue_; }
    const std::shared_ptr<VKDDAOProvider>& daoProvider() const { return daoProvider_; }
    const std::shared_ptr<VKDSynchronizationStorageManager>& storageManager() const {
        return storageManager_;
    }
    VKDSynchronizationState state() const;
    // Returns once the work its queues hold now has run: the processing of a response under way,
    // then what that handed on. Never on one of those queues.
    void drainQueues() const;

    // Starts a run unless one is going on; returns at once.
    virtual void start();
    // Ends the run at once: a scheduled request is cancelled, the request's task and with it the
    // response stream are cancelled, and no status follows. Never waits for the reading thread.
    virtual void stop();
    // Resumes a run whose background request survived a relaunch. Throws.
    virtual void restore(const std::optional<VKDRestoreData>& data);

  private:
    class ProcessorDelegate;

    using Generation = std::uint64_t;
    // One run: each start (and restore) makes its own, which its steps carry from queue to
    // queue. What a run changed is its own: a step of a run that a stop made stale writes only
    // into the stale run's reporter.
    struct Run {
        Generation generation = 0;
        VKDSynchronizationReporter reporter;
    };
    using RunPtr = std::shared_ptr<Run>;

    // A new current run in `state` (the one before it is stale from now on); nothing, with
    // `onlyWhenIdle`, while another runs.
    RunPtr beginRun(VKDSynchronizationState state, bool onlyWhenIdle);
    bool isCurrent(const RunPtr& run) const;
    void setState(VKDSynchronizationState state);
    void scheduleAfter(std::uint64_t seconds, const RunPtr& run);
    void performScheduledSynchronization(const RunPtr& run);
    void newSynchronization(VKDSynchronizationInfo info, VKDCustomTablesMetadata metadata,
                            const RunPtr& run);
    void sendRequest(VKDSynchronizationRequestData data, const RunPtr& run);
    // What an answer of the request for `info` goes through: its status judged, then its body
    // processed. `carriesActions`: the request forwards queued actions; `continuation`: it
    // continues a run the store had begun.
    VKDSynchronizationResponseHandler responseHandler(VKDSynchronizationInfo info, bool actionsOnly,
                                                      bool carriesActions, bool continuation,
                                                      const RunPtr& run);
    // A server that does not continue the run (it never heard of it, or forgot it) refused the
    // continuation: what the run staged goes, and the run starts afresh at once, once a start.
    void startAfresh(const ErrorPtr& refusal, const RunPtr& run);
    void processResponse(std::shared_ptr<InputStream> stream, VKDSynchronizationInfo info,
                         bool actionsOnly, const RunPtr& run);
    // Makes the staged data of a consumed response live and ends the run.
    void commitResponse(const VKDFileForwarding& forwarding, bool isFullSync, const RunPtr& run);
    // Applying ended before the response did: its stream is cut.
    void abortResponse(const RunPtr& run);
    void finishSynchronization(const RunPtr& run);
    // What a failure does with what earlier responses staged: dropped (unless the network
    // failed, which the next run continues), or kept for a run that can drop it.
    enum class Staged { drop, keep };
    void fail(const ErrorPtr& error, const RunPtr& run, Staged staged = Staged::drop);
    void reportProgress(VKDClientStoreProgressPhase phase, double value);
    void reportStatus(VKDClientStoreEvent event, const ErrorPtr& error, const Run& run);
    void succeedChunkSending(const VKDProcessContext& context);
    void itemProcessed(const VKDProcessContext& context);
    std::int64_t numberOfChunks() const;
    void setNumberOfChunks(std::int64_t count);

    const std::shared_ptr<VKDDAOProvider> daoProvider_;
    const std::shared_ptr<VKDPrivateDataStorage> privateDataStorage_;
    const std::shared_ptr<VKDActionQueue> actionQueue_;
    const std::shared_ptr<VKDSynchronizationStorageManager> storageManager_;
    const std::shared_ptr<VKDCommunicationHandler> communicationHandler_;
    // Runs start, the scheduled requests and the ends of runs.
    const std::shared_ptr<DispatchQueue> queue_;
    // Reads and applies responses: its reads block.
    const std::shared_ptr<DispatchQueue> processingQueue_;

    mutable veltra::Mutex mutex_;
    VKDClientStoreConfigurationPtr configuration_ GUARDED_BY(mutex_);
    std::optional<std::uint64_t> maxNumberOfActionsPerRequest_ GUARDED_BY(mutex_);
    std::weak_ptr<const VKDFileForwarding> fileForwarding_ GUARDED_BY(mutex_);
    VKDClientStoreStatusHandler statusHandler_ GUARDED_BY(mutex_);
    VKDClientStoreProgressHandler progressHandler_ GUARDED_BY(mutex_);
    VKDSynchronizationState state_ GUARDED_BY(mutex_) = VKDSynchronizationState::idle;
    // Each start and stop begins a new generation: work of an older one (a scheduled request, a
    // response, a failure) finds itself stale and does nothing.
    Generation generation_ GUARDED_BY(mutex_) = 0;
    std::shared_ptr<DispatchWorkItem> scheduledWork_ GUARDED_BY(mutex_);
    std::shared_ptr<VKTAnyHTTPSessionTask> task_ GUARDED_BY(mutex_);
    double lastProgressValue_ GUARDED_BY(mutex_) = 0;
    // The current run has started afresh once after its continuation was refused.
    bool startedAfresh_ GUARDED_BY(mutex_) = false;
};
