#pragma once
// A guarded wrapper of the platform's URL-scheme task: an answer the platform refuses (the task
// was stopped or has completed) is written to the system log and otherwise ignored, so a late
// answer to a stopped task is harmless.

#include <memory>

#include "Platform/WebKit/WKURLSchemeHandler.h"

class VKTURLSchemeTask {
  public:
    explicit VKTURLSchemeTask(std::shared_ptr<WKURLSchemeTask> underlyingTask)
        : underlyingTask_(std::move(underlyingTask)) {}
    virtual ~VKTURLSchemeTask() = default;
    VKTURLSchemeTask(const VKTURLSchemeTask&) = delete;
    VKTURLSchemeTask& operator=(const VKTURLSchemeTask&) = delete;

    const std::shared_ptr<WKURLSchemeTask>& underlyingTask() const { return underlyingTask_; }

    virtual const URLRequest& request() const { return underlyingTask_->request(); }
    virtual void didPerformRedirection(URLResponsePtr response, URLRequest newRequest);
    // The web view follows the redirect itself; `decision` is always called, with nothing when
    // the task is over.
    virtual void willPerformRedirection(URLResponsePtr response, URLRequest proposedRequest,
                                        WKURLSchemeTask::RedirectDecision decision);
    virtual void didReceiveResponse(URLResponsePtr response);
    virtual void didReceiveData(Bytes data);
    virtual void didFinish();
    virtual void didFailWithError(ErrorPtr error);

  private:
    template <class Answer>
    static void guarded(Answer&& answer);

    std::shared_ptr<WKURLSchemeTask> underlyingTask_;
};
