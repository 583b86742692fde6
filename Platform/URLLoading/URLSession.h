#pragma once
// Loads URLs over HTTP and HTTPS (and reads file URLs) with data, upload and download tasks,
// on libcurl's multi interface: one loading thread serves every session of the process.
// Redirects, authentication challenges, cookies and the URL cache are handled here, not by curl;
// TLS always verifies the peer and the host name. Idle time-outs read the process clock.
//
// A session keeps itself and its delegate alive until it has been invalidated and has told its
// delegate so. Background sessions (configurations made with an identifier) persist their
// upload-from-file and download tasks in the application home; a session made later with the
// same identifier, in this process or another, takes them up again and delivers their events.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/URLLoading/URLSessionDelegate.h"
#include "Platform/URLLoading/URLSessionTask.h"

class URLSession : public std::enable_shared_from_this<URLSession> {
  public:
    using DataCompletion = CompletionHandler<void(std::optional<Bytes>, URLResponsePtr, ErrorPtr)>;
    // The downloaded file is removed when the handler returns.
    using DownloadCompletion =
        CompletionHandler<void(std::optional<URL>, URLResponsePtr, ErrorPtr)>;

    // The default configuration, no delegate; it cannot be invalidated.
    static std::shared_ptr<URLSession> shared();
    // The configuration is copied. Without a delegate queue the session makes a serial one.
    // Two sessions of one background identifier cannot exist at once in a process.
    static std::shared_ptr<URLSession> make(
        const std::shared_ptr<URLSessionConfiguration>& configuration,
        std::shared_ptr<URLSessionDelegate> delegate = nullptr,
        std::shared_ptr<OperationQueue> delegateQueue = nullptr);

    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    // A copy of the session's configuration.
    std::shared_ptr<URLSessionConfiguration> configuration() const;
    const std::shared_ptr<OperationQueue>& delegateQueue() const;
    // Nothing once the session has been invalidated.
    std::shared_ptr<URLSessionDelegate> delegate() const;
    std::optional<std::string> sessionDescription() const;
    void setSessionDescription(std::optional<std::string> description);

    // Tasks are made suspended. Tasks made after invalidation complete with cancelled when
    // resumed. Tasks with a completion handler report their body, response and error to it
    // (on the delegate queue) instead of the delegate's data callbacks; redirects and
    // challenges still go to the delegate.
    std::shared_ptr<URLSessionDataTask> dataTask(const URLRequest& request);
    std::shared_ptr<URLSessionDataTask> dataTask(const URL& url);
    std::shared_ptr<URLSessionDataTask> dataTask(const URLRequest& request,
                                                 DataCompletion completion);
    std::shared_ptr<URLSessionUploadTask> uploadTask(const URLRequest& request,
                                                     const URL& fromFile);
    std::shared_ptr<URLSessionUploadTask> uploadTask(const URLRequest& request, Bytes from);
    std::shared_ptr<URLSessionUploadTask> uploadTask(const URLRequest& request, const URL& fromFile,
                                                     DataCompletion completion);
    std::shared_ptr<URLSessionUploadTask> uploadTask(const URLRequest& request, Bytes from,
                                                     DataCompletion completion);
    std::shared_ptr<URLSessionDownloadTask> downloadTask(const URLRequest& request);
    std::shared_ptr<URLSessionDownloadTask> downloadTask(const URL& url);
    std::shared_ptr<URLSessionDownloadTask> downloadTask(const URLRequest& request,
                                                         DownloadCompletion completion);
    // Resume data as a download task's cancellation or failure gave it. Unreadable data gives a
    // task without request that fails with cannotDecodeRawData when resumed.
    std::shared_ptr<URLSessionDownloadTask> downloadTask(const Bytes& resumeData);

    // The tasks not yet completed, on the delegate queue.
    void getAllTasks(
        CompletionHandler<void(std::vector<std::shared_ptr<URLSessionTask>>)> completion);
    // Lets the tasks finish, then tells the delegate didBecomeInvalid and releases it.
    void finishTasksAndInvalidate();
    // Cancels every task not yet completed (each completes with cancelled), then as above.
    void invalidateAndCancel();
    // Nothing to write out: calls the completion on the delegate queue.
    void flush(CompletionHandler<void()> completion);
    // Empties the cookie storage and the URL cache of the configuration, then calls the
    // completion on the delegate queue.
    void reset(CompletionHandler<void()> completion);

    // Identifiers of background sessions with tasks waiting to be taken up again; the
    // application is told about each, makes the session, and is told when its events are in.
    static std::vector<std::string> pendingBackgroundSessionIdentifiers();

    struct Impl;
    // Sessions are made with make().
    explicit URLSession(std::unique_ptr<Impl> impl);
    Impl& impl() const { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};
