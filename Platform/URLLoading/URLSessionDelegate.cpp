/*
 * Default answers for a delegate that overrides nothing: plain notifications are ignored, and
 * calls that carry a completion handler answer it before returning, so a load never waits on them.
 * An override replaces that answer too, and must then call the handler itself. Body data takes two
 * steps, the owning call passing its bytes on to the borrowing one.
 */
#include "Platform/URLLoading/URLSessionDelegate.h"

void URLSessionDelegate::didBecomeInvalid(const SessionPtr&, const ErrorPtr&) {}

void URLSessionDelegate::didReceiveChallenge(const SessionPtr&, const URLAuthenticationChallenge&,
                                             ChallengeCompletion completion) {
    completion(AuthChallengeDisposition::performDefaultHandling, nullptr);
}

void URLSessionDelegate::didFinishEvents(const SessionPtr&) {}

void URLSessionDelegate::willPerformHTTPRedirection(
    const SessionPtr&, const TaskPtr&, const std::shared_ptr<const HTTPURLResponse>&,
    URLRequest newRequest, CompletionHandler<void(std::optional<URLRequest>)> completion) {
    completion(std::move(newRequest));
}

void URLSessionDelegate::didReceiveTaskChallenge(const SessionPtr&, const TaskPtr&,
                                                 const URLAuthenticationChallenge&,
                                                 ChallengeCompletion completion) {
    completion(AuthChallengeDisposition::performDefaultHandling, nullptr);
}

void URLSessionDelegate::needNewBodyStream(
    const SessionPtr&, const TaskPtr&,
    CompletionHandler<void(std::shared_ptr<InputStream>)> completion) {
    // With no stream to offer, a redirect that must send a body stream again fails the task;
    // delegates of streamed uploads need to override this.
    completion(nullptr);
}

void URLSessionDelegate::didSendBodyData(const SessionPtr&, const TaskPtr&, std::int64_t,
                                         std::int64_t, std::int64_t) {}

void URLSessionDelegate::didFinishCollectingMetrics(const SessionPtr&, const TaskPtr&,
                                                    const URLSessionTaskMetrics&) {}

void URLSessionDelegate::didComplete(const SessionPtr&, const TaskPtr&, const ErrorPtr&) {}

void URLSessionDelegate::didReceiveResponse(
    const SessionPtr&, const DataTaskPtr&, const URLResponsePtr&,
    CompletionHandler<void(URLSessionResponseDisposition)> completion) {
    // Answering inside the call means that body calls queued behind it find the decision already
    // made.
    completion(URLSessionResponseDisposition::allow);
}

void URLSessionDelegate::didReceiveData(const SessionPtr&, const DataTaskPtr&, const Bytes&) {}

void URLSessionDelegate::didReceiveOwnedData(const SessionPtr& session, const DataTaskPtr& task,
                                             Bytes data) {
    // Lends the bytes by reference without copying them. They die when this call returns, so a
    // didReceiveData() override that keeps them must copy. A delegate that overrides the owning
    // call no longer gets didReceiveData(), unless it calls it itself.
    didReceiveData(session, task, data);
}

void URLSessionDelegate::willCacheResponse(
    const SessionPtr&, const DataTaskPtr&, const CachedURLResponsePtr& proposedResponse,
    CompletionHandler<void(CachedURLResponsePtr)> completion) {
    // Hands back the same object, so the response is stored as proposed.
    completion(proposedResponse);
}

// Doing nothing here loses the download, since the file goes once the call returns.
void URLSessionDelegate::didFinishDownloading(const SessionPtr&, const DownloadTaskPtr&,
                                              const URL&) {}

void URLSessionDelegate::didWriteData(const SessionPtr&, const DownloadTaskPtr&, std::int64_t,
                                      std::int64_t, std::int64_t) {}

void URLSessionDelegate::didResumeAtOffset(const SessionPtr&, const DownloadTaskPtr&, std::int64_t,
                                           std::int64_t) {}
