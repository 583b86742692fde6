#pragma once
// The HTTP client of the SDK. It owns one platform URLSession, is its delegate, and turns typed
// requests into typed tasks whose completion handler receives the typed response or a
// VKTHTTPError. Before a request goes out it adds the user agent, the channel header when asked,
// and - only for the configured server's own scheme, host and port - the signed-in user's bearer
// token. A request that carried the token and met 401 is sent once more after the
// authentication session refreshed the tokens.
//
// Tasks come back suspended; resume them (or run them with VKTHTTPSessionTaskOperation). The
// platform's callbacks run one at a time on the delegate queue. A session other than the shared
// one lives, with its delegate, until it is invalidated; invalidation completes every task it
// still holds with a cancellation error.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/URLLoading/URLSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTFileResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionDelegate.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionTask.h"

class VKTHTTPSession : public std::enable_shared_from_this<VKTHTTPSession> {
  public:
    template <class U>
    using Handler = CompletionHandler<void(Result<std::shared_ptr<U>>)>;
    using HTTPErrorPtr = VKTAnyHTTPSessionTask::HTTPErrorPtr;

    // The largest body that send and upload keep in memory unless the request sets its own
    // bound: 64 MiB. Larger bodies are for stream and download, which never hold them whole.
    static constexpr std::int64_t defaultMaximumBodySize = 64 * 1024 * 1024;

    // The default configuration, no delegate; it cannot be invalidated.
    static const std::shared_ptr<VKTHTTPSession>& shared();

    // Sets the delegate queue's maximum concurrency to 1 and gives the configuration the
    // settings' HTTP cache unless it carries a VKTHTTPCache: both objects are the caller's own.
    // Without a delegate queue the session makes one.
    VKTHTTPSession(std::shared_ptr<URLSessionConfiguration> configuration,
                   std::shared_ptr<VKTHTTPSessionDelegate> delegate = nullptr,
                   std::shared_ptr<OperationQueue> delegateQueue = nullptr);
    virtual ~VKTHTTPSession();
    VKTHTTPSession(const VKTHTTPSession&) = delete;
    VKTHTTPSession& operator=(const VKTHTTPSession&) = delete;

    // The platform session's copy.
    virtual std::shared_ptr<URLSessionConfiguration> configuration() const;
    // Nothing once the session became invalid.
    virtual std::shared_ptr<VKTHTTPSessionDelegate> delegate() const;
    virtual std::shared_ptr<OperationQueue> delegateQueue() const;
    std::string description() const;

    // --- The send family: typed tasks, registered and suspended.
    template <class U = VKTHTTPResponse, class T>
    std::shared_ptr<VKTHTTPSessionTask<T, U>> send(std::shared_ptr<T> request,
                                                   Handler<U> completionHandler = nullptr) {
        auto prepared = prepareInMemory(*request);
        return makeTask<VKTHTTPSessionTask>(std::move(request),
                                            underlyingSession()->dataTask(prepared.request),
                                            std::move(completionHandler), prepared.failure);
    }
    // A VKTFileRequest (a multipart request too) sends its file, any other request its body.
    template <class U = VKTHTTPResponse, class T>
    std::shared_ptr<VKTHTTPSessionTask<T, U>> upload(std::shared_ptr<T> request,
                                                     Handler<U> completionHandler = nullptr) {
        auto prepared = prepareInMemory(*request);
        auto platformTask = makeUploadTask(*request, std::move(prepared.request));
        return makeTask<VKTHTTPSessionUploadTask>(std::move(request), std::move(platformTask),
                                                  std::move(completionHandler), prepared.failure);
    }
    template <class U = VKTBodyStreamResponse, class T>
    std::shared_ptr<VKTHTTPSessionStreamTask<T, U>> stream(std::shared_ptr<T> request,
                                                           Handler<U> completionHandler = nullptr) {
        auto prepared = prepare(*request);
        return makeTask<VKTHTTPSessionStreamTask>(std::move(request),
                                                  underlyingSession()->dataTask(prepared.request),
                                                  std::move(completionHandler), prepared.failure);
    }
    template <class U = VKTFileResponse, class T>
    std::shared_ptr<VKTHTTPSessionDownloadTask<T, U>> download(
        std::shared_ptr<T> request, Handler<U> completionHandler = nullptr) {
        auto prepared = prepare(*request);
        return makeTask<VKTHTTPSessionDownloadTask>(
            std::move(request), underlyingSession()->downloadTask(prepared.request),
            std::move(completionHandler), prepared.failure);
    }
    // Goes on with a cancelled or failed download; the request is a GET-like description of the
    // resumed task (60 s time-out), without header preparation.
    template <class U = VKTFileResponse>
    std::shared_ptr<VKTHTTPSessionDownloadTask<VKTHTTPRequest, U>> download(
        const Bytes& resumeData, Handler<U> completionHandler = nullptr) {
        auto platformTask = underlyingSession()->downloadTask(resumeData);
        auto resumed = resumedRequest(*platformTask);
        return makeTask<VKTHTTPSessionDownloadTask>(std::move(resumed.request),
                                                    std::move(platformTask),
                                                    std::move(completionHandler), resumed.failure);
    }
    // Adopt a platform task already under way (background sessions); the task is running.
    template <class U = VKTHTTPResponse, class T>
    std::shared_ptr<VKTHTTPSessionTask<T, U>> upload(
        std::shared_ptr<T> request, std::shared_ptr<URLSessionUploadTask> underlyingTask,
        Handler<U> completionHandler = nullptr) {
        return makeTask<VKTHTTPSessionUploadTask>(std::move(request), std::move(underlyingTask),
                                                  std::move(completionHandler), nullptr, true);
    }
    template <class U = VKTFileResponse, class T>
    std::shared_ptr<VKTHTTPSessionTask<T, U>> download(
        std::shared_ptr<T> request, std::shared_ptr<URLSessionDownloadTask> underlyingTask,
        Handler<U> completionHandler = nullptr) {
        return makeTask<VKTHTTPSessionDownloadTask>(std::move(request), std::move(underlyingTask),
                                                    std::move(completionHandler), nullptr, true);
    }

    // The typed tasks of the platform session's current tasks, on the delegate queue; never
    // called once the session is gone.
    virtual void allTasks(
        DroppableCompletionHandler<void(std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>>)>
            completion);
    // Neither does anything on the shared session.
    virtual void finishTasksAndInvalidate();
    virtual void invalidateAndCancel();
    virtual void flush(CompletionHandler<void()> completion);
    virtual void reset(CompletionHandler<void()> completion);

    // --- Re-authentication and request preparation.
    // A copy with "Authorization: Bearer <token>" (the configured server only, when a token
    // exists and asked for), "User-Agent" unless set, and "Veltra-Channel-Id" when asked, known
    // and not set. Header names match in any letter case.
    URLRequest prepareURLRequest(URLRequest request, bool shouldAuthenticate,
                                 bool sendChannelIdHeader) const;
    // The authentication session's answer to refreshTokens(); any thread, exactly once.
    void continueAfterReauthentication(std::shared_ptr<VKTAnyHTTPSessionTask> task, ErrorPtr error);
    // The typed task of a platform task: the table's, else (background sessions) the delegate's
    // restoration.
    std::shared_ptr<VKTAnyHTTPSessionTask> task(
        const std::shared_ptr<URLSessionTask>& platformTask);
    // Whether the task's request carried the bearer token.
    bool isAuthenticatedRequest(const VKTAnyHTTPSessionTask& task) const;
    // Whether a URL addresses the configured server (server, runtime or service URL): the same
    // scheme, host (any case) and port. Only such URLs receive the bearer token.
    static bool isServerURL(const URL& url);

  private:
    class PlatformDelegate;
    friend class PlatformDelegate;
    struct PreparedRequest {
        URLRequest request;
        HTTPErrorPtr failure;
    };
    struct ResumedRequest {
        std::shared_ptr<VKTHTTPRequest> request;
        HTTPErrorPtr failure;
    };

    // A typed task of the given class, registered before anybody can resume it.
    template <template <class, class> class Task, class U, class T>
    std::shared_ptr<Task<T, U>> makeTask(std::shared_ptr<T> request,
                                         std::shared_ptr<URLSessionTask> platformTask,
                                         Handler<U> completionHandler, HTTPErrorPtr failure,
                                         bool running = false) {
        auto task = std::make_shared<Task<T, U>>(std::move(request), std::move(platformTask),
                                                 std::move(completionHandler));
        if (running)
            task->markRunning();
        registerTask(task, std::move(failure));
        return task;
    }

    const std::shared_ptr<URLSession>& underlyingSession() const;
    PreparedRequest prepare(const VKTHTTPRequest& request) const;
    // For tasks whose body is collected in memory: bounded by the request's maximum body size.
    PreparedRequest prepareInMemory(const VKTHTTPRequest& request) const;
    std::shared_ptr<URLSessionUploadTask> makeUploadTask(const VKTHTTPRequest& request,
                                                         URLRequest prepared) const;
    ResumedRequest resumedRequest(const URLSessionDownloadTask& platformTask) const;
    void registerTask(const std::shared_ptr<VKTAnyHTTPSessionTask>& task, HTTPErrorPtr failure);
    std::shared_ptr<VKTAnyHTTPSessionTask> unregisterTask(const VKTAnyHTTPSessionTask& task);
    void replaceUnderlyingTask(const VKTAnyHTTPSessionTask& task,
                               const std::shared_ptr<URLSessionTask>& newTask);
    std::shared_ptr<VKTAnyHTTPSessionTask> restoreTask(
        const std::shared_ptr<URLSessionTask>& platformTask,
        const std::shared_ptr<VKTHTTPRequest>& proposedRequest);

    // Platform callbacks, on the delegate queue.
    void taskDidReceiveChallenge(const std::shared_ptr<URLSessionTask>& platformTask,
                                 const URLAuthenticationChallenge& challenge,
                                 URLSessionDelegate::ChallengeCompletion completion);
    std::optional<URLRequest> redirectedRequest(const URLSessionTask& platformTask,
                                                URLRequest newRequest) const;
    void taskDidComplete(const std::shared_ptr<URLSessionTask>& platformTask,
                         const ErrorPtr& error);
    void sessionDidBecomeInvalid(const ErrorPtr& error);
    void sessionDidFinishEvents();

    void finishAndUnregister(const std::shared_ptr<VKTAnyHTTPSessionTask>& task,
                             const HTTPErrorPtr& error);
    // Re-authenticates when the 401 came from the server itself (not from an origin that a
    // redirect led to) for a request that carried the bearer token; otherwise delivers the 401.
    void reauthenticateOrFinish(const std::shared_ptr<VKTAnyHTTPSessionTask>& task,
                                const HTTPErrorPtr& unauthorizedError,
                                const std::optional<URL>& answeredBy);
    void reauthenticate(const std::shared_ptr<VKTAnyHTTPSessionTask>& task,
                        const HTTPErrorPtr& unauthorizedError);
    void retryAfterReauthentication(const std::shared_ptr<VKTAnyHTTPSessionTask>& task,
                                    const ErrorPtr& error);
    std::shared_ptr<URLSessionTask> makeRetryTask(const VKTAnyHTTPSessionTask& task) const;
    bool canSendAgain(const VKTAnyHTTPSessionTask& task) const;

    std::shared_ptr<URLSessionConfiguration> configuration_;
    std::shared_ptr<OperationQueue> delegateQueue_;
    mutable std::once_flag sessionOnce_;
    mutable std::shared_ptr<URLSession> underlyingSession_;
    std::atomic<bool> isInvalidated_{false};
    bool isShared_ = false;

    mutable veltra::Mutex delegateMutex_;
    std::shared_ptr<VKTHTTPSessionDelegate> delegate_ GUARDED_BY(delegateMutex_);

    // Tasks whose tokens are being refreshed: their retry step finishes them. Delegate queue only.
    std::set<const VKTAnyHTTPSessionTask*> awaitingReauthentication_;

    veltra::Mutex tasksMutex_;
    std::map<std::uint64_t, std::shared_ptr<VKTAnyHTTPSessionTask>> tasksById_
        GUARDED_BY(tasksMutex_);
};
