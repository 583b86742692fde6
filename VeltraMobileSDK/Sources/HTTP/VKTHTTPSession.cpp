/*
 * Turns typed requests into tasks of one platform session and routes the platform's callbacks back
 * to them by task identifier. Callbacks enter through PlatformDelegate, look the typed task up,
 * feed it and end in taskDidComplete, which finishes it or, for a 401 from the configured server,
 * starts a token refresh. The refresh returns through continueAfterReauthentication, and the same
 * typed task then gets a new platform task. The delegate queue is serial, which is all that guards
 * awaitingReauthentication_; the table and delegate_ have a mutex each, and neither is held while
 * a task is finished or the delegate is called.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTFileRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCache.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionAuthenticating.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLErrorAdditions.h"

namespace {

using HTTPErrorPtr = VKTHTTPSession::HTTPErrorPtr;

// Gives a task that ends without a platform error the same shape of error as a cancelled transfer:
// used on invalidation and when a task was cancelled during a token refresh.
HTTPErrorPtr cancellationError() {
    return std::make_shared<const VKTHTTPError>(
        std::make_shared<const URLError>(URLError::cancelled));
}

HTTPErrorPtr wrappedError(const ErrorPtr& error) {
    // An error that already is a VKTHTTPError passes through, so its status code stays readable;
    // anything else becomes the underlying error of one with status unknown.
    if (auto httpError = std::dynamic_pointer_cast<const VKTHTTPError>(error))
        return httpError;
    return std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode::unknown, error);
}

bool startsWithBearer(const std::string& value) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that does not scan the rest of the value.
    return value.rfind("Bearer", 0) == 0;
}

}  // namespace

// The platform session's delegate: holds the session until the platform session becomes
// invalid, as the platform holds its delegate.
class VKTHTTPSession::PlatformDelegate final : public URLSessionDelegate {
  public:
    explicit PlatformDelegate(std::shared_ptr<VKTHTTPSession> session)
        : session_(std::move(session)) {}

    void didBecomeInvalid(const SessionPtr&, const ErrorPtr& error) override {
        session_->sessionDidBecomeInvalid(error);
    }
    void didReceiveChallenge(const SessionPtr&, const URLAuthenticationChallenge&,
                             ChallengeCompletion completion) override {
        // Session-wide challenges keep the platform's own handling; only challenges for a single
        // task are rejected, in taskDidReceiveChallenge.
        completion(AuthChallengeDisposition::performDefaultHandling, nullptr);
    }
    void didFinishEvents(const SessionPtr&) override { session_->sessionDidFinishEvents(); }
    void willPerformHTTPRedirection(
        const SessionPtr&, const TaskPtr& task, const std::shared_ptr<const HTTPURLResponse>&,
        URLRequest newRequest,
        CompletionHandler<void(std::optional<URLRequest>)> completion) override {
        // A caller that follows redirects itself gets the redirect as its answer.
        if (auto typed = session_->task(task); typed && !typed->anyRequest()->followsRedirects()) {
            completion(std::nullopt);
            return;
        }
        completion(session_->redirectedRequest(*task, std::move(newRequest)));
    }
    void didReceiveTaskChallenge(const SessionPtr&, const TaskPtr& task,
                                 const URLAuthenticationChallenge& challenge,
                                 ChallengeCompletion completion) override {
        session_->taskDidReceiveChallenge(task, challenge, std::move(completion));
    }
    void didFinishCollectingMetrics(const SessionPtr&, const TaskPtr& task,
                                    const URLSessionTaskMetrics& metrics) override {
        if (auto typed = session_->task(task))
            typed->updateMetrics(metrics);
    }
    void didComplete(const SessionPtr&, const TaskPtr& task, const ErrorPtr& error) override {
        session_->taskDidComplete(task, error);
    }
    void didReceiveResponse(
        const SessionPtr&, const DataTaskPtr& task, const URLResponsePtr& response,
        CompletionHandler<void(URLSessionResponseDisposition)> completion) override {
        auto httpResponse = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
        if (!httpResponse) {
            // The typed tasks take HTTP responses only. Cancelling makes the platform complete the
            // task with an error, which taskDidComplete then delivers to the caller.
            completion(URLSessionResponseDisposition::cancel);
            return;
        }
        // The task gets the response before the transfer is allowed to go on, so it knows status
        // and fields by the time the first data arrives.
        if (auto typed = session_->task(task))
            typed->handle(httpResponse);
        completion(URLSessionResponseDisposition::allow);
    }
    void didReceiveData(const SessionPtr&, const DataTaskPtr& task, const Bytes& data) override {
        if (auto typed = session_->task(task))
            typed->handle(data);
    }
    void didReceiveOwnedData(const SessionPtr&, const DataTaskPtr& task, Bytes data) override {
        // The buffer belongs to this call, so it is moved on and the task can keep it without a
        // copy.
        if (auto typed = session_->task(task))
            typed->handle(std::move(data));
    }
    void didFinishDownloading(const SessionPtr&, const DownloadTaskPtr& task,
                              const URL& location) override {
        // Has to be handled inside this callback: the platform removes the temporary file once the
        // callback returns.
        if (auto typed = session_->task(task))
            typed->handle(location);
    }

  private:
    std::shared_ptr<VKTHTTPSession> session_;
};

// --- Creation

const std::shared_ptr<VKTHTTPSession>& VKTHTTPSession::shared() {
    // Never destroyed: the platform session keeps it for the whole process.
    static const NoDestructor<std::shared_ptr<VKTHTTPSession>> session([] {
        auto made =
            std::make_shared<VKTHTTPSession>(URLSessionConfiguration::defaultConfiguration(),
                                             nullptr, std::make_shared<OperationQueue>());
        // Set before the static is initialised and anybody else can see the session, so the plain
        // bool needs no lock. Both invalidating methods return at once when it is set.
        made->isShared_ = true;
        return made;
    }());
    return *session;
}

VKTHTTPSession::VKTHTTPSession(std::shared_ptr<URLSessionConfiguration> configuration,
                               std::shared_ptr<VKTHTTPSessionDelegate> delegate,
                               std::shared_ptr<OperationQueue> delegateQueue)
    : configuration_(configuration ? std::move(configuration)
                                   : URLSessionConfiguration::defaultConfiguration()),
      delegateQueue_(delegateQueue ? std::move(delegateQueue) : std::make_shared<OperationQueue>()),
      delegate_(std::move(delegate)) {
    // Everything marked as delegate queue only relies on this: with more than one operation at a
    // time, callbacks of one task could overtake each other and awaitingReauthentication_ would
    // need a lock.
    delegateQueue_->setMaxConcurrentOperationCount(1);
    // Has to happen here, before underlyingSession() hands the configuration over: the platform
    // session works with its own copy, and a cache set later would not reach it.
    if (!std::dynamic_pointer_cast<VKTHTTPCache>(configuration_->urlCache()))
        configuration_->setURLCache(VKTHTTPCache::settingsCache());
}

VKTHTTPSession::~VKTHTTPSession() {
    VKTLogVerbose(description(), "Deinitializing");
}

const std::shared_ptr<URLSession>& VKTHTTPSession::underlyingSession() const {
    // Made on first use and not in the constructor, because shared_from_this() works only once a
    // shared_ptr owns the object. call_once lets several threads make the first request together.
    // The delegate object holds the session strongly and the session holds the platform session, a
    // cycle that lasts until the platform lets go of its delegate on invalidation.
    std::call_once(sessionOnce_, [this] {
        auto self = std::const_pointer_cast<VKTHTTPSession>(shared_from_this());
        underlyingSession_ = URLSession::make(
            configuration_, std::make_shared<PlatformDelegate>(std::move(self)), delegateQueue_);
    });
    return underlyingSession_;
}

std::shared_ptr<URLSessionConfiguration> VKTHTTPSession::configuration() const {
    // Asking for the configuration creates the platform session if there is none yet.
    return underlyingSession()->configuration();
}

std::shared_ptr<VKTHTTPSessionDelegate> VKTHTTPSession::delegate() const {
    // Returns a copy taken under the lock, so the caller can use the delegate after
    // sessionDidBecomeInvalid has moved it out of the member.
    veltra::MutexLock lock(delegateMutex_);
    return delegate_;
}

std::shared_ptr<OperationQueue> VKTHTTPSession::delegateQueue() const {
    return delegateQueue_;
}

std::string VKTHTTPSession::description() const {
    return fmt::format("VKTHTTPSession<{}>", static_cast<const void*>(this));
}

// --- Preparing requests

bool VKTHTTPSession::isServerURL(const URL& url) {
    const auto& settings = VKTVeltra::shared();
    for (const auto& candidate :
         {settings->serverURL(), settings->runtimeURL(), settings->serviceURL()}) {
        // One match among the three is enough, and the path plays no part. URLs that are not
        // configured are skipped; with none configured nothing matches and no token is sent.
        if (candidate && isSameOrigin(url, *candidate))
            return true;
    }
    return false;
}

URLRequest VKTHTTPSession::prepareURLRequest(URLRequest request, bool shouldAuthenticate,
                                             bool sendChannelIdHeader) const {
    // The token replaces an Authorization field that is already there, whereas the user agent and
    // the channel header only fill a gap. makeRetryTask depends on this: it passes in the request
    // with the refused token and gets it back with the fresh one.
    if (shouldAuthenticate && request.url() && isServerURL(*request.url())) {
        if (auto authenticator = VKTHTTPSessionAuthenticating::defaultAuthenticator()) {
            if (auto token = authenticator->accessToken())
                request.setValue("Bearer " + *token, "Authorization");
        }
    }
    if (!request.value("User-Agent"))
        request.setValue(VKTVeltra::shared()->userAgent(), "User-Agent");
    if (sendChannelIdHeader && !request.value("Veltra-Channel-Id")) {
        if (auto channelId = VKTVeltra::shared()->channelId())
            request.setValue(*channelId, "Veltra-Channel-Id");
    }
    return request;
}

VKTHTTPSession::PreparedRequest VKTHTTPSession::prepare(const VKTHTTPRequest& request) const {
    // A request that cannot be built must not throw at the caller of send. It travels as a failure
    // next to a bare request for the same URL, which is enough to make a platform task;
    // registerTask then arranges that the task fails when resumed.
    try {
        return {prepareURLRequest(request.urlRequest(), request.shouldAuthenticate(),
                                  request.sendChannelIdHeader()),
                nullptr};
    } catch (...) {
        // Nothing goes out: resuming the task delivers the failure.
        return {URLRequest(request.url()),
                wrappedError(errorFromException(std::current_exception()))};
    }
}

VKTHTTPSession::PreparedRequest VKTHTTPSession::prepareInMemory(
    const VKTHTTPRequest& request) const {
    auto prepared = prepare(request);
    // The request's own bound wins, be it smaller or larger than the default of 64 * 1024 * 1024 =
    // 67108864 bytes. stream and download go through prepare alone and get no bound here.
    prepared.request.setMaximumBodySize(request.maximumBodySize().value_or(defaultMaximumBodySize));
    return prepared;
}

std::shared_ptr<URLSessionUploadTask> VKTHTTPSession::makeUploadTask(const VKTHTTPRequest& request,
                                                                     URLRequest prepared) const {
    if (const auto* fileRequest = dynamic_cast<const VKTFileRequest*>(&request)) {
        // The platform reads the body from the file given to uploadTask, so the request must not
        // carry a second one as data or as a stream.
        prepared.setHTTPBody(std::nullopt);
        prepared.setHTTPBodyStream(nullptr);
        return underlyingSession()->uploadTask(prepared, fileRequest->fileURL());
    }
    // An upload without a body sends an empty one.
    return underlyingSession()->uploadTask(prepared, request.body().value_or(Bytes{}));
}

VKTHTTPSession::ResumedRequest VKTHTTPSession::resumedRequest(
    const URLSessionDownloadTask& platformTask) const {
    // The request goes out, and becomes current, only once the task is resumed.
    auto current = platformTask.currentRequest();
    if (!current)
        current = platformTask.originalRequest();
    std::optional<VKTHTTPRequest::Method> method;
    std::optional<URL> url;
    if (current) {
        method = VKTHTTPRequest::methodFromRawValue(current->httpMethod());
        url = current->url();
    }
    if (method && url)
        return {std::make_shared<VKTHTTPRequest>(*method, *url, 60), nullptr};
    // The typed task needs a request object in any case, so GET and, without a URL, a blank page
    // fill in. Nothing is sent from these values: the platform task keeps its own request.
    auto request = std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get,
                                                    url.value_or(*URL::make("about:blank")), 60);
    if (!current)
        return {request, nullptr};  // the platform task fails by itself when resumed
    return {request, std::make_shared<const VKTHTTPError>(
                         VKTHTTPError::StatusCode::unknown,
                         std::make_shared<const URLError>(URLError::cannotDecodeRawData))};
}

// --- The task table

void VKTHTTPSession::registerTask(const std::shared_ptr<VKTAnyHTTPSessionTask>& task,
                                  HTTPErrorPtr failure) {
    // The failure is stored before the task enters the table, and makeTask returns the task only
    // after that, so nobody can resume it without its failure.
    if (failure)
        task->failWhenResumed(std::move(failure));
    // The identifier is unique only within one platform session, which is enough because each
    // session has its own table.
    const auto identifier = task->underlyingTask()->taskIdentifier();
    veltra::MutexLock lock(tasksMutex_);
    tasksById_[identifier] = task;
}

std::shared_ptr<VKTAnyHTTPSessionTask> VKTHTTPSession::unregisterTask(
    const VKTAnyHTTPSessionTask& task) {
    const auto identifier = task.underlyingTask()->taskIdentifier();
    veltra::MutexLock lock(tasksMutex_);
    // A task that is not in the table gives null, so unregistering twice does no harm. The entry's
    // reference leaves with the return value, so if it is the last one the task is destroyed after
    // the lock is released.
    auto node = tasksById_.extract(identifier);
    return node ? std::move(node.mapped()) : nullptr;
}

void VKTHTTPSession::replaceUnderlyingTask(const VKTAnyHTTPSessionTask& task,
                                           const std::shared_ptr<URLSessionTask>& newTask) {
    // Has to run before task.retry(), while the task still reports its old platform task. With
    // identifiers 7 and 12 the entry moves from 7 to 12, and late callbacks for 7 no longer find
    // it. A task that has left the table is not put back.
    const auto oldIdentifier = task.underlyingTask()->taskIdentifier();
    veltra::MutexLock lock(tasksMutex_);
    auto node = tasksById_.extract(oldIdentifier);
    if (node)
        tasksById_[newTask->taskIdentifier()] = std::move(node.mapped());
}

std::shared_ptr<VKTAnyHTTPSessionTask> VKTHTTPSession::task(
    const std::shared_ptr<URLSessionTask>& platformTask) {
    {
        // The lock ends with this block, before any restoration: a delegate that adopts the
        // platform task through upload or download gets to registerTask, which takes the same
        // mutex.
        veltra::MutexLock lock(tasksMutex_);
        auto found = tasksById_.find(platformTask->taskIdentifier());
        if (found != tasksById_.end())
            return found->second;
    }
    // Only a configuration with an identifier, a background one, can have platform tasks that
    // outlived the process that made them. For other sessions an unknown task is one that was
    // already unregistered.
    if (!configuration_->identifier())
        return nullptr;
    auto proposed = VKTHTTPRequest::request(platformTask->originalRequest());
    if (!proposed)
        return nullptr;
    auto restored = restoreTask(platformTask, proposed);
    if (restored) {
        // A typed task around another platform task would sit in the table under that one's
        // identifier, and this task's callbacks would go to the wrong place.
        veltra::precondition(
            restored->underlyingTask()->taskIdentifier() == platformTask->taskIdentifier(),
            "The restored task does not wrap the platform task it was restored from");
    }
    return restored;
}

std::shared_ptr<VKTAnyHTTPSessionTask> VKTHTTPSession::restoreTask(
    const std::shared_ptr<URLSessionTask>& platformTask,
    const std::shared_ptr<VKTHTTPRequest>& proposedRequest) {
    // Restoring takes a delegate, since only the app knows which handler belongs to the task.
    // Without one, or after invalidation, the platform task stays untyped and its callbacks are
    // dropped.
    auto owner = delegate();
    if (!owner)
        return nullptr;
    auto self = shared_from_this();
    if (auto upload = std::dynamic_pointer_cast<URLSessionUploadTask>(platformTask)) {
        auto restored = owner->httpSessionRestoreTask(self, upload, proposedRequest);
        // Null is a valid answer and means that the delegate does not want the task. Otherwise the
        // exact template arguments matter: instances with other request or response types are
        // unrelated classes, and the cast fails for them.
        veltra::precondition(
            !restored || dynamic_cast<VKTHTTPSessionUploadTask<VKTHTTPRequest, VKTHTTPResponse>*>(
                             restored.get()),
            "A restored upload task must be a VKTHTTPSessionUploadTask<VKTHTTPRequest, "
            "VKTHTTPResponse>");
        return restored;
    }
    if (auto download = std::dynamic_pointer_cast<URLSessionDownloadTask>(platformTask)) {
        auto restored = owner->httpSessionRestoreTask(self, download, proposedRequest);
        veltra::precondition(
            !restored || dynamic_cast<VKTHTTPSessionDownloadTask<VKTHTTPRequest, VKTFileResponse>*>(
                             restored.get()),
            "A restored download task must be a VKTHTTPSessionDownloadTask<VKTHTTPRequest, "
            "VKTFileResponse>");
        return restored;
    }
    // Plain data tasks are not restored.
    return nullptr;
}

void VKTHTTPSession::allTasks(
    DroppableCompletionHandler<void(std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>>)>
        completion) {
    // A weak reference, so that a pending enumeration does not keep the session alive; if it is
    // gone by then, the handler is dropped uncalled.
    std::weak_ptr<VKTHTTPSession> weakSelf = shared_from_this();
    underlyingSession()->getAllTasks(
        [weakSelf, completion = std::move(completion)](
            std::vector<std::shared_ptr<URLSessionTask>> platformTasks) mutable {
            auto self = weakSelf.lock();
            if (!self)
                return;
            std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> tasks;
            for (const auto& platformTask : platformTasks) {
                // In a background session this lookup can restore tasks through the delegate, so
                // listing them also fills the table. Platform tasks without a typed one are left
                // out.
                if (auto typed = self->task(platformTask))
                    tasks.push_back(std::move(typed));
            }
            completion(std::move(tasks));
        });
}

void VKTHTTPSession::finishTasksAndInvalidate() {
    if (isShared_)
        return;
    // Set before the platform call, so that a retry step that reads it from then on finishes its
    // task instead of asking an invalidated session for a new one. The next line creates the
    // platform session if it was never used, so the invalidation callback still comes and the
    // delegate is told.
    isInvalidated_ = true;
    underlyingSession()->finishTasksAndInvalidate();
}

void VKTHTTPSession::invalidateAndCancel() {
    if (isShared_)
        return;
    // Set first for the same reason as in finishTasksAndInvalidate.
    isInvalidated_ = true;
    underlyingSession()->invalidateAndCancel();
}

void VKTHTTPSession::flush(CompletionHandler<void()> completion) {
    // The wrapper makes the handler optional: an empty one is tested when the platform calls back,
    // not passed on.
    underlyingSession()->flush([completion = std::move(completion)]() mutable {
        if (completion)
            completion();
    });
}

void VKTHTTPSession::reset(CompletionHandler<void()> completion) {
    underlyingSession()->reset([completion = std::move(completion)]() mutable {
        if (completion)
            completion();
    });
}

// --- Platform callbacks

void VKTHTTPSession::taskDidReceiveChallenge(
    const std::shared_ptr<URLSessionTask>& /*platformTask*/,
    const URLAuthenticationChallenge& /*challenge*/,
    URLSessionDelegate::ChallengeCompletion completion) {
    veltra::dcheckOnQueue(*delegateQueue_);
    // The 401 is delivered as the server sent it, body and fields, and completes as any other
    // answer does (a refused token is refreshed there).
    completion(AuthChallengeDisposition::rejectProtectionSpace, nullptr);
}

std::optional<URLRequest> VKTHTTPSession::redirectedRequest(const URLSessionTask& platformTask,
                                                            URLRequest newRequest) const {
    // Compares with the first request of the chain, not with the previous hop. From A to B and
    // back to A, the credential is removed at B and set again at A.
    const auto original = platformTask.originalRequest();
    if (!original || !original->url() || !newRequest.url())
        return newRequest;
    // The credential follows only to where it was meant for: never to another host, port or
    // scheme (and so never from https down to plain http).
    if (auto authorization = original->value("Authorization");
        authorization && isSameOrigin(*original->url(), *newRequest.url())) {
        newRequest.setValue(*authorization, "Authorization");
    } else {
        // Clears whatever the proposed request carries, also when the original had no credential.
        newRequest.setValue(std::nullopt, "Authorization");
    }
    return newRequest;
}

void VKTHTTPSession::taskDidComplete(const std::shared_ptr<URLSessionTask>& platformTask,
                                     const ErrorPtr& error) {
    veltra::dcheckOnQueue(*delegateQueue_);
    auto typed = task(platformTask);
    if (!typed)
        return;
    // Already finished, for instance by a cancellation: only the table entry is left to remove,
    // and the caller must not hear a second result.
    if (typed->state() == VKTAnyHTTPSessionTask::State::completed) {
        unregisterTask(*typed);
        return;
    }
    // A transport error comes before the task's own: the exchange did not end properly, so a 401
    // seen earlier does not start a refresh.
    if (error) {
        finishAndUnregister(typed, wrappedError(error));
        return;
    }
    auto typedError = typed->error();
    if (typedError && typedError->statusCode() == VKTHTTPError::StatusCode::unauthorized) {
        // The response's URL is the one that answered after all redirects, which can differ from
        // the URL that was asked.
        const auto response = platformTask->response();
        reauthenticateOrFinish(typed, typedError,
                               response ? response->url() : std::optional<URL>{});
        return;
    }
    finishAndUnregister(typed, typedError);
}

void VKTHTTPSession::reauthenticateOrFinish(const std::shared_ptr<VKTAnyHTTPSessionTask>& task,
                                            const HTTPErrorPtr& unauthorizedError,
                                            const std::optional<URL>& answeredBy) {
    // A fresh token is only worth something to the server that refused the old one.
    if (answeredBy && isServerURL(*answeredBy) && isAuthenticatedRequest(*task) &&
        task->shouldReauthenticateWhenUnauthorized()) {
        // Reached at most once for a task in the normal course, because retryAfterReauthentication
        // turns shouldReauthenticateWhenUnauthorized off before it sends the request again. An
        // answer without a known URL counts as foreign and is delivered as it is.
        reauthenticate(task, unauthorizedError);
        return;
    }
    finishAndUnregister(task, unauthorizedError);
}

void VKTHTTPSession::sessionDidBecomeInvalid(const ErrorPtr& error) {
    veltra::dcheckOnQueue(*delegateQueue_);
    std::map<std::uint64_t, std::shared_ptr<VKTAnyHTTPSessionTask>> remaining;
    {
        veltra::MutexLock lock(tasksMutex_);
        // The table is emptied under the lock and the tasks are finished outside it, since a
        // caller's handler may use this session again and need the same mutex.
        remaining.swap(tasksById_);
    }
    // Nothing will come for them any more: their callers hear it instead of waiting forever.
    // A task whose tokens are being refreshed is finished by its retry step instead.
    for (const auto& [identifier, remainingTask] : remaining) {
        if (remainingTask->state() != VKTAnyHTTPSessionTask::State::completed &&
            !awaitingReauthentication_.contains(remainingTask.get()))
            remainingTask->finish(cancellationError());
    }
    std::shared_ptr<VKTHTTPSessionDelegate> owner;
    {
        veltra::MutexLock lock(delegateMutex_);
        // Moved out, not copied: delegate() returns nothing from here on, and the session's
        // reference ends with this method, so a delegate that owns the session does not form a
        // lasting cycle with it.
        owner = std::move(delegate_);
    }
    if (owner) {
        ErrorPtr reported = error;
        // Only errors of the URL loading domain are extended; others, and null for a requested
        // invalidation, are reported unchanged.
        if (error && error->domain() == NSURLErrorDomain)
            reported = extendedError(*error);
        owner->httpSessionDidBecomeInvalid(shared_from_this(), reported);
    }
}

void VKTHTTPSession::sessionDidFinishEvents() {
    if (auto owner = delegate())
        owner->httpSessionDidFinishEvents(shared_from_this());
}

// --- Finishing and re-authentication

void VKTHTTPSession::finishAndUnregister(const std::shared_ptr<VKTAnyHTTPSessionTask>& task,
                                         const HTTPErrorPtr& error) {
    // Finished first, so the task can still be looked up while finish runs. For a task that
    // sessionDidBecomeInvalid took out of the table, the second step does nothing.
    task->finish(error);
    unregisterTask(*task);
}

bool VKTHTTPSession::isAuthenticatedRequest(const VKTAnyHTTPSessionTask& task) const {
    const auto& request = task.anyRequest();
    if (!request)
        return false;
    // The same two conditions under which prepareURLRequest adds a token, so the answer needs no
    // look at what was sent. The lines below cover a caller who set a bearer token by hand.
    if (request->shouldAuthenticate() && isServerURL(request->url()))
        return true;
    const auto& fields = request->headerFields();
    const auto authorization = fields.find("Authorization");
    return authorization != fields.end() && startsWithBearer(authorization->second);
}

bool VKTHTTPSession::canSendAgain(const VKTAnyHTTPSessionTask& task) const {
    // Asked before the refresh, so that no tokens are refreshed for a request that could not be
    // repeated. Uploads from a file pass, because makeUploadTask took the stream out of their
    // request.
    const auto original = task.underlyingTask()->originalRequest();
    if (!original)
        return false;
    // A stream is read once; only a file's stream can be made again.
    if (original->httpBodyStream())
        return dynamic_cast<const VKTFileRequest*>(task.anyRequest().get()) != nullptr;
    return true;
}

void VKTHTTPSession::reauthenticate(const std::shared_ptr<VKTAnyHTTPSessionTask>& task,
                                    const HTTPErrorPtr& unauthorizedError) {
    veltra::dcheckOnQueue(*delegateQueue_);
    auto authenticator = VKTHTTPSessionAuthenticating::defaultAuthenticator();
    if (VKTVeltra::shared()->skyrampMode() || !authenticator || !canSendAgain(*task)) {
        finishAndUnregister(task, unauthorizedError);
        return;
    }
    // The set holds raw pointers; they stay valid because the block below, and then the call to
    // continueAfterReauthentication, hold the task. While it is listed, invalidation leaves it
    // alone, so it is not finished twice.
    awaitingReauthentication_.insert(task.get());
    auto self = shared_from_this();
    DispatchQueue::main()->async(
        [authenticator, task, self] { authenticator->refreshTokens(task, self); });
}

void VKTHTTPSession::continueAfterReauthentication(std::shared_ptr<VKTAnyHTTPSessionTask> task,
                                                   ErrorPtr error) {
    auto self = shared_from_this();
    // The answer may come on any thread; the retry step touches the task's state and the waiting
    // set, so it moves to the delegate queue. The block keeps session and task alive until then.
    delegateQueue_->addOperation([self, task = std::move(task), error = std::move(error)] {
        self->retryAfterReauthentication(task, error);
    });
}

void VKTHTTPSession::retryAfterReauthentication(const std::shared_ptr<VKTAnyHTTPSessionTask>& task,
                                                const ErrorPtr& error) {
    veltra::dcheckOnQueue(*delegateQueue_);
    // Comes before every exit below: a pointer left behind would make a later invalidation skip
    // the task, and could match a new task at the same address.
    awaitingReauthentication_.erase(task.get());
    if (task->state() == VKTAnyHTTPSessionTask::State::completed) {
        unregisterTask(*task);
        return;
    }
    if (task->state() != VKTAnyHTTPSessionTask::State::running) {
        // Cancelled while the tokens were refreshed.
        finishAndUnregister(task, cancellationError());
        return;
    }
    if (error) {
        auto authenticator = VKTHTTPSessionAuthenticating::defaultAuthenticator();
        // Only an expired session invalidates the authenticator. Any other failure, such as a lost
        // connection, ends this task and leaves the sign-in as it is.
        if (authenticator && authenticator->isSessionExpiredError(*error)) {
            DispatchQueue::main()->async(
                [authenticator, error] { authenticator->invalidate(error); });
        }
        // The caller gets the refresh's error instead of the 401. Unlike wrappedError this wraps a
        // VKTHTTPError too, so the status of the refresh is not taken for that of the request.
        finishAndUnregister(
            task, std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode::unknown, error));
        return;
    }
    // Has to be tested before makeRetryTask, because an invalidated platform session accepts no
    // new tasks.
    if (isInvalidated_) {
        VKTLogDebug(description(), [&] {
            return "Cannot retry task " + task->description() + " on invalidated session.";
        });
        finishAndUnregister(task, std::make_shared<const VKTHTTPError>(
                                      VKTHTTPError::StatusCode::unknown, UserInfo{}));
        return;
    }
    auto newTask = makeRetryTask(*task);
    if (!newTask) {
        finishAndUnregister(task, std::make_shared<const VKTHTTPError>(
                                      VKTHTTPError::StatusCode::unknown, UserInfo{}));
        return;
    }
    // The order of these three steps matters. Switching re-authentication off first makes a second
    // 401 final instead of starting an endless loop; the table must know the new identifier before
    // retry puts the new platform task to work and its callbacks arrive.
    task->setShouldReauthenticateWhenUnauthorized(false);
    replaceUnderlyingTask(*task, newTask);
    task->retry(newTask);
}

std::shared_ptr<URLSessionTask> VKTHTTPSession::makeRetryTask(
    const VKTAnyHTTPSessionTask& task) const {
    const auto current = task.underlyingTask();
    // The original request, not the current one, so the retry starts at the first URL again and
    // not at a redirect's target.
    auto original = current->originalRequest();
    if (!original)
        return nullptr;
    // Authentication is always asked for, to swap the refused token for the new one; it still
    // reaches only the configured server. The channel header is not asked for, since the copy
    // already has it if the first attempt did.
    URLRequest request = prepareURLRequest(*original, true, false);
    const auto* fileRequest = dynamic_cast<const VKTFileRequest*>(task.anyRequest().get());
    // A download starts again from the beginning; the refused attempt left only an error body.
    if (std::dynamic_pointer_cast<URLSessionDownloadTask>(current))
        return underlyingSession()->downloadTask(request);
    if (std::dynamic_pointer_cast<URLSessionUploadTask>(current)) {
        if (fileRequest) {
            request.setHTTPBodyStream(nullptr);
            return underlyingSession()->uploadTask(request, fileRequest->fileURL());
        }
        // The body comes from the typed request, as in makeUploadTask, because the platform was
        // given it apart from the URL request.
        return underlyingSession()->uploadTask(request,
                                               task.anyRequest()->body().value_or(Bytes{}));
    }
    if (request.httpBodyStream()) {
        if (!fileRequest)
            return nullptr;
        // The first attempt has used up its stream, so the file is opened anew. Body data, unlike
        // a stream, is simply part of the copied request and needs no such step.
        request.setHTTPBodyStream(InputStream::make(fileRequest->fileURL()));
    }
    return underlyingSession()->dataTask(request);
}
