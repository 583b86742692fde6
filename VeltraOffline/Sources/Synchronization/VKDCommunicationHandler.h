#pragma once
// Sends the synchronisation requests and hands back their answers. In the foreground a request
// goes as a data task whose body is read as a stream. With less than five seconds of background
// time left it is written to the store's file "synchronizationRequestFile" (mode 0600) and
// uploaded over the background URL session "Synchronization_<installation id>", which the system
// finishes while the application is suspended; the file goes once the upload is answered. After a
// relaunch for that session, restore() takes the upload back and its answer goes to the
// completion that the restoration gives. Shortly before the background time runs out, it asks for
// a restart of the run (the notification "VKDCommunicationHandlerRestartSynchronization"), whose
// request then goes in the background.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/Result.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionDelegate.h"
#include "VeltraOffline/Sources/ClientStore/VKDBackgroundTimeRemainingObserver.h"

class InputStream;
class VKDDAOProvider;
class VKTAnyHTTPSessionTask;
class VKTHTTPSession;
struct VKDSynchronizationRequestData;

// An answered request: its status, header fields and body, not yet read.
struct VKDSynchronizationResponse {
    std::int64_t statusCode = 0;
    std::map<std::string, std::string> headerFields;
    std::shared_ptr<InputStream> stream;
};

using VKDSynchronizationResponseHandler =
    std::function<void(Result<VKDSynchronizationResponse> result)>;

class VKDCommunicationHandler final : public VKTHTTPSessionDelegate,
                                      public VKDBackgroundTimeRemainingObserverDelegate,
                                      public std::enable_shared_from_this<VKDCommunicationHandler> {
  public:
    static constexpr const char* requestFileName = "synchronizationRequestFile";
    static constexpr const char* sessionIdentifierPrefix = "Synchronization_";
    static constexpr const char* restartSynchronizationNotification =
        "VKDCommunicationHandlerRestartSynchronization";
    static constexpr double minimumBackgroundTime = 5;
    static constexpr double requestTimeout = 300;
    static constexpr double restoredRequestTimeout = 60;

    static std::shared_ptr<VKDCommunicationHandler> make(
        std::shared_ptr<VKDDAOProvider> daoProvider);
    ~VKDCommunicationHandler() override;

    // The session of foreground requests: the SDK's shared one unless set.
    void setForegroundSession(std::shared_ptr<VKTHTTPSession> session);

    // Sends the request; the completion receives its answer or failure once (an HTTP status of
    // 400 or more as the SDK's HTTP error). The returned task cancels it. Throws, having sent
    // nothing, when the request cannot be built, the background session made or the request file
    // written.
    std::shared_ptr<VKTAnyHTTPSessionTask> send(const VKDSynchronizationRequestData& data,
                                                VKDSynchronizationResponseHandler completion);
    // Makes the background session anew, so that the system hands over the upload of an earlier
    // launch; the answers of uploads handed over go to `uploadCompletion`. Throws.
    void restore(VKDSynchronizationResponseHandler uploadCompletion);
    // Cancels every request under way, foreground and background, waits until each has ended
    // (its completion ran) and drops the background session; the next request makes it again.
    // Called from a request's completion it waits for none; without `waitForRequests` (the
    // engine going away) it only cancels.
    void invalidateSession(bool waitForRequests = true);
    // How long the wait lasts at most: a request whose completion never comes is logged.
    static constexpr std::chrono::seconds requestEndLimit{10};
    // The background time is no longer watched (the run ended).
    void stopObserving();
    // Only a run under way watches the time left: an idle store does not keep background time.
    bool shouldObserve() const override { return requestUnderWay_.load(); }

    // VKTHTTPSessionDelegate, for the background session.
    std::shared_ptr<VKTAnyHTTPSessionTask> httpSessionRestoreTask(
        const std::shared_ptr<VKTHTTPSession>& session,
        const std::shared_ptr<URLSessionUploadTask>& task,
        const std::shared_ptr<VKTHTTPRequest>& proposedRequest) override;
    void httpSessionDidFinishEvents(const std::shared_ptr<VKTHTTPSession>& session) override;

    struct Token {};
    VKDCommunicationHandler(Token, std::shared_ptr<VKDDAOProvider> daoProvider);

  private:
    void install();
    std::shared_ptr<VKTHTTPSession> makeBackgroundSession();
    std::shared_ptr<VKTHTTPSession> backgroundSession();
    std::shared_ptr<VKTAnyHTTPSessionTask> upload(
        const std::shared_ptr<VKTHTTPSession>& session, std::shared_ptr<VKTHTTPRequest> request,
        VKDSynchronizationResponseHandler completion,
        const std::shared_ptr<URLSessionUploadTask>& handedOver = nullptr);
    void deleteRequestFile() const;
    // A request under way, for invalidateSession(): its task, and whether its completion ran.
    struct RequestEnd;
    struct Request {
        std::weak_ptr<VKTAnyHTTPSessionTask> task;
        std::shared_ptr<RequestEnd> end;
    };
    // The completion that tells `end` once it ran.
    static VKDSynchronizationResponseHandler tellingEnd(
        VKDSynchronizationResponseHandler completion, const std::shared_ptr<RequestEnd>& end);
    // Remembers a request under way; returns it.
    std::shared_ptr<VKTAnyHTTPSessionTask> track(std::shared_ptr<VKTAnyHTTPSessionTask> task,
                                                 std::shared_ptr<RequestEnd> end);

    const std::shared_ptr<VKDDAOProvider> daoProvider_;
    const std::shared_ptr<VKDBackgroundTimeRemainingObserver> backgroundTimeRemainingObserver_;
    // Set by make() before the handler is shared: not guarded.
    ObservationToken invalidation_;
    std::atomic<bool> requestUnderWay_{false};

    mutable veltra::Mutex mutex_;
    std::shared_ptr<VKTHTTPSession> foregroundSession_ GUARDED_BY(mutex_);
    std::shared_ptr<VKTHTTPSession> backgroundSession_ GUARDED_BY(mutex_);
    VKDSynchronizationResponseHandler syncUploadCompletion_ GUARDED_BY(mutex_);
    std::vector<Request> requests_ GUARDED_BY(mutex_);
};
