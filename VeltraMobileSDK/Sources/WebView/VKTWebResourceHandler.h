#pragma once
// The interface of a native page-request handler and of its delegate (the URL-scheme proxy).
// Handlers are asked in turn whether they load a task; the one that does owns it and answers it
// exactly once on the main thread: optional redirects, a response, data, the end; or a failure.

#include <memory>

#include "Platform/Foundation/Error.h"

class VKTWebResourceHandler;
class VKTWebResourceTask;
class VKTWebView;

class VKTWebResourceHandlerDelegate {
  public:
    virtual ~VKTWebResourceHandlerDelegate() = default;
    // Work on the task began (the proxy acts on it for the HTTP handler only).
    virtual void webResourceHandlerDidStartResourceTask(
        VKTWebResourceHandler& handler, const std::shared_ptr<VKTWebResourceTask>& task) = 0;
    // The task was answered, with the failure if there was one; the proxy forgets it.
    virtual void webResourceHandlerResourceTaskDidComplete(
        VKTWebResourceHandler& handler, const std::shared_ptr<VKTWebResourceTask>& task,
        const ErrorPtr& error) = 0;
};

class VKTWebResourceHandler {
  public:
    virtual ~VKTWebResourceHandler() = default;

    // Held weakly; the proxy sets itself when the handler is added.
    virtual std::shared_ptr<VKTWebResourceHandlerDelegate> delegate() const {
        return delegate_.lock();
    }
    virtual void setDelegate(std::weak_ptr<VKTWebResourceHandlerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Main thread. True commits the handler to the task.
    virtual bool canLoad(const std::shared_ptr<VKTWebView>& webView,
                         const std::shared_ptr<VKTWebResourceTask>& task) = 0;
    virtual void start(const std::shared_ptr<VKTWebView>& webView,
                       const std::shared_ptr<VKTWebResourceTask>& task) = 0;
    // The page no longer wants the task; later answers are refused and logged.
    virtual void stop(const std::shared_ptr<VKTWebView>& webView,
                      const std::shared_ptr<VKTWebResourceTask>& task) = 0;

  private:
    std::weak_ptr<VKTWebResourceHandlerDelegate> delegate_;
};
