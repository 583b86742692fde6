/*
 * Sends synchronisation requests, as a streamed foreground request or, when background time runs
 * short, as a file upload in a background session that can outlive the process. Both ways wrap the
 * completion and record the task with a shared end marker, which lets an invalidation cancel the
 * requests and wait until their completions have returned. Uploads left by an earlier process come
 * back through the session's delegate calls and are answered with the completion given to restore.
 * One mutex guards the sessions, the request list and that completion, and it is released before
 * sessions or tasks are asked to act.
 */
#include "VeltraOffline/Sources/Synchronization/VKDCommunicationHandler.h"

#include <condition_variable>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTFileRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraOffline/Sources/ClientStore/ApplicationPlugin.h"
#include "VeltraOffline/Sources/ClientStore/VKDBackgroundTimeRemainingObserver.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationRequest.h"

// A request's end: set once its completion ran.
struct VKDCommunicationHandler::RequestEnd {
    // Taken after the handler's mutex where both are held, as the pruning of the request list
    // does. Code holding this one must not take the handler's.
    veltra::Mutex mutex;
    std::condition_variable changed;
    // The flag is the condition waited for, so a waiter that comes after the notification still
    // sees the end.
    bool ended GUARDED_BY(mutex) = false;
};

namespace {

constexpr const char* handlerTag = "VKDCommunicationHandler";
// Completions of this handler's requests running on this thread (the engine may end the session
// from one).
thread_local int runningCompletions = 0;

// The transport writes the body's length itself.
void setHeaders(VKTHTTPRequest& request, const VKDSynchronizationRequestData& data,
                std::size_t bodyLength) {
    // The name is compared exactly, so only this spelling is left out.
    for (const auto& [name, value] : data.headers(bodyLength))
        if (name != "Content-Length")
            request.setValue(value, name);
}

}  // namespace

// Installing is a separate step because a weak reference to the object is empty until the shared
// pointer owning it exists; inside the constructor the callbacks would get nothing to lock.
std::shared_ptr<VKDCommunicationHandler> VKDCommunicationHandler::make(
    std::shared_ptr<VKDDAOProvider> daoProvider) {
    auto handler = std::make_shared<VKDCommunicationHandler>(Token{}, std::move(daoProvider));
    handler->install();
    return handler;
}

VKDCommunicationHandler::VKDCommunicationHandler(Token, std::shared_ptr<VKDDAOProvider> daoProvider)
    : daoProvider_(std::move(daoProvider)),
      backgroundTimeRemainingObserver_(
          VKDBackgroundTimeRemainingObserver::make(minimumBackgroundTime)) {}

VKDCommunicationHandler::~VKDCommunicationHandler() = default;

void VKDCommunicationHandler::install() {
    // The callbacks hold the handler weakly, because the handler owns the observer and a strong
    // reference would form a cycle. The observer is captured strongly, so the queued setup may run
    // even after the handler is gone.
    std::weak_ptr<VKDCommunicationHandler> weak = weak_from_this();
    // The observer is set up on the main thread, which it confines itself to.
    DispatchQueue::main()->async([weak, observer = backgroundTimeRemainingObserver_] {
        observer->setDelegate(weak);
        observer->setMinTimeRemainingHandler([weak] {
            if (auto self = weak.lock())
                NotificationCenter::defaultCenter()->post(restartSynchronizationNotification,
                                                          self.get());
        });
        observer->startObserving();
    });
    invalidation_ = NotificationCenter::defaultCenter()->addObserver(
        VKTAuthenticationSession::willBecomeInvalidNotification, nullptr,
        [weak](const Notification&) {
            if (auto self = weak.lock())
                self->invalidateSession();
        });
}

// Takes effect with the next foreground request; those already sent stay with their session.
void VKDCommunicationHandler::setForegroundSession(std::shared_ptr<VKTHTTPSession> session) {
    veltra::MutexLock lock(mutex_);
    foregroundSession_ = std::move(session);
}

// Both callers hold the mutex, so nothing here may take it. The identifier is built from the
// installation id, so a later process of the same installation arrives at the same one and can
// find its uploads again.
std::shared_ptr<VKTHTTPSession> VKDCommunicationHandler::makeBackgroundSession() {
    const auto info = daoProvider_->synchronizationInfo()->getDefault();
    auto configuration =
        URLSessionConfiguration::background(sessionIdentifierPrefix + info.installationId);
    configuration->setTimeoutIntervalForRequest(requestTimeout);
    return std::make_shared<VKTHTTPSession>(std::move(configuration), shared_from_this(),
                                            std::make_shared<OperationQueue>());
}

// Created on first use under the lock, so that concurrent requests share one session. After an
// invalidation the next call makes a new one.
std::shared_ptr<VKTHTTPSession> VKDCommunicationHandler::backgroundSession() {
    veltra::MutexLock lock(mutex_);
    if (!backgroundSession_)
        backgroundSession_ = makeBackgroundSession();
    return backgroundSession_;
}

// Chooses the way by the background time left at this moment. The choice holds for this request
// and is not revised later.
std::shared_ptr<VKTAnyHTTPSessionTask> VKDCommunicationHandler::send(
    const VKDSynchronizationRequestData& data, VKDSynchronizationResponseHandler completion) {
    requestUnderWay_ = true;
    backgroundTimeRemainingObserver_->startObserving();
    // In the foreground the time left is unlimited: every request is a data task.
    const bool background = backgroundTimeRemainingObserver_->isBelowMinTimeRemaining();
    auto body = data.body();
    // Background sessions upload from files only, so the body is written out first.
    if (background) {
        auto session = backgroundSession();
        const auto file =
            VKDClientStoreFileManager::fileSystem()->createFile(requestFileName, body);
        auto request = std::make_shared<VKTFileRequest>(VKTHTTPRequest::Method::post, *data.url,
                                                        URL::fileURL(file), requestTimeout);
        setHeaders(*request, data, body.size());
        VKTLogDebug(handlerTag, [&] { return data.debugDescription(); });
        return upload(session, std::move(request), std::move(completion));
    }
    std::shared_ptr<VKTHTTPSession> session;
    {
        // Only the pointer is copied under the lock; the request is made and sent without it.
        veltra::MutexLock lock(mutex_);
        session = foregroundSession_;
    }
    // The SDK's session is taken when the first request goes out, never earlier: making it fixes
    // the SDK's settings of that moment.
    if (!session)
        session = VKTHTTPSession::shared();
    auto request =
        std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::post, *data.url, requestTimeout);
    // The headers come before the body is moved into the request, since its size is read here.
    setHeaders(*request, data, body.size());
    request->setBody(std::move(body));
    VKTLogDebug(handlerTag, [&] { return data.debugDescription(); });
    // Shared by the wrapped completion, which sets it, and the request list, through which an
    // invalidation waits on it.
    auto end = std::make_shared<RequestEnd>();
    return track(
        session->stream<VKTBodyStreamResponse>(
            request,
            [completion = tellingEnd(std::move(completion), end)](
                Result<std::shared_ptr<VKTBodyStreamResponse>> result) {
                if (!result)
                    return completion(result.error());
                // The status code is handed on without being judged: an HTTP error status also
                // arrives as a response, so the completion has to look at it.
                const auto& response = result.value();
                completion(VKDSynchronizationResponse{
                    response->statusCode(), response->headerFields(), response->bodyStream()});
            }),
        end);
}

// Wraps a completion so that others can learn when it has returned, and so that code called from
// it can tell that it runs inside one.
VKDSynchronizationResponseHandler VKDCommunicationHandler::tellingEnd(
    VKDSynchronizationResponseHandler completion, const std::shared_ptr<RequestEnd>& end) {
    return [completion = std::move(completion), end](Result<VKDSynchronizationResponse> result) {
        // A count and not a flag, because completions may nest on one thread. Without it, an
        // invalidation made from a completion would wait for the very request whose completion it
        // is in.
        ++runningCompletions;
        try {
            completion(std::move(result));
        } catch (...) {
            // Brought back before rethrowing, or later invalidations on this thread would never
            // wait.
            --runningCompletions;
            throw;
        }
        --runningCompletions;
        {
            // Set only after the completion has returned, and under the mutex, so a waiter cannot
            // miss the change between testing the flag and going to sleep.
            veltra::MutexLock lock(end->mutex);
            end->ended = true;
        }
        end->changed.notify_all();
    };
}

std::shared_ptr<VKTAnyHTTPSessionTask> VKDCommunicationHandler::track(
    std::shared_ptr<VKTAnyHTTPSessionTask> task, std::shared_ptr<RequestEnd> end) {
    veltra::MutexLock lock(mutex_);
    // An entry goes only when its completion has returned and its task is gone. A live task may
    // still need cancelling, and an unfinished completion must still be waited for.
    std::erase_if(requests_, [](const Request& request) {
        veltra::MutexLock ended(request.end->mutex);
        return request.end->ended && request.task.expired();
    });
    // The list does not keep the task alive. The end marker is held strongly, so it can be waited
    // for even when the task is gone.
    requests_.push_back({task, std::move(end)});
    return task;
}

// Serves new uploads and, with a task handed over, those of an earlier process, so that both share
// the same clean-up and answer path.
std::shared_ptr<VKTAnyHTTPSessionTask> VKDCommunicationHandler::upload(
    const std::shared_ptr<VKTHTTPSession>& session, std::shared_ptr<VKTHTTPRequest> request,
    VKDSynchronizationResponseHandler completion,
    const std::shared_ptr<URLSessionUploadTask>& handedOver) {
    // Weak, because the handler holds the session and the session holds this callback.
    std::weak_ptr<VKDCommunicationHandler> weak = weak_from_this();
    auto end = std::make_shared<RequestEnd>();
    auto answered = [weak, completion = tellingEnd(std::move(completion), end)](
                        Result<std::shared_ptr<VKTHTTPResponse>> result) {
        // The body holds the queued actions: it does not outlive its answer.
        if (auto self = weak.lock())
            self->deleteRequestFile();
        // The file is deleted before the completion runs. Requests share one file name, so
        // deleting afterwards could remove the file of a new request sent from within the
        // completion.
        if (!result)
            return completion(result.error());
        const auto& response = result.value();
        // An upload's answer comes as whole bytes; wrapping them in a stream gives the completion
        // the same form as a foreground answer. A missing body becomes an empty stream.
        completion(
            VKDSynchronizationResponse{response->statusCode(), response->headerFields(),
                                       InputStream::make(response->body().value_or(Bytes{}))});
    };
    if (handedOver)
        return track(
            session->upload<VKTHTTPResponse>(std::move(request), handedOver, std::move(answered)),
            std::move(end));
    return track(session->upload<VKTHTTPResponse>(std::move(request), std::move(answered)),
                 std::move(end));
}

void VKDCommunicationHandler::deleteRequestFile() const {
    // A failure is only logged: an exception leaving here would keep the upload's completion from
    // being called.
    try {
        VKDClientStoreFileManager::fileSystem()->deleteFile(requestFileName);
    } catch (const std::exception& error) {
        VKTLogWarning(handlerTag, [&] {
            return std::string("Cannot delete the synchronization request file: ") + error.what();
        });
    }
}

void VKDCommunicationHandler::restore(VKDSynchronizationResponseHandler uploadCompletion) {
    std::shared_ptr<VKTHTTPSession> session;
    {
        veltra::MutexLock lock(mutex_);
        // Stored before the session is opened, because the session may ask for restored tasks from
        // then on, and without a completion they are turned down.
        syncUploadCompletion_ = std::move(uploadCompletion);
        // A session of the identifier that lives already holds the uploads; only one may exist.
        if (!backgroundSession_)
            backgroundSession_ = makeBackgroundSession();
        // Copied out so that the tasks are asked for without the lock, which the restoring
        // delegate call takes itself.
        session = backgroundSession_;
    }
    // Asking for its tasks opens the platform's session of the identifier, which takes up what
    // the earlier process left.
    session->allTasks([](std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>>) {});
}

// Detaches the session and its requests first, then cancels, and on request waits for their
// completions. The completion given to restore is kept.
void VKDCommunicationHandler::invalidateSession(bool waitForRequests) {
    std::shared_ptr<VKTHTTPSession> session;
    std::vector<Request> requests;
    {
        veltra::MutexLock lock(mutex_);
        // Taken out under the lock and dealt with outside it, because cancelling may lead to
        // completions that send again and need the mutex. Such new requests land in a fresh list
        // and are not cancelled here.
        session = std::exchange(backgroundSession_, nullptr);
        requests = std::exchange(requests_, {});
    }
    // Every request goes, foreground ones too: their answers belong to a session that ends.
    for (const auto& request : requests)
        if (auto task = request.task.lock())
            task->cancelIfUnfinished();
    stopObserving();
    if (session)
        session->invalidateAndCancel();
    // From within a completion on this thread waiting is pointless: that request cannot end before
    // this call returns.
    if (!waitForRequests || runningCompletions > 0)
        return;
    // Ended means heard of: once this returns, no answer of the ended session comes any more.
    const auto deadline = std::chrono::steady_clock::now() + requestEndLimit;
    // One deadline serves all requests, so three that hang cost the limit once and not three
    // times. A request that misses it is logged and the loop goes on.
    for (const auto& request : requests) {
        auto& end = *request.end;
        veltra::MutexLock lock(end.mutex);
        if (!lock.waitUntil(end.changed, deadline, [&]() REQUIRES(end.mutex) { return end.ended; }))
            VKTLogWarning(handlerTag, "A cancelled synchronization request did not end in time.");
    }
}

// The flag falls at once, while the observer is stopped later on the main queue. The captured
// pointer keeps the observer alive until then.
void VKDCommunicationHandler::stopObserving() {
    requestUnderWay_ = false;
    DispatchQueue::main()->async(
        [observer = backgroundTimeRemainingObserver_] { observer->stopObserving(); });
}

std::shared_ptr<VKTAnyHTTPSessionTask> VKDCommunicationHandler::httpSessionRestoreTask(
    const std::shared_ptr<VKTHTTPSession>& session,
    const std::shared_ptr<URLSessionUploadTask>& task,
    const std::shared_ptr<VKTHTTPRequest>& proposedRequest) {
    VKDSynchronizationResponseHandler completion;
    {
        veltra::MutexLock lock(mutex_);
        // Copied and not moved out, since several uploads may be restored and each needs it.
        completion = syncUploadCompletion_;
    }
    if (!completion) {
        VKTLogWarning(handlerTag,
                      "No upload completion passed in via VKDRestoreState, restoration won't "
                      "proceed");
        return nullptr;
    }
    // The file is found by its fixed name, and the address comes from the proposed request. The
    // upload then deletes the file once the answer is in, as for a new request.
    const auto file = VKDClientStoreFileManager::fileSystem()->fileURL(requestFileName);
    auto request =
        std::make_shared<VKTFileRequest>(VKTHTTPRequest::Method::post, proposedRequest->url(),
                                         URL::fileURL(file), restoredRequestTimeout);
    return upload(session, std::move(request), std::move(completion), task);
}

void VKDCommunicationHandler::httpSessionDidFinishEvents(
    const std::shared_ptr<VKTHTTPSession>& session) {
    // The identifier is the key under which the application's completion handler is found, so
    // without one there is nothing to call.
    const auto identifier = session->configuration()->identifier();
    if (!identifier) {
        VKTLogError(handlerTag, "Invalid session configuration, identifier not found");
        return;
    }
    VKTLogInfo(handlerTag,
               [&] { return "All events for session " + *identifier + " have finished"; });
    // The handler is both taken and called on the main queue, where the platform expects it. The
    // identifier is copied into the block because the local one is gone by then, and with no
    // handler waiting nothing happens.
    DispatchQueue::main()->async([identifier = *identifier] {
        if (auto handler = VeltraOffline::ApplicationPlugin::takeBackgroundSessionCompletionHandler(
                identifier))
            handler();
    });
}
