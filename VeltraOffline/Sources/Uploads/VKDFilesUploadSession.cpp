/*
 * Builds one background URL session for an installation and wraps each of its upload tasks in a
 * handle that carries the request and the delegate. New uploads enter through createUploadTask,
 * leftover ones through the restore callback of the recreate delegate. Both paths go through
 * makeTypedTask, which wires the end of the task to the task delegate, and then through adopt,
 * which labels the platform task and starts watching its progress. The wrapper has to exist before
 * its typed task, because the completion handler captures it.
 */
#include "VeltraOffline/Sources/Uploads/VKDFilesUploadSession.h"

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Progress.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraOffline/Sources/ClientStore/ApplicationPlugin.h"
#include "VeltraOffline/Sources/Uploads/VKDFileRequest.h"

namespace {

constexpr const char* sessionLogTag = "VKDFilesUploadSession";
constexpr const char* uploadTaskLogTag = "VKDHTTPSessionUploadTask";

std::string taskLabel(const VKTAnyHTTPSessionTask& task) {
    const auto platformTask = task.underlyingTask();
    return std::to_string(platformTask->taskIdentifier()) + ":" +
           platformTask->taskDescription().value_or("");
}

// The typed task of a request; its end goes to the wrapper's task delegate.
std::shared_ptr<VKTAnyHTTPSessionTask> makeTypedTask(
    VKTHTTPSession& session, const std::shared_ptr<VKDHTTPSessionUploadTask>& wrapper,
    const std::shared_ptr<URLSessionUploadTask>& restoredTask) {
    // The handler holds the wrapper by shared pointer, so wrapper, request and delegate stay alive
    // as long as the handler does, even when the caller has dropped its handle.
    VKTHTTPSession::Handler<VKTHTTPResponse> completion =
        [wrapper](Result<std::shared_ptr<VKTHTTPResponse>> result) {
            wrapper->taskDelegate()->uploadTaskDidComplete(wrapper, result);
        };
    std::shared_ptr<VKTHTTPRequest> request = wrapper->request();
    // With a restored task the handler is attached to the transfer that already exists; with null
    // a new upload is made from the request.
    if (restoredTask)
        return session.upload<VKTHTTPResponse>(request, restoredTask, std::move(completion));
    return session.upload<VKTHTTPResponse>(request, std::move(completion));
}

// Re-adopts the tasks a previous process left running, and hands the system's completion
// handler back once the session delivered all their events.
class UploadTaskRecreateDelegate final : public VKTHTTPSessionDelegate {
  public:
    explicit UploadTaskRecreateDelegate(std::shared_ptr<VKDFilesUploadTaskDelegate> taskDelegate)
        : taskDelegate_(std::move(taskDelegate)) {}

    // Returning null declines the task: that happens when it has no original request or when no
    // file request can be rebuilt from it. Otherwise the restored task reports to the same
    // delegate as newly made ones.
    std::shared_ptr<VKTAnyHTTPSessionTask> httpSessionRestoreTask(
        const std::shared_ptr<VKTHTTPSession>& session,
        const std::shared_ptr<URLSessionUploadTask>& task,
        const std::shared_ptr<VKTHTTPRequest>&) override {
        VKTLogInfo(sessionLogTag, [&] {
            return "Recreating upload task " + std::to_string(task->taskIdentifier()) + ":" +
                   task->taskDescription().value_or("");
        });
        const auto original = task->originalRequest();
        auto request = original ? VKDFileRequest::restored(*original) : nullptr;
        if (!request)
            return nullptr;
        auto wrapper = std::make_shared<VKDHTTPSessionUploadTask>(request, taskDelegate_);
        auto typed = makeTypedTask(*session, wrapper, task);
        wrapper->adopt(typed);
        return typed;
    }

    void httpSessionDidFinishEvents(const std::shared_ptr<VKTHTTPSession>& session) override {
        const auto identifier = session->configuration()->identifier();
        // The system's handler is looked up by session identifier, so without one there is nothing
        // to look up.
        if (!identifier)
            return;
        VKTLogInfo(sessionLogTag,
                   [&] { return "All events for session " + *identifier + " have finished"; });
        // The lookup and the call both run on the main queue. The identifier is copied into the
        // block, since the block can run after this method has returned.
        DispatchQueue::main()->async([identifier = *identifier] {
            if (auto handler =
                    VeltraOffline::ApplicationPlugin::takeBackgroundSessionCompletionHandler(
                        identifier))
                handler();
        });
    }

  private:
    std::shared_ptr<VKDFilesUploadTaskDelegate> taskDelegate_;
};

}  // namespace

// The wrapper starts without a task: task_ stays null until adopt is called, because the task's
// completion handler needs the finished wrapper first.
VKDHTTPSessionUploadTask::VKDHTTPSessionUploadTask(
    std::shared_ptr<VKDFileRequest> request,
    std::shared_ptr<VKDFilesUploadTaskDelegate> taskDelegate)
    : taskDelegate_(std::move(taskDelegate)), request_(std::move(request)) {}

std::string VKDHTTPSessionUploadTask::description() const {
    // Usable before adopt too: a file reference "abc" gives "-:abc" at first and "7:abc" once task
    // 7 is adopted.
    return (task_ ? std::to_string(task_->underlyingTask()->taskIdentifier()) : std::string("-")) +
           ":" + request_->fileReference();
}

// The wrapper must already be owned by a shared pointer, or weak_from_this yields an empty pointer
// and no progress arrives; this is why the work isn't done in the constructor. The observer holds
// the wrapper weakly because the wrapper owns the observation, and a strong capture would keep the
// two alive through each other.
void VKDHTTPSessionUploadTask::adopt(std::shared_ptr<VKTAnyHTTPSessionTask> task) {
    task_ = std::move(task);
    task_->underlyingTask()->setTaskDescription(request_->fileReference());
    std::weak_ptr<VKDHTTPSessionUploadTask> weakSelf = weak_from_this();
    progressObservation_ =
        task_->progress()->observeFractionCompleted([weakSelf](double oldValue, double newValue) {
            if (auto self = weakSelf.lock())
                self->progressChanged(oldValue, newValue);
        });
}

void VKDHTTPSessionUploadTask::progressChanged(double oldValue, double newValue) {
    VKTLogDebug(uploadTaskLogTag, [&] {
        return fmt::format("Upload progress {}:{} {:.2f}%",
                           task_->underlyingTask()->taskIdentifier(), request_->fileReference(),
                           newValue * 100);
    });
    // A step from 0 to 0.25 reports the start, one from 0.25 to 0.5 does not. A restored task
    // whose observed changes begin above 0 reports none. A fall back to 0 followed by new progress
    // would report again, which the receiver has to tolerate.
    if (oldValue == 0 && newValue > 0)
        taskDelegate_->uploadTaskDidStart(shared_from_this());
}

// Members are initialised in the order the class declares them, not as listed here. identifier_
// has to stay declared before configuration_, which uses it, and before installationId_, which
// moves the parameter away.
VKDFilesUploadSession::VKDFilesUploadSession(
    URL url, std::string installationId, std::shared_ptr<VKDFilesUploadTaskDelegate> taskDelegate)
    : url_(std::move(url)),
      identifier_(identifierPrefix + installationId),
      configuration_(URLSessionConfiguration::background(identifier_)),
      installationId_(std::move(installationId)),
      taskDelegate_(std::move(taskDelegate)) {
    configuration_->setHTTPMaximumConnectionsPerHost(1);
    configuration_->setAllowsCellularAccess(true);
    // Made in the body because it needs the configured configuration_ and also taskDelegate_,
    // which is declared after session_.
    session_ = std::make_shared<VKTHTTPSession>(
        configuration_, std::make_shared<UploadTaskRecreateDelegate>(taskDelegate_),
        std::make_shared<OperationQueue>());
    VKTLogDebug(sessionLogTag, [&] {
        return "Getting tasks connected to newly created upload session " + description();
    });
    // The callback captures the description as text and not this object, so it does not depend on
    // the upload session still existing when the list arrives.
    session_->allTasks(
        [description = description()](std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> tasks) {
            VKTLogDebug(sessionLogTag, [&] {
                std::string text = "Found " + std::to_string(tasks.size()) +
                                   " task(s) for upload session " + description;
                if (!tasks.empty()) {
                    text += ". Tasks: ";
                    for (std::size_t index = 0; index < tasks.size(); ++index)
                        text += (index ? ", " : "") + taskLabel(*tasks[index]);
                }
                return text;
            });
        });
}

VKDFilesUploadSession::~VKDFilesUploadSession() {
    session_->finishTasksAndInvalidate();
}

std::shared_ptr<VKDHTTPSessionUploadTask> VKDFilesUploadSession::createUploadTask(
    const VKDDataUploadInfo& record, const URL& fileURL) {
    auto request = std::make_shared<VKDFileRequest>(
        url_, fileURL, installationId_, record.fileReferenceId, record.fileTransferredBytes);
    // The handle is adopted before it is returned, so progress is being watched by the time the
    // caller can start the task, and the first bytes are not missed.
    auto wrapper = std::make_shared<VKDHTTPSessionUploadTask>(std::move(request), taskDelegate_);
    wrapper->adopt(makeTypedTask(*session_, wrapper, nullptr));
    return wrapper;
}

// For installation "42" this is the pointer followed by :"FilesUpload_42".
std::string VKDFilesUploadSession::description() const {
    return fmt::format("{}:\"{}\"", static_cast<const void*>(session_.get()), identifier_);
}
