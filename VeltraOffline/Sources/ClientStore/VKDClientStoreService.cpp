#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"

#include <charconv>
#include <cmath>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorage.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageQueueActions.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDOrphanFilesExterminator.h"
#include "VeltraOffline/Sources/Synchronization/VKDDataSynchronization.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronization.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStatus.h"
#include "VeltraOffline/Sources/Uploads/VKDActionQueue.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalytics.h"
#include "VeltraOffline/Sources/Uploads/VKDClientStoreAnalytics.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploads.h"

namespace {

constexpr const char* serviceLogTag = "VKDClientStoreService";

// The session-end request: a GET of the log-off service with the web view's cookies.
class LogoutRequest final : public VKTHTTPRequest {
  public:
    LogoutRequest(const URL& serviceURL, const std::shared_ptr<HTTPCookieStorage>& cookieStorage)
        : VKTHTTPRequest(Method::get,
                         serviceURL.appendingPathComponent(VKDClientStoreService::logoutPath), 60) {
        if (!cookieStorage)
            return;
        for (const auto& [field, value] :
             HTTPCookie::requestHeaderFields(cookieStorage->cookies(url())))
            addValue(value, field);
    }
};

VKDClientStoreStatusPtr statusOf(bool busy, VKDClientStoreEvent event,
                                 VKDClientStoreErrorPtr error = nullptr) {
    return std::make_shared<const VKDClientStoreStatus>(busy, event, std::nullopt, std::nullopt,
                                                        false, std::nullopt, std::move(error));
}

std::string oneDecimal(double value) {
    char buffer[64];
    const auto rounded = std::round(value * 10) / 10;
    auto end = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 1);
    return std::string(buffer, end.ptr);
}

void logSending(VKDClientStoreEvent event) {
    VKTLogDebug(serviceLogTag,
                [&] { return "Sending " + std::string(description(event)) + " event."; });
}

ErrorPtr clientStoreError(const std::string& message, VKDClientStoreErrorCode code) {
    return std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create(message, code));
}

}  // namespace

const std::shared_ptr<VKDClientStoreService>& VKDClientStoreService::shared() {
    static const NoDestructor<std::shared_ptr<VKDClientStoreService>> service(make(Parts()));
    return *service;
}

std::shared_ptr<VKDClientStoreService> VKDClientStoreService::make(Parts parts) {
    auto service = std::make_shared<VKDClientStoreService>(Token{}, std::move(parts));
    service->install();
    return service;
}

VKDClientStoreService::VKDClientStoreService(Token, Parts parts)
    : queue_(DispatchQueue::make(queueLabel)),
      analytics_(parts.analytics
                     ? std::move(parts.analytics)
                     : std::make_shared<VKDClientStoreAnalytics>(VKDAnalytics::shared())),
      dataStorage_(parts.dataStorage ? std::move(parts.dataStorage)
                                     : VKDPrivateDataStorage::shared()),
      busy_(parts.busy),
      lastSyncStatus_(statusOf(false, VKDClientStoreEvent::undefined)) {
    pool_ = parts.pool ? parts.pool : VKDDatabaseProviderPool::instance();
    const auto& pool = pool_;
    dataSynchronization_ = parts.dataSynchronization;
    if (!dataSynchronization_) {
        auto engineProvider =
            parts.pool
                ? std::make_shared<VKDDAOProvider>(std::make_shared<VKDDatabaseProvider>(pool))
                : VKDDAOProvider::synchronization();
        dataSynchronization_ =
            std::make_shared<VKDDataSynchronization>(std::move(engineProvider), dataStorage_);
    }
    daoProvider_ = std::make_shared<VKDDAOProvider>(std::make_shared<VKDDatabaseProvider>(pool));
    dataUploads_ = VKDDataUploads::make(std::make_shared<VKDUploadsRegistry>(daoProvider_),
                                        DispatchQueue::make(VKDDataUploads::queueLabel));
    // A file transaction of its own: the synchronisation's deletions are never applied by a page
    // write, nor a page's by the synchronisation.
    auto fileSystem = VKDClientStoreFileManager::fileSystem();
    auto dataAccess = std::make_shared<VKDOfflineStorageDataAccess>(VKDOfflineStorageDataAccess{
        daoProvider_, fileSystem, std::make_shared<VKDClientStoreTransactionalFileSystem>(),
        dataUploads_});
    exterminator_ = std::make_shared<VKDOrphanFilesExterminator>(fileSystem, daoProvider_);
    offlineStorage_ = parts.offlineStorage
                          ? std::move(parts.offlineStorage)
                          : std::make_shared<VKDOfflineStorage>(
                                std::make_shared<VKDOfflineStorageActionsExecutor>(dataAccess));
    synchronization_ = parts.synchronization
                           ? std::move(parts.synchronization)
                           : std::make_shared<VKDSynchronization>(dataSynchronization_,
                                                                  dataUploads_, dataStorage_);
}

VKDClientStoreService::~VKDClientStoreService() = default;

void VKDClientStoreService::install() {
    std::weak_ptr<VKDClientStoreService> weakSelf = weak_from_this();
    VKDClientStoreStatusHandler statusHandler = [weakSelf](VKDClientStoreStatusPtr status) {
        auto self = weakSelf.lock();
        if (!self || !status)
            return;
        self->queue_->async([self, status = std::move(status)] { self->handleStatus(status); });
    };
    VKDClientStoreProgressHandler progressHandler =
        [weakSelf](std::optional<VKDClientStoreProgress> progress) {
            auto self = weakSelf.lock();
            if (!self || !progress)
                return;
            self->queue_->async([self, progress = *progress] { self->handleProgress(progress); });
        };
    // The driver answers the engine's file forwarding questions from the start: a run restored
    // after a relaunch is processed before any synchronize().
    dataSynchronization_->setFileForwarding(synchronization_);
    dataSynchronization_->setClientStoreStatusHandler(statusHandler);
    dataSynchronization_->setClientStoreProgressHandler(progressHandler);
    synchronization_->setStatusHandler(statusHandler);
    synchronization_->setProgressHandler(progressHandler);
    synchronization_->setServiceBusy([weakSelf] {
        auto self = weakSelf.lock();
        return self && self->busy();
    });

    auto center = NotificationCenter::defaultCenter();
    logoutObservation_ =
        center->addObserver(VKTAuthenticationSession::willBecomeInvalidNotification, nullptr,
                            [weakSelf](const Notification&) {
                                if (auto self = weakSelf.lock())
                                    self->logout();
                            });
    restartObservation_ = center->addObserver(restartSynchronizationNotification, nullptr,
                                              [weakSelf](const Notification&) {
                                                  if (auto self = weakSelf.lock())
                                                      self->restart();
                                              });
}

VKDClientStoreConfigurationPtr VKDClientStoreService::configuration() const {
    veltra::MutexLock lock(mutex_);
    return configuration_;
}

void VKDClientStoreService::setConfiguration(VKDClientStoreConfigurationPtr configuration) {
    {
        veltra::MutexLock lock(mutex_);
        configuration_ = std::move(configuration);
    }
    // The clean-up reads the database: never on the caller's (often the main) thread, and not
    // once the store has been closed meanwhile.
    queue_->async([exterminator = exterminator_, pool = pool_] {
        if (pool->isOpened())
            exterminator->deleteOrphanFiles([&pool] { return pool->isOpened(); });
    });
}

VKDClientStoreStatusPtr VKDClientStoreService::lastSyncStatus() const {
    veltra::MutexLock lock(mutex_);
    return lastSyncStatus_;
}

void VKDClientStoreService::setBusy(bool busy) {
    dispatchPreconditionOnQueue(*queue_);
    busy_ = busy;
}

void VKDClientStoreService::start(StartCompletion completion) {
    queue_->async([self = shared_from_this(), completion = std::move(completion)]() mutable {
        self->startOnQueue(std::move(completion));
    });
}

void VKDClientStoreService::startOnQueue(StartCompletion completion) {
    dispatchPreconditionOnQueue(*queue_);
    if (busy_)
        return refuse(VKDClientStoreError::create("ClientStore synchronization already started.",
                                                  VKDClientStoreErrorCode::alreadyStarted),
                      completion);
    const auto configuration = this->configuration();
    if (!configuration)
        return refuse(VKDClientStoreError::create("ClientStore configuration not set.",
                                                  VKDClientStoreErrorCode::notConfigured),
                      completion);
    backgroundTask_.begin();
    handleStarted();
    dataSynchronization_->setConfiguration(configuration);
    if (!synchronization_->configured()) {
        try {
            synchronization_->configure(*configuration);
        } catch (...) {
            // A run without configured uploads would fail later and worse: end the start here.
            auto error = VKDClientStoreError::create(VKDDescribe(std::current_exception()),
                                                     VKDClientStoreErrorCode::notConfigured);
            auto status = statusOf(busy_, VKDClientStoreEvent::failed,
                                   std::make_shared<const VKDClientStoreError>(std::move(error)));
            handleFailed(status);
            if (completion)
                completion(status);
            return;
        }
    }
    currentCompletionHandler_ = std::move(completion);
    continueRun();
}

void VKDClientStoreService::continueRun() {
    if (synchronization_->startBundlingIfNeeded())
        handleProgress({VKDClientStoreProgressPhase::debundlingStarted, 1.0});
    else
        synchronization_->synchronize();
}

void VKDClientStoreService::refuse(VKDClientStoreError error, const StartCompletion& completion) {
    auto status = statusOf(busy_, VKDClientStoreEvent::failed,
                           std::make_shared<const VKDClientStoreError>(std::move(error)));
    handleFailed(status);
    if (completion)
        completion(status);
}

void VKDClientStoreService::handleStarted() {
    setBusy(true);
    auto status = statusOf(true, VKDClientStoreEvent::started);
    logSending(status->event());
    {
        veltra::MutexLock lock(mutex_);
        lastSyncStatus_ = status;
    }
    postVKDNotification(std::make_shared<VKDClientStoreDidUpdateStatusNotification>(status));
}

void VKDClientStoreService::handleStatus(const VKDClientStoreStatusPtr& status) {
    dispatchPreconditionOnQueue(*queue_);
    switch (status->event()) {
        case VKDClientStoreEvent::failed:
            handleFailed(status);
            break;
        case VKDClientStoreEvent::succeeded:
            handleSucceeded(status);
            break;
        case VKDClientStoreEvent::stopped:
            handleStopped(status);
            break;
        case VKDClientStoreEvent::undefined:
        case VKDClientStoreEvent::started:
            VKTLogWarning(serviceLogTag, [&] {
                return "Event " + std::string(description(status->event())) +
                       " will not be processed. Only Succeeded and Failed events are handled from "
                       "Synchronization processes.";
            });
            break;
    }
    if (auto completion = std::exchange(currentCompletionHandler_, nullptr))
        completion(status);
}

void VKDClientStoreService::handleProgress(const VKDClientStoreProgress& progress) const {
    VKTLogDebug(serviceLogTag, [&] {
        return "Sending progress event with phase " + std::string(description(progress.phase)) +
               " value " + oneDecimal(progress.value);
    });
    postVKDNotification(std::make_shared<VKDClientStoreDidUpdateProgressNotification>(progress));
}

void VKDClientStoreService::publish(const VKDClientStoreStatusPtr& status) {
    {
        veltra::MutexLock lock(mutex_);
        lastSyncStatus_ = status;
    }
    postVKDNotification(std::make_shared<VKDClientStoreDidUpdateStatusNotification>(status));
}

void VKDClientStoreService::handleStopped(const VKDClientStoreStatusPtr& status) {
    setBusy(false);
    logSending(status->event());
    publish(status);
    std::weak_ptr<VKDClientStoreService> weakSelf = weak_from_this();
    DispatchQueue::main()->async([weakSelf] {
        auto self = weakSelf.lock();
        if (self && UIApplication::shared()->applicationState() == UIApplicationState::active)
            self->backgroundTask_.end();
    });
}

void VKDClientStoreService::handleSucceeded(const VKDClientStoreStatusPtr& status) {
    const auto* run = dynamic_cast<const VKDSynchronizationStatus*>(status.get());
    if (run && !run->wasQueueEmpty()) {
        // Actions were queued during the run: it goes on.
        continueRun();
        return;
    }
    setBusy(false);
    logSending(status->event());
    publish(status);
    backgroundTask_.end();
}

void VKDClientStoreService::handleFailed(const VKDClientStoreStatusPtr& status) {
    const auto& error = status->lastError();
    if (error) {
        setBusy(error->errorCode() == VKDClientStoreErrorCode::alreadyStarted);
    } else {
        VKTLogError(serviceLogTag,
                    "The error hasn't been passed to failure event due to missing value from "
                    "notification dictionary.");
        setBusy(false);
    }
    // A start refused while a run goes on leaves that run its background time; that refusal is
    // expected (a page and the client both start one as the device comes online): no warning.
    const bool endsRun = !error || error->errorCode() != VKDClientStoreErrorCode::alreadyStarted;
    // A run that could not reach the network (the device offline) is what its status tells the
    // screen; nothing for the terminal to warn about.
    const bool expected = !endsRun || error->errorCode() == VKDClientStoreErrorCode::networkFailure;
    const auto sending = [&] {
        return "Sending failed event, code: " + (error ? errorDescription(*error) : "nil") + ", " +
               (error ? error->localizedDescription() : "nil");
    };
    if (!expected)
        VKTLogWarning(serviceLogTag, sending);
    else
        VKTLogInfo(serviceLogTag, sending);
    const auto* run = dynamic_cast<const VKDSynchronizationStatus*>(status.get());
    if (run && run->synchronizationInfo() && analytics_->shouldReportFailures()) {
        // The failure goes into the analytics logbook, with the recent log lines, before the
        // status goes out.
        const auto end = Clock::current()->date();
        analytics_->logsProvider()->getLastLogs(
            [self = shared_from_this(), status, endsRun, end](std::string logs) {
                self->analytics_->reportFailure(logs, *status, end, [self, status, endsRun] {
                    self->queue_->async([self, status, endsRun] {
                        self->publish(status);
                        if (endsRun)
                            self->backgroundTask_.end();
                    });
                });
            });
        return;
    }
    publish(status);
    if (endsRun)
        backgroundTask_.end();
}

void VKDClientStoreService::stop() {
    queue_->async([self = shared_from_this()] { self->stopOnQueue(); });
}

void VKDClientStoreService::stopForTermination() {
    queue_->sync([self = shared_from_this()] {
        // Nothing runs: nothing to say stopped either.
        if (self->busy())
            self->stopOnQueue();
    });
}

void VKDClientStoreService::stopOnQueue() {
    synchronization_->stop();
    // The snapshot of a stopped run: nothing runs any more, whatever ran before.
    auto status = statusOf(false, VKDClientStoreEvent::stopped);
    handleStopped(status);
    // A start waiting for its run's end learns that it ended here.
    if (auto completion = std::exchange(currentCompletionHandler_, nullptr))
        completion(status);
}

void VKDClientStoreService::restart() {
    queue_->async([self = shared_from_this()] {
        self->stopOnQueue();
        self->startOnQueue(nullptr);
    });
}

void VKDClientStoreService::logout() {
    if (!configuration())
        return;
    const auto serviceURL = VKTVeltra::shared()->serviceURL();
    if (!serviceURL) {
        VKTLogWarning(serviceLogTag, "Cannot create LogoutRequest when `serviceURL` is nil.");
    } else {
        const auto cookies =
            VKTWebViewProxy::shared()->httpSession()->configuration()->httpCookieStorage();
        auto request = std::make_shared<LogoutRequest>(*serviceURL, cookies);
        auto session =
            std::make_shared<VKTHTTPSession>(URLSessionConfiguration::ephemeralConfiguration(),
                                             nullptr, std::make_shared<OperationQueue>());
        session->send<VKTHTTPResponse>(request)->resume();
        session->finishTasksAndInvalidate();
    }
    synchronization_->setConfigured(false);
}

void VKDClientStoreService::clearItems(ErrorCompletion completion) {
    queue_->async([self = shared_from_this(), completion = std::move(completion)] {
        if (self->busy_)
            return completion(clientStoreError(
                "Synchronization items cannot be cleared during data synchronization",
                VKDClientStoreErrorCode::alreadyStarted));
        self->setBusy(true);
        bool empty = false;
        try {
            empty =
                self->dataSynchronization_->actionQueue()->isEmpty(*self->synchronization_, true);
        } catch (...) {
            self->setBusy(false);
            return completion(VKDErrorFromException(std::current_exception()));
        }
        if (!empty) {
            self->setBusy(false);
            return completion(clientStoreError(
                "Cannot clear synchronization items when action queue is not empty.",
                VKDClientStoreErrorCode::alreadyStarted));
        }
        self->offlineStorage_->clearItems([self, completion](Result<void> result) {
            self->queue_->async([self, completion, error = result ? nullptr : result.error()] {
                self->setBusy(false);
                completion(error);
            });
        });
    });
}

void VKDClientStoreService::clearActions(ErrorCompletion completion) {
    queue_->async([self = shared_from_this(), completion = std::move(completion)] {
        if (self->busy_)
            return completion(clientStoreError("Actions queue cannot be cleared during Forwarding",
                                               VKDClientStoreErrorCode::alreadyStarted));
        self->setBusy(true);
        self->offlineStorage_->clearActions([self, completion](Result<void> result) {
            self->queue_->async([self, completion, error = result ? nullptr : result.error()] {
                self->setBusy(false);
                VKTLogDebug(serviceLogTag, "Sending actonsCleared event.");
                postVKDNotification(std::make_shared<VKDClientStoreDidClearActionsNotification>());
                completion(error);
            });
        });
    });
}

void VKDClientStoreService::restore(const std::optional<VKDRestoreData>& data) {
    queue_->sync([&] { setBusy(true); });
    if (!data || data->backgroundSessionType != VKDRestoredSessionType::synchronization)
        return;
    try {
        dataSynchronization_->restore(std::nullopt);
    } catch (...) {
        queue_->sync([&] { setBusy(false); });
        throw;
    }
}

void VKDClientStoreService::notifyActionAdded(
    const Result<std::int64_t>& result,
    std::function<void(std::optional<std::uint64_t>, ErrorPtr)> completion) {
    if (!result) {
        if (completion)
            completion(std::nullopt, result.error());
        return;
    }
    VKTLogDebug(serviceLogTag, "Sending actionAdded event.");
    postVKDNotification(std::make_shared<VKDClientStoreDidAddActionNotification>());
    if (completion)
        completion(static_cast<std::uint64_t>(result.value()), nullptr);
}

void VKDClientStoreService::notifyActionsAdded(std::size_t count, ErrorPtr error,
                                               ErrorCompletion completion) {
    if (!error) {
        for (std::size_t i = 0; i < count; ++i) {
            VKTLogDebug(serviceLogTag, "Sending actionAdded event.");
            postVKDNotification(std::make_shared<VKDClientStoreDidAddActionNotification>());
        }
    }
    if (completion)
        completion(std::move(error));
}

void VKDClientStoreService::notifyActionsAdded(
    const std::vector<VKDOfflineStorageActionPtr>& actions,
    const Result<std::vector<VKDOfflineStorageResult>>& results,
    std::function<void(Result<std::vector<std::int64_t>>)> completion) {
    if (!results)
        return completion(results.error());
    if (results.value().size() != actions.size())
        return completion(clientStoreError(
            "Can't get results of executed storage operations. Invalid length of results array",
            VKDClientStoreErrorCode::internalError));
    std::vector<std::int64_t> ids;
    for (std::size_t index = 0; index < actions.size(); ++index) {
        if (!dynamic_cast<const VKDOfflineStorageAddAction*>(actions[index].get()))
            continue;
        const auto* id = std::get_if<std::int64_t>(&results.value()[index]);
        if (!id)
            return completion(clientStoreError(
                "Can't get added action id (storage operation index: " + std::to_string(index) +
                    ")",
                VKDClientStoreErrorCode::internalError));
        ids.push_back(*id);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        VKTLogDebug(serviceLogTag, "Sending actionAdded event.");
        postVKDNotification(std::make_shared<VKDClientStoreDidAddActionNotification>());
    }
    completion(std::move(ids));
}

void VKDClientStoreService::notifyActionRemoved(ErrorPtr error, ErrorCompletion completion) {
    if (!error) {
        VKTLogDebug(serviceLogTag, "Sending actionRemoved event.");
        postVKDNotification(std::make_shared<VKDClientStoreDidRemoveActionNotification>());
    }
    if (completion)
        completion(std::move(error));
}

void VKDClientStoreService::getOfflineResources(
    CompletionHandler<void(Result<std::vector<VKDOfflineResource>>)> handler) {
    // A store closed meanwhile (its data being cleared for another user, a log-off) holds no
    // resources to serve, which is no fault: they load again after its next synchronisation.
    offlineStorage_->getAppResources(
        [pool = pool_,
         handler = std::move(handler)](Result<std::vector<VKDOfflineResource>> resources) mutable {
            if (!resources && !pool->isOpened()) {
                VKTLogDebug(serviceLogTag,
                            "The store is closed: no offline resources until it opens again.");
                return handler(std::vector<VKDOfflineResource>{});
            }
            handler(std::move(resources));
        });
}
