#include "VeltraOffline/Sources/Synchronization/VKDDataSynchronization.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/DiagnosticDataStore.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraOffline/Sources/ClientStore/VKDInitialization.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"
#include "VeltraOffline/Sources/Database/VKDSpaceReserve.h"
#include "VeltraOffline/Sources/Synchronization/VKDBufferedResponseReader.h"
#include "VeltraOffline/Sources/Synchronization/VKDResponseProcessor.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStatus.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStorageManager.h"
#include "VeltraOffline/Sources/Uploads/VKDActionQueue.h"

namespace {

constexpr const char* engineTag = "VKDDataSynchronization";

ErrorPtr clientStoreError(const std::string& message, VKDClientStoreErrorCode code) {
    return std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create(message, code));
}

bool hasChannelId() {
    const auto channel = VKTVeltra::shared()->channelId();
    return channel && !channel->empty();
}

// A request that found no connection to the server never reached it, so its actions were not
// received either. Any other failure may come after the server took the request.
bool synchronizationRequestNeverLeft(const ErrorPtr& error) {
    ErrorPtr cause = error;
    if (const auto* http = dynamic_cast<const VKTHTTPError*>(error.get()))
        cause = http->underlying();
    if (!cause || cause->domain() != NSURLErrorDomain)
        return false;
    switch (cause->code()) {
        case URLError::notConnectedToInternet:
        case URLError::cannotConnectToHost:
        case URLError::cannotFindHost:
        case URLError::dnsLookupFailed:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Forwards the response processing's calls to the engine while it lives and the run is current.
class VKDDataSynchronization::ProcessorDelegate final : public VKDResponseProcessorDelegate {
  public:
    ProcessorDelegate(std::weak_ptr<VKDDataSynchronization> engine, RunPtr run)
        : engine_(std::move(engine)), run_(std::move(run)) {}

    void replicationStarted() override {
        if (auto engine = current())
            engine->setState(VKDSynchronizationState::replicating);
    }
    void responseIncoming() override {
        if (auto engine = current())
            engine->reportProgress(VKDClientStoreProgressPhase::responseIncoming, 75);
    }
    void succeedChunkSending(VKDProcessContext& context) override {
        if (auto engine = current())
            engine->succeedChunkSending(context);
    }
    void scheduleAfter(std::uint64_t seconds) override {
        if (auto engine = current())
            engine->scheduleAfter(seconds, run_);
    }
    void itemProcessed(const VKDProcessContext& context) override {
        if (auto engine = current())
            engine->itemProcessed(context);
    }

  private:
    std::shared_ptr<VKDDataSynchronization> current() const {
        auto engine = engine_.lock();
        return engine && engine->isCurrent(run_) ? engine : nullptr;
    }

    std::weak_ptr<VKDDataSynchronization> engine_;
    RunPtr run_;
};

VKDDataSynchronization::VKDDataSynchronization(
    std::shared_ptr<VKDDAOProvider> daoProvider,
    std::shared_ptr<VKDPrivateDataStorage> privateDataStorage)
    : daoProvider_(std::move(daoProvider)),
      privateDataStorage_(std::move(privateDataStorage)),
      actionQueue_(std::make_shared<VKDActionQueue>(daoProvider_)),
      storageManager_(std::make_shared<VKDSynchronizationStorageManager>(daoProvider_)),
      communicationHandler_(VKDCommunicationHandler::make(daoProvider_)),
      queue_(DispatchQueue::make("com.veltra.VKDDataSynchronization")),
      processingQueue_(
          DispatchQueue::make("com.veltra.VeltraOffline.VKDProcessResponseOperation")) {}

VKDDataSynchronization::~VKDDataSynchronization() {
    {
        veltra::MutexLock lock(mutex_);
        if (scheduledWork_)
            scheduledWork_->cancel();
        if (task_)
            task_->cancelIfUnfinished();
    }
    // The background session holds the handler as its delegate until it is invalidated.
    communicationHandler_->invalidateSession(false);
}

VKDClientStoreConfigurationPtr VKDDataSynchronization::configuration() const {
    veltra::MutexLock lock(mutex_);
    return configuration_;
}

void VKDDataSynchronization::setConfiguration(VKDClientStoreConfigurationPtr configuration) {
    veltra::MutexLock lock(mutex_);
    configuration_ = std::move(configuration);
}

std::optional<std::uint64_t> VKDDataSynchronization::maxNumberOfActionsPerRequest() const {
    veltra::MutexLock lock(mutex_);
    return maxNumberOfActionsPerRequest_;
}

void VKDDataSynchronization::setMaxNumberOfActionsPerRequest(std::optional<std::uint64_t> value) {
    veltra::MutexLock lock(mutex_);
    maxNumberOfActionsPerRequest_ = value;
}

void VKDDataSynchronization::setHTTPSession(std::shared_ptr<VKTHTTPSession> session) {
    communicationHandler_->setForegroundSession(std::move(session));
}

void VKDDataSynchronization::setFileForwarding(
    std::weak_ptr<const VKDFileForwarding> fileForwarding) {
    veltra::MutexLock lock(mutex_);
    fileForwarding_ = std::move(fileForwarding);
}

std::shared_ptr<const VKDFileForwarding> VKDDataSynchronization::fileForwarding() const {
    veltra::MutexLock lock(mutex_);
    return fileForwarding_.lock();
}

void VKDDataSynchronization::setClientStoreStatusHandler(VKDClientStoreStatusHandler handler) {
    veltra::MutexLock lock(mutex_);
    statusHandler_ = std::move(handler);
}

void VKDDataSynchronization::setClientStoreProgressHandler(VKDClientStoreProgressHandler handler) {
    veltra::MutexLock lock(mutex_);
    progressHandler_ = std::move(handler);
}

VKDSynchronizationState VKDDataSynchronization::state() const {
    veltra::MutexLock lock(mutex_);
    return state_;
}

void VKDDataSynchronization::drainQueues() const {
    processingQueue_->sync([] {});
    queue_->sync([] {});
}

void VKDDataSynchronization::setState(VKDSynchronizationState state) {
    veltra::MutexLock lock(mutex_);
    state_ = state;
}

bool VKDDataSynchronization::isCurrent(const RunPtr& run) const {
    veltra::MutexLock lock(mutex_);
    return run->generation == generation_;
}

auto VKDDataSynchronization::beginRun(VKDSynchronizationState state, bool onlyWhenIdle) -> RunPtr {
    auto run = std::make_shared<Run>();
    run->reporter.resetWithReportChanges(privateDataStorage_->reportedTypes());
    veltra::MutexLock lock(mutex_);
    if (onlyWhenIdle && state_ != VKDSynchronizationState::idle)
        return nullptr;
    state_ = state;
    lastProgressValue_ = 0;
    startedAfresh_ = false;
    run->generation = ++generation_;
    return run;
}

std::int64_t VKDDataSynchronization::numberOfChunks() const {
    return privateDataStorage_->numberOfChunks().value_or(0);
}

void VKDDataSynchronization::setNumberOfChunks(std::int64_t count) {
    privateDataStorage_->setValue(PropertyList(count), VKDPrivateDataStorage::numberOfChunksKey);
}

void VKDDataSynchronization::start() {
    queue_->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        const auto run = self->beginRun(VKDSynchronizationState::forwarding, true);
        if (!run) {
            VKTLogError(engineTag, "Synchronization fails on start. Already started!");
            return;
        }
        if (!self->configuration() || !self->fileForwarding())
            return self->fail(clientStoreError("Synchronization not configured",
                                               VKDClientStoreErrorCode::notConfigured),
                              run);
        // Room for the clean-up of a run that fills the disk. Without it nothing is staged: a
        // run that then filled the disk could neither drop what it staged nor log why.
        const VKDSpaceReserve reserve(VKDDatabaseProvider::storeDirectory());
        // The log meets a full disk first as often as the store: it may take the room back too.
        DiagnosticDataStore::setRoomForFullDisk(&VKDSpaceReserve::releaseTheStoresForTheLog);
        if (!reserve.keep())
            return self->fail(
                clientStoreError("Not enough free space on the disk to synchronize: " +
                                     std::to_string(reserve.freeBytes()) +
                                     " bytes free, at least " +
                                     std::to_string(VKDSpaceReserve::neededBytes) + " needed.",
                                 VKDClientStoreErrorCode::clientDatabaseFailure),
                run, Staged::keep);
        try {
            self->scheduleAfter(0, run);
        } catch (const Error& error) {
            self->fail(clientStoreError("Error while scheduling synchronization: " +
                                            error.localizedDescription(),
                                        VKDClientStoreErrorCode::internalError),
                       run);
        }
    });
}

void VKDDataSynchronization::stop() {
    std::shared_ptr<DispatchWorkItem> scheduled;
    std::shared_ptr<VKTAnyHTTPSessionTask> task;
    {
        veltra::MutexLock lock(mutex_);
        state_ = VKDSynchronizationState::idle;
        ++generation_;
        scheduled = std::move(scheduledWork_);
        task = std::move(task_);
    }
    if (scheduled)
        scheduled->cancel();
    // Cancelling the task fails its body stream: a read blocked on it returns at once.
    if (task)
        task->cancelIfUnfinished();
}

void VKDDataSynchronization::restore(const std::optional<VKDRestoreData>&) {
    const auto run = beginRun(VKDSynchronizationState::forwarding, false);
    try {
        // The answer of the upload that the system hands over is processed as usual; that
        // request did leave.
        communicationHandler_->restore(
            responseHandler(storageManager_->synchronizationInfo(), false, false, false, run));
    } catch (...) {
        setState(VKDSynchronizationState::idle);
        throw;
    }
}

void VKDDataSynchronization::scheduleAfter(std::uint64_t seconds, const RunPtr& run) {
    // A later stop or start cancels the work; should it fire all the same, its generation is
    // stale. It is made and stored under the lock and queued after it, so that a stop in between
    // cancels it before it is queued.
    auto work = std::make_shared<DispatchWorkItem>([weak = weak_from_this(), run] {
        if (auto self = weak.lock())
            self->performScheduledSynchronization(run);
    });
    std::shared_ptr<DispatchWorkItem> replaced;
    {
        veltra::MutexLock lock(mutex_);
        if (run->generation != generation_ || state_ == VKDSynchronizationState::idle) {
            VKTLogDebug(engineTag,
                        "Synchronization in idle state. Will not schedule synchronization.");
            return;
        }
        if (state_ == VKDSynchronizationState::scheduled)
            throw VKDClientStoreError::create("Invalid status - already set for 'schedule'.",
                                              VKDClientStoreErrorCode::internalError);
        if (seconds > VKDResponseProcessor::maximumScheduleDelay)
            throw VKDClientStoreError::create(
                "Invalid schedule delay: " + std::to_string(seconds) + " seconds.",
                VKDClientStoreErrorCode::internalError);
        state_ = VKDSynchronizationState::scheduled;
        replaced = std::exchange(scheduledWork_, work);
    }
    VKTLogDebug(engineTag, [&] {
        return "Will schedule synchronization request after " + std::to_string(seconds) +
               " seconds.";
    });
    if (replaced)
        replaced->cancel();
    queue_->asyncAfter(Clock::deadlineAfter(std::chrono::seconds(seconds)), std::move(work));
}

void VKDDataSynchronization::performScheduledSynchronization(const RunPtr& run) {
    bool scheduled = false;
    {
        veltra::MutexLock lock(mutex_);
        if (run->generation != generation_)
            return;
        scheduledWork_.reset();
        scheduled = state_ == VKDSynchronizationState::scheduled;
    }
    if (!scheduled)
        return fail(clientStoreError("Invalid status - expected 'schedule'.",
                                     VKDClientStoreErrorCode::internalError),
                    run);
    VKTLogDebug(engineTag, "Scheduling synchronization request.");
    try {
        storageManager_->removeCrashLeftovers();
    } catch (const std::exception& error) {
        // They stay for a later run; this one goes on.
        VKTLogWarning(engineTag, [&] {
            return std::string("Removing what an ended process left failed. ") + error.what();
        });
    }
    try {
        auto info = storageManager_->synchronizationInfo();
        const bool hasRun = info.synchronizationId && !info.synchronizationId->empty();
        bool continues = false;
        if (hasRun) {
            auto forwarding = fileForwarding();
            try {
                continues = forwarding && daoProvider_->actionQueue(true)->getUnlockedActionsCount(
                                              forwarding->forwardingState().boolValue, false) == 0;
            } catch (const std::exception&) {
                continues = false;
            }
        }
        auto metadata = daoProvider_->customTables(true)->metadata();
        if (continues) {
            VKTLogDebug(engineTag, "Continue synchronization.");
            setState(VKDSynchronizationState::replicating);
            // Every item of the response is staged and only its finish did not happen (the
            // process ended in it): the server has nothing left to send, and an empty answer
            // would fail the run and reject all of it.
            if (info.expectedItemNumber != 0 &&
                info.completedItemNumber == info.expectedItemNumber && !info.currentCUDKey &&
                !info.currentHandle) {
                VKTLogDebug(engineTag, "All items of the response were received; finishing it.");
                if (auto forwarding = fileForwarding())
                    return commitResponse(*forwarding, info.isFullSync, run);
            }
            // A run that never committed its first part, over a store that holds no full
            // synchronisation, can only become one: its response is read as such.
            if (!info.isFullSync &&
                !daoProvider_->synchronizationInfo()->holdsCommittedFullSynchronization())
                info.isFullSync = true;
            VKDSynchronizationRequestData data;
            data.requestType = VKDSynchronizationRequestType::continuation;
            data.synchronizationInfo = std::move(info);
            data.customTablesMetadata = std::move(metadata);
            return sendRequest(std::move(data), run);
        }
        if (hasRun)
            storageManager_->rejectSoftTransactions();
        info = storageManager_->reinitializeSynchronizationInfo();
        newSynchronization(std::move(info), std::move(metadata), run);
    } catch (...) {
        // Whatever failed (the database, the store's files, the folder that holds them) fails
        // the run: thrown on, it would end the process. Converted as thrown, with its code as
        // the client store's errors give it: the store's own database and files 4, an error of
        // another kind 3.
        const auto cause = VKDClientStoreError::create(std::current_exception());
        VKTLogError(engineTag, [&] {
            return "Scheduling synchronization request failed: " + cause->localizedDescription();
        });
        fail(clientStoreError(
                 "Error while scheduling synchronization: " + cause->localizedDescription(),
                 cause->errorCode()),
             run);
    }
}

void VKDDataSynchronization::newSynchronization(VKDSynchronizationInfo info,
                                                VKDCustomTablesMetadata metadata,
                                                const RunPtr& run) {
    VKTLogDebug(engineTag, "New synchronization.");
    setState(VKDSynchronizationState::forwarding);
    auto forwarding = fileForwarding();
    if (!forwarding)
        return fail(clientStoreError("File forwarding not configured",
                                     VKDClientStoreErrorCode::notConfigured),
                    run);
    VKDSynchronizationRequestData data;
    data.requestType = VKDSynchronizationRequestType::forwarding;
    data.synchronizationInfo = std::move(info);
    data.customTablesMetadata = std::move(metadata);
    try {
        const bool fileForwarding = forwarding->forwardingState().boolValue;
        const auto limit = maxNumberOfActionsPerRequest();
        VKDForwardData forwardData(daoProvider_);
        if (!forwardData.lockActions(fileForwarding, limit)) {
            run->reporter.wasItemsQueueEmpty = false;
            return finishSynchronization(run);
        }
        data.actions = forwardData.lockedActions();
        const auto remaining =
            daoProvider_->actionQueue(false)->getUnlockedActionsCount(fileForwarding, std::nullopt);
        if (limit.value_or(0) != 0 && !data.actions->empty() &&
            (remaining != 0 || numberOfChunks() != 0)) {
            data.actionsOnly = true;
        } else {
            data.clientStoreContent = daoProvider_->offlineStorage(false)->getItemsMetadata();
        }
    } catch (const std::exception&) {
        return fail(clientStoreError("Internal error", VKDClientStoreErrorCode::internalError),
                    run);
    }
    sendRequest(std::move(data), run);
}

void VKDDataSynchronization::sendRequest(VKDSynchronizationRequestData data, const RunPtr& run) {
    const auto configuration = this->configuration();
    if (!configuration)
        return fail(clientStoreError("Synchronization not configured",
                                     VKDClientStoreErrorCode::notConfigured),
                    run);
    data.url = configuration->synchronizationServiceURL();
    data.hasChannelId = hasChannelId();
    try {
        data.afterBundle =
            VKDInitialization(daoProvider_).getState() == VKDInitializationState::bundleProcessed;
    } catch (const std::exception&) {
        // Unknown: the request says no bundle was processed, and the server sends it all.
    }
    const bool carriesActions = data.requestType == VKDSynchronizationRequestType::forwarding &&
                                data.actions && !data.actions->empty();
    const bool continuation = data.requestType == VKDSynchronizationRequestType::continuation;
    std::shared_ptr<VKTAnyHTTPSessionTask> task;
    try {
        // The stamp of what the store holds: a full synchronisation's own counts once it is
        // committed. Told the new one while it is unfinished, a server that lost the run would
        // plan a delta from data the store never got.
        data.synchronizationInfo.smartStamp =
            daoProvider_->synchronizationInfo()->committedSmartStamp();
        task = communicationHandler_->send(
            data, responseHandler(data.synchronizationInfo, data.actionsOnly, carriesActions,
                                  continuation, run));
    } catch (const Error& error) {
        // Nothing was sent: the actions locked for it stay queued.
        daoProvider_->actionQueue(false)->unlockActions();
        return fail(clientStoreError("Building request has failed: " + error.localizedDescription(),
                                     static_cast<VKDClientStoreErrorCode>(error.code())),
                    run);
    }
    {
        veltra::MutexLock lock(mutex_);
        if (run->generation != generation_)
            return;
        task_ = task;
    }
    task->resume();
}

VKDSynchronizationResponseHandler VKDDataSynchronization::responseHandler(
    VKDSynchronizationInfo info, bool actionsOnly, bool carriesActions, bool continuation,
    const RunPtr& run) {
    return [weak = weak_from_this(), info = std::move(info), actionsOnly, carriesActions,
            continuation, run](Result<VKDSynchronizationResponse> result) {
        auto self = weak.lock();
        if (!self || !self->isCurrent(run)) {
            if (result && result.value().stream)
                result.value().stream->close();
            return;
        }
        if (!result) {
            auto error = VKDSynchronizationRequestFailure(result.error());
            if (continuation && VKDClientStoreError::create(error)->errorCode() ==
                                    VKDClientStoreErrorCode::serverFailure)
                return self->startAfresh(error, run);
            if (!carriesActions || !synchronizationRequestNeverLeft(result.error()))
                return self->fail(error, run);
            // Left locked, the actions would count as sent: the next run would only continue
            // this one, and the server's answer to that would delete them unsent.
            return self->processingQueue_->async([self, error, run] {
                if (self->isCurrent(run)) {
                    try {
                        self->daoProvider_->actionQueue(false)->unlockActions();
                    } catch (const std::exception& unlockError) {
                        VKTLogError(engineTag, [&] {
                            return std::string("Unlocking unsent actions failed: ") +
                                   unlockError.what();
                        });
                    }
                }
                self->fail(error, run);
            });
        }
        auto response = std::move(result.value());
        if (auto error =
                VKDJudgeSynchronizationStatus(response.statusCode, response.headerFields)) {
            if (response.stream)
                response.stream->close();
            if (continuation && VKDClientStoreError::create(error)->errorCode() ==
                                    VKDClientStoreErrorCode::serverFailure)
                return self->startAfresh(error, run);
            return self->fail(error, run);
        }
        self->processingQueue_->async(
            [self, stream = std::move(response.stream), info, actionsOnly, run] {
                self->processResponse(stream, info, actionsOnly, run);
            });
    };
}

void VKDDataSynchronization::startAfresh(const ErrorPtr& refusal, const RunPtr& run) {
    bool refusedBefore = false;
    {
        veltra::MutexLock lock(mutex_);
        if (run->generation != generation_)
            return;
        refusedBefore = std::exchange(startedAfresh_, true);
    }
    // A second refusal within one start is the server's failure.
    if (refusedBefore)
        return fail(refusal, run);
    VKTLogInfo(engineTag, [&] {
        return "The server did not continue the interrupted synchronization (" +
               refusal->localizedDescription() + "); it starts afresh.";
    });
    queue_->async([weak = weak_from_this(), run] {
        auto self = weak.lock();
        if (!self || !self->isCurrent(run))
            return;
        try {
            // The actions locked for the lost run were never received: they go with the new
            // request.
            self->storageManager_->rejectSoftTransactions();
            auto metadata = self->daoProvider_->customTables(true)->metadata();
            auto info = self->storageManager_->reinitializeSynchronizationInfo();
            self->newSynchronization(std::move(info), std::move(metadata), run);
        } catch (const Error&) {
            self->fail(VKDClientStoreError::create(std::current_exception()), run);
        }
    });
}

void VKDDataSynchronization::processResponse(std::shared_ptr<InputStream> stream,
                                             VKDSynchronizationInfo info, bool actionsOnly,
                                             const RunPtr& run) {
    if (!isCurrent(run))
        return;
    if (!actionsOnly)
        reportProgress(VKDClientStoreProgressPhase::requestSent, 45);
    auto context = std::make_shared<VKDProcessContext>();
    context->daoProvider = daoProvider_;
    context->syncStorage = storageManager_;
    context->actionQueue = actionQueue_;
    context->fileForwarding = fileForwarding();
    context->fileSystem = VKDClientStoreFileManager::fileSystem();
    context->actionsOnly = actionsOnly;
    context->hasChannelId = hasChannelId();
    context->syncInfo = std::move(info);
    if (!context->fileForwarding)
        return;
    auto delegate = std::make_shared<ProcessorDelegate>(weak_from_this(), run);
    VKDResponseProcessingResult result;
    {
        VKDBufferedResponseReader reader(std::move(stream));
        result = VKDResponseProcessor(context, delegate)
                     .process(
                         reader, [this, run] { return !isCurrent(run); },
                         [this, run] { abortResponse(run); });
    }
    if (!isCurrent(run))
        return;
    if (result.error && result.startAfresh)
        return startAfresh(result.error, run);
    if (result.error)
        return fail(result.error, run);
    if (result.synchronizationScheduled) {
        if (!context->actionQueueEmpty) {
            // Actions arrived while the response came: the run starts again with them.
            setState(VKDSynchronizationState::idle);
            run->reporter.wasItemsQueueEmpty = false;
            finishSynchronization(run);
        }
        return;
    }
    commitResponse(*context->fileForwarding, context->syncInfo.isFullSync, run);
}

void VKDDataSynchronization::commitResponse(const VKDFileForwarding& forwarding, bool isFullSync,
                                            const RunPtr& run) {
    reportProgress(VKDClientStoreProgressPhase::responseConsumed, 90);
    try {
        storageManager_->finishSoftTransactions(run->reporter, *actionQueue_, forwarding,
                                                isFullSync);
    } catch (const Error&) {
        return fail(VKDClientStoreError::create(std::current_exception()), run);
    }
    finishSynchronization(run);
}

void VKDDataSynchronization::abortResponse(const RunPtr& run) {
    std::shared_ptr<VKTAnyHTTPSessionTask> task;
    {
        veltra::MutexLock lock(mutex_);
        if (run->generation == generation_)
            task = task_;
    }
    // The body stream fails at once: a read that waits for the server returns.
    if (task)
        task->cancelIfUnfinished();
}

void VKDDataSynchronization::finishSynchronization(const RunPtr& run) {
    {
        veltra::MutexLock lock(mutex_);
        if (run->generation != generation_)
            return;
        state_ = VKDSynchronizationState::idle;
        task_.reset();
    }
    setNumberOfChunks(0);
    communicationHandler_->stopObserving();
    VKTLogInfo(engineTag, [&] {
        return std::string("Synchronization succeeded") +
               (run->reporter.wasFullSync ? " (full synchronization)." : ".");
    });
    reportProgress(VKDClientStoreProgressPhase::undefined, 100);
    reportStatus(VKDClientStoreEvent::succeeded, nullptr, *run);
}

void VKDDataSynchronization::fail(const ErrorPtr& error, const RunPtr& run, Staged staged) {
    {
        veltra::MutexLock lock(mutex_);
        if (run->generation != generation_)
            return;
        if (state_ == VKDSynchronizationState::idle) {
            VKTLogDebug(engineTag, "Synchronization in idle state. Not sending failed event.");
            return;
        }
        state_ = VKDSynchronizationState::idle;
        task_.reset();
    }
    communicationHandler_->stopObserving();
    auto converted = VKDClientStoreError::create(error);
    if (converted->errorCode() != VKDClientStoreErrorCode::networkFailure) {
        // A full disk leaves no room for the clean-up below, which writes to the database as
        // every change does, nor for the log of this failure: the room kept for it goes first.
        VKDSpaceReserve::releaseTheStoresIfDiskIsFull();
        VKTLogError(engineTag, [&] {
            return "Data Synchronization failed. " + converted->localizedDescription();
        });
        if (staged == Staged::drop) {
            try {
                storageManager_->rejectSoftTransactions();
            } catch (const std::exception& rejecting) {
                // The failure is reported all the same; the next synchronisation starts over.
                VKTLogError(engineTag, [&] {
                    return std::string("Rejecting the soft transactions failed. ") +
                           rejecting.what();
                });
            }
            setNumberOfChunks(0);
        }
    } else {
        VKTLogInfo(engineTag, [&] {
            return "Synchronization interrupted; the next run continues it. " +
                   converted->localizedDescription();
        });
    }
    reportStatus(VKDClientStoreEvent::failed, converted, *run);
}

void VKDDataSynchronization::reportProgress(VKDClientStoreProgressPhase phase, double value) {
    VKDClientStoreProgressHandler handler;
    {
        veltra::MutexLock lock(mutex_);
        if (value - lastProgressValue_ < 0.1)
            return;
        lastProgressValue_ = value;
        handler = progressHandler_;
    }
    if (handler)
        handler(VKDClientStoreProgress{phase, value});
}

void VKDDataSynchronization::reportStatus(VKDClientStoreEvent event, const ErrorPtr& error,
                                          const Run& run) {
    std::optional<VKDSynchronizationInfo> info;
    if (event == VKDClientStoreEvent::failed) {
        try {
            info = storageManager_->synchronizationInfo();
        } catch (const std::exception&) {
            // The failure is reported without the last synchronisation's details.
        }
    }
    const bool succeeded = event == VKDClientStoreEvent::succeeded;
    const auto& reporter = run.reporter;
    auto status = std::make_shared<const VKDSynchronizationStatus>(
        VKDClientStoreStatus(
            false, event, succeeded ? std::optional(reporter.upsertedItems) : std::nullopt,
            succeeded ? std::optional(reporter.deletedItems) : std::nullopt,
            succeeded && reporter.wasFullSync,
            succeeded ? std::optional(reporter.modifiedCustomTables) : std::nullopt,
            std::dynamic_pointer_cast<const VKDClientStoreError>(error)),
        std::move(info), reporter.wasItemsQueueEmpty);
    VKDClientStoreStatusHandler handler;
    {
        veltra::MutexLock lock(mutex_);
        handler = statusHandler_;
    }
    if (handler)
        handler(status);
}

void VKDDataSynchronization::succeedChunkSending(const VKDProcessContext& context) {
    const auto limit = maxNumberOfActionsPerRequest();
    if (!context.actionsOnly || limit.value_or(0) == 0)
        return;
    const auto sent = numberOfChunks() + 1;
    setNumberOfChunks(sent);
    VKTLogDebug(engineTag,
                [&] { return "Number of sent request chunks: " + std::to_string(sent); });
    try {
        const auto forwarding = fileForwarding();
        const auto remaining =
            static_cast<double>(daoProvider_->actionQueue(true)->getUnlockedActionsCount(
                forwarding && forwarding->forwardingState().boolValue, std::nullopt));
        const auto chunks = static_cast<double>(sent);
        reportProgress(
            VKDClientStoreProgressPhase::undefined,
            std::round(30 + 15 * chunks /
                                std::ceil(chunks + remaining / static_cast<double>(*limit) + 1)));
    } catch (const Error& error) {
        VKTLogError(engineTag, [&] {
            return "Cannot calculate sent request chunks progress: " + error.localizedDescription();
        });
    }
}

void VKDDataSynchronization::itemProcessed(const VKDProcessContext& context) {
    const auto& info = context.syncInfo;
    if (info.expectedItemNumber == 0)
        return;
    reportProgress(VKDClientStoreProgressPhase::undefined,
                   46 + 28.0 * info.completedItemNumber / info.expectedItemNumber);
}
