#pragma once
// One load of a URL session: made suspended, started by resume(), ended once by completion,
// cancellation or failure. Thread-safe; the getters show the task's state as of the last event.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Progress.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"

struct TaskCore;

class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
  public:
    enum class State { running = 0, suspended = 1, canceling = 2, completed = 3 };

    virtual ~URLSessionTask();
    URLSessionTask(const URLSessionTask&) = delete;
    URLSessionTask& operator=(const URLSessionTask&) = delete;

    // Unique within the session.
    std::uint64_t taskIdentifier() const;
    // Nothing for a download made from resume data that could not be read.
    std::optional<URLRequest> originalRequest() const;
    // The request of the current hop (after redirects), as sent.
    std::optional<URLRequest> currentRequest() const;
    URLResponsePtr response() const;
    State state() const;
    ErrorPtr error() const;
    // Bytes sent for upload tasks, received for the others.
    const std::shared_ptr<Progress>& progress() const;
    std::int64_t countOfBytesReceived() const;
    std::int64_t countOfBytesSent() const;
    std::int64_t countOfBytesExpectedToSend() const;
    // -1 when unknown.
    std::int64_t countOfBytesExpectedToReceive() const;
    std::optional<std::string> taskDescription() const;
    void setTaskDescription(std::optional<std::string> description);
    // Stored only.
    float priority() const;
    void setPriority(float priority);

    // Starts a new task, or continues a suspended one.
    void resume();
    // Holds the transfer; time-outs wait too.
    void suspend();
    // The task completes with URLError cancelled (-999), whatever state it was in.
    void cancel();

    // Tasks are made by their session.
    explicit URLSessionTask(std::shared_ptr<TaskCore> core);
    const std::shared_ptr<TaskCore>& core() const { return core_; }

  private:
    std::shared_ptr<TaskCore> core_;
};

class URLSessionDataTask : public URLSessionTask {
  public:
    using URLSessionTask::URLSessionTask;
};

class URLSessionUploadTask final : public URLSessionDataTask {
  public:
    using URLSessionDataTask::URLSessionDataTask;
};

class URLSessionDownloadTask final : public URLSessionTask {
  public:
    using URLSessionTask::URLSessionTask;

    // Cancels the task; `completion` receives resume data when the download can continue later
    // (a GET whose response had an ETag or Last-Modified and of which some bytes arrived),
    // else nothing. The partial file is kept for the resume data.
    void cancel(CompletionHandler<void(std::optional<Bytes>)> byProducingResumeData);
    using URLSessionTask::cancel;
};
