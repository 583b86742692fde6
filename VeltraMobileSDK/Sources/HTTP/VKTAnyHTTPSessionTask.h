#pragma once
// The SDK's handle on one exchange of a VKTHTTPSession: it wraps one platform task (replaced
// when the session sends the request again after a re-authentication), mirrors its state,
// gathers what the platform reports and hands the outcome - a typed response or a VKTHTTPError -
// to the completion handler exactly once. This untyped base is what the session's task table
// holds; VKTHTTPSessionTask<T, U> and its upload, stream and download forms add the types.
//
// Every event and every state change runs synchronously, one at a time, on the task's own serial
// queue: on the calling thread, as a dispatch sync does, while other callers wait. The completion
// handler runs there too. From inside the handler cancel() is harmless, but resume(), suspend()
// and cancel(byProducingResumeData:) must not be called: the process stops instead of hanging.

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Progress.h"
#include "Platform/Foundation/Result.h"
#include "Platform/URLLoading/URLSessionTask.h"
#include "Platform/URLLoading/URLSessionTaskMetrics.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"

class HTTPDataStream;

class VKTAnyHTTPSessionTask : public std::enable_shared_from_this<VKTAnyHTTPSessionTask> {
  public:
    enum class State { running = 0, suspended = 1, cancelling = 2, completed = 3 };
    // How the body is handled: in memory (data, upload), through a stream, or in a file.
    enum class Kind { data, upload, stream, download };
    using HTTPErrorPtr = std::shared_ptr<const VKTHTTPError>;
    using PlatformTaskPtr = std::shared_ptr<URLSessionTask>;
    using PlatformResponse = std::shared_ptr<const HTTPURLResponse>;

    // The case name ("running").
    static std::string_view stateName(State state);
    // A bound for the stream buffer, whatever length a response announces.
    static constexpr std::size_t maximumStreamBufferSize = 1024 * 1024;
    static constexpr std::size_t defaultStreamBufferSize = 1024 * 1024;

    virtual ~VKTAnyHTTPSessionTask();
    VKTAnyHTTPSessionTask(const VKTAnyHTTPSessionTask&) = delete;
    VKTAnyHTTPSessionTask& operator=(const VKTAnyHTTPSessionTask&) = delete;

    State state() const { return state_.load(); }
    // Whether the task ever ran: resumed, or already under way when wrapped. A completed task
    // that never ran was cancelled (or its session invalidated) while suspended.
    bool wasResumed() const { return wasResumed_.load(); }
    Kind kind() const { return kind_; }
    // 1000 units; each platform task (the first, and one per re-send) is a child of 1000.
    const std::shared_ptr<Progress>& progress() const { return progress_; }
    // The stored failure; otherwise the failure that an HTTP status of 400 or more makes of the
    // response and the body received so far.
    HTTPErrorPtr error() const;
    URLSessionTaskMetrics metrics() const;
    // The body received so far, also that of an answer whose status made the task fail.
    Bytes receivedData() const;
    PlatformTaskPtr underlyingTask() const;
    bool shouldReauthenticateWhenUnauthorized() const { return shouldReauthenticate_.load(); }
    void setShouldReauthenticateWhenUnauthorized(bool value) { shouldReauthenticate_ = value; }
    // The request that was sent.
    const std::shared_ptr<VKTHTTPRequest>& anyRequest() const { return request_; }
    // "HTTPSessionTask<identifier>".
    std::string description() const;

    void resume();
    void suspend();
    // Returns at once, without effect, once the task is finishing.
    void cancel();
    // The same for an owner whose cancel may cross the task's own end (a stopped page request,
    // an ended session): a task that is no longer running or suspended is left as it is, and
    // nothing is logged.
    void cancelIfUnfinished();

    // --- Used by the session: each runs synchronously on the task's queue.
    void handle(const PlatformResponse& response);
    void handle(const Bytes& data);
    // The same, with the bytes handed over: a stream task passes them to its reader without a
    // copy.
    void handle(Bytes&& data);
    void handle(const URL& fileURL);
    void updateMetrics(const URLSessionTaskMetrics& metrics);
    void retry(const PlatformTaskPtr& newTask);
    void finish(const HTTPErrorPtr& error);
    // A failure known before anything was sent (a body that could not be made): resume()
    // delivers it instead of starting the platform task.
    void failWhenResumed(HTTPErrorPtr error);
    // For a platform task that is already under way (background sessions).
    void markRunning() {
        wasResumed_ = true;
        state_ = State::running;
    }

  protected:
    VKTAnyHTTPSessionTask(Kind kind, std::shared_ptr<VKTHTTPRequest> request,
                          PlatformTaskPtr underlyingTask);

    // Steps that subclasses may change; they run on the task's queue.
    virtual void handleResponseStep(const PlatformResponse& response);
    virtual void handleDataStep(const Bytes& data);
    virtual void handleFileURLStep(const URL& fileURL);
    virtual void updateMetricsStep(const URLSessionTaskMetrics& metrics);
    virtual void retryStep(const PlatformTaskPtr& newTask);
    virtual void finishStep(const HTTPErrorPtr& error);

    // What the typed subclasses supply: the typed response from a body, a stream or a file
    // (each throws the Error that prevents it), and the call of the completion handler.
    virtual std::shared_ptr<VKTHTTPResponse> makeResponse(const PlatformResponse& response,
                                                          std::optional<Bytes> body) const = 0;
    virtual std::shared_ptr<VKTHTTPResponse> makeStreamResponse(
        const PlatformResponse& response, std::shared_ptr<InputStream> stream) const = 0;
    virtual std::shared_ptr<VKTHTTPResponse> makeFileResponse(const PlatformResponse& response,
                                                              std::optional<URL> fileURL) const = 0;
    virtual bool takeCompletionHandler(Result<std::shared_ptr<VKTHTTPResponse>> result) = 0;

    std::shared_ptr<VKTHTTPResponse> anyResponse() const;
    // Cancels while the platform download task produces resume data, if it can.
    void cancelProducingResumeData(CompletionHandler<void(std::optional<Bytes>)> completion);
    // Runs `work` on the task's queue and waits for it. Called from work already on the queue,
    // it stops the process, unless `reentrant`: then the work runs at once.
    void onQueue(const std::function<void()>& work, bool reentrant = false);

  private:
    bool refuseInState(std::string_view operation, bool refused);
    void cancelTask(bool warnWhenOver);
    void complete(Result<std::shared_ptr<VKTHTTPResponse>> result);
    void completeWithFailure(const HTTPErrorPtr& error);
    void setStoredError(HTTPErrorPtr error);

    // The failure; else the typed response made now, or why it could not be made; else the
    // failure of an exchange that ended with neither response nor error.
    void deliverOutcome(const HTTPErrorPtr& error, bool hasResponse,
                        const std::function<std::shared_ptr<VKTHTTPResponse>()>& makeTypedResponse);
    void finishInMemory(const HTTPErrorPtr& error);
    // The request's bound on a body held in memory.
    std::int64_t maximumBodySize() const;
    void handleStreamResponse(const PlatformResponse& response);
    void writeToStream(Bytes data);
    // Hands a block to the reader, which has room for it.
    void passToReader(Bytes data);
    // The reader has no room: the block waits here and the transfer pauses until the reader
    // made room, so that no write waits on the session's queue for a reader that may not read.
    void holdForReader(Bytes data);
    void waitForReader();
    void passHeldBlocks();
    void closeStream();
    void finishStream(const HTTPErrorPtr& error);
    void saveDownloadedFile(const URL& fileURL);
    void finishDownload(const HTTPErrorPtr& error);
    void releaseTemporaryFiles();

    const Kind kind_;
    const std::shared_ptr<VKTHTTPRequest> request_;
    const std::shared_ptr<Progress> progress_;
    const std::string label_;
    veltra::Mutex queueMutex_;  // the task's queue
    std::atomic<std::thread::id> queueThread_{};
    std::atomic<State> state_;
    std::atomic<bool> wasResumed_;
    std::atomic<bool> shouldReauthenticate_{true};
    std::atomic<bool> isFinishing_{false};
    std::atomic<bool> completed_{false};
    // Set by cancel() before it waits for the queue: later body blocks are dropped, unless the
    // task had completed (its held blocks are then the end of a whole body).
    std::atomic<bool> cancelRequested_{false};

    mutable veltra::Mutex mutex_;  // the fields below, for readers on other threads
    PlatformTaskPtr underlyingTask_ GUARDED_BY(mutex_);
    HTTPErrorPtr error_ GUARDED_BY(mutex_);
    HTTPErrorPtr pendingFailure_ GUARDED_BY(mutex_);
    URLSessionTaskMetrics metrics_ GUARDED_BY(mutex_);
    PlatformResponse urlResponse_ GUARDED_BY(mutex_);
    std::shared_ptr<VKTHTTPResponse> response_ GUARDED_BY(mutex_);
    Bytes accumulatedData_ GUARDED_BY(mutex_);

    // Stream tasks; dataStream_ is written under mutex_ too, for cancel().
    std::shared_ptr<HTTPDataStream> dataStream_;
    bool streamBroken_ = false;
    // Blocks waiting for the reader's room, while the transfer is paused for them; the end of
    // the body waits for them too.
    std::deque<Bytes> heldBlocks_;
    bool pausedForReader_ = false;
    bool closeWhenPassed_ = false;
    std::shared_ptr<VKTAnyHTTPSessionTask> untilPassed_;  // this task, while the end waits
    // Download tasks.
    std::optional<URL> savedFileURL_;
    std::shared_ptr<VKTTemporaryItem> temporaryFolder_;
};
