#pragma once
// What a URL session tells its delegate, and asks it. Every call runs on the session's delegate
// queue, one at a time, in the order of the events. Each has a default; a delegate overrides
// the ones it cares about. A completion handler given to a call must be called exactly once,
// from any thread, now or later.

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/URLAuthenticationChallenge.h"
#include "Platform/URLLoading/URLCache.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/URLLoading/URLSessionTaskMetrics.h"

class InputStream;
class URLSession;
class URLSessionTask;
class URLSessionDataTask;
class URLSessionDownloadTask;

enum class URLSessionResponseDisposition {
    cancel = 0,
    allow = 1,
    // Not supported: taken as allow.
    becomeDownload = 2,
    becomeStream = 3,
};

class URLSessionDelegate {
  public:
    using SessionPtr = std::shared_ptr<URLSession>;
    using TaskPtr = std::shared_ptr<URLSessionTask>;
    using DataTaskPtr = std::shared_ptr<URLSessionDataTask>;
    using DownloadTaskPtr = std::shared_ptr<URLSessionDownloadTask>;
    using ChallengeCompletion =
        CompletionHandler<void(AuthChallengeDisposition, std::shared_ptr<URLCredential>)>;

    virtual ~URLSessionDelegate() = default;

    // --- The session.
    // The last call; the session then releases its delegate.
    virtual void didBecomeInvalid(const SessionPtr& session, const ErrorPtr& error);
    // A server-trust challenge, once per origin, before the session first connects to it.
    // Certificate and host name verification stay on whatever the answer; cancelling fails the
    // tasks for that origin.
    virtual void didReceiveChallenge(const SessionPtr& session,
                                     const URLAuthenticationChallenge& challenge,
                                     ChallengeCompletion completion);
    // A background session delivered every event of the tasks it took up again.
    virtual void didFinishEvents(const SessionPtr& session);

    // --- Any task.
    // The default follows the redirect; nothing delivers the redirect response itself.
    virtual void willPerformHTTPRedirection(
        const SessionPtr& session, const TaskPtr& task,
        const std::shared_ptr<const HTTPURLResponse>& response, URLRequest newRequest,
        CompletionHandler<void(std::optional<URLRequest>)> completion);
    // A 401 whose scheme the session can answer (Basic, Digest, NTLM, Negotiate). The default
    // answers with the URL's user and password when it has them, else delivers the 401.
    virtual void didReceiveTaskChallenge(const SessionPtr& session, const TaskPtr& task,
                                         const URLAuthenticationChallenge& challenge,
                                         ChallengeCompletion completion);
    // A redirect that keeps the method must send a body stream again; nothing fails the task.
    virtual void needNewBodyStream(
        const SessionPtr& session, const TaskPtr& task,
        CompletionHandler<void(std::shared_ptr<InputStream>)> completion);
    virtual void didSendBodyData(const SessionPtr& session, const TaskPtr& task,
                                 std::int64_t bytesSent, std::int64_t totalBytesSent,
                                 std::int64_t totalBytesExpectedToSend);
    virtual void didFinishCollectingMetrics(const SessionPtr& session, const TaskPtr& task,
                                            const URLSessionTaskMetrics& metrics);
    // The last call for a task; `error` is null on success.
    virtual void didComplete(const SessionPtr& session, const TaskPtr& task, const ErrorPtr& error);

    // --- Data and upload tasks.
    // No data arrives before the answer.
    virtual void didReceiveResponse(
        const SessionPtr& session, const DataTaskPtr& task, const URLResponsePtr& response,
        CompletionHandler<void(URLSessionResponseDisposition)> completion);
    virtual void didReceiveData(const SessionPtr& session, const DataTaskPtr& task,
                                const Bytes& data);
    // The same call with the bytes handed over, which is how sessions make it: a delegate that
    // keeps or passes the bytes on moves them instead of copying. By default it calls
    // didReceiveData() above.
    virtual void didReceiveOwnedData(const SessionPtr& session, const DataTaskPtr& task,
                                     Bytes data);
    // The answer is stored (nothing: not stored).
    virtual void willCacheResponse(const SessionPtr& session, const DataTaskPtr& task,
                                   const CachedURLResponsePtr& proposedResponse,
                                   CompletionHandler<void(CachedURLResponsePtr)> completion);

    // --- Download tasks.
    // The file is removed when this returns: move it elsewhere to keep it.
    virtual void didFinishDownloading(const SessionPtr& session, const DownloadTaskPtr& task,
                                      const URL& location);
    virtual void didWriteData(const SessionPtr& session, const DownloadTaskPtr& task,
                              std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                              std::int64_t totalBytesExpectedToWrite);
    virtual void didResumeAtOffset(const SessionPtr& session, const DownloadTaskPtr& task,
                                   std::int64_t fileOffset, std::int64_t expectedTotalBytes);
};
