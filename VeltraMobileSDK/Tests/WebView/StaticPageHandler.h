/*
 * Serves a request synchronously: start hands over the response, the whole body and the finish in
 * one call, then tells the delegate that the task is complete.
 */
#pragma once
// A page-request handler for browser tests: answers one URL with a fixed HTML page, counting the
// loads; every other request goes to the next handler.

#include <atomic>
#include <memory>
#include <string>

#include "Platform/URLLoading/URLResponse.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"

class StaticPageHandler final : public VKTWebResourceHandler {
  public:
    StaticPageHandler(std::string url, std::string html)
        : url_(std::move(url)), html_(std::move(html)) {}

    // The whole absolute URL must match, so a different query or fragment is declined. A request
    // without a URL stops at the first test, before the dereference.
    bool canLoad(const std::shared_ptr<VKTWebView>&,
                 const std::shared_ptr<VKTWebResourceTask>& task) override {
        return task->request().url() && task->request().url()->absoluteString() == url_;
    }
    void start(const std::shared_ptr<VKTWebView>&,
               const std::shared_ptr<VKTWebResourceTask>& task) override {
        // Counted before anything is answered, so a test that sees the page finished also sees its
        // load.
        ++loads;
        task->didReceiveResponse(
            HTTPURLResponse::make(*task->request().url(), 200, "HTTP/1.1",
                                  HTTPHeaderFields{{"Content-Type", "text/html; charset=utf-8"}}));
        task->didReceiveData(Bytes(html_.begin(), html_.end()));
        task->didFinish();
        // The delegate may be absent; the page has been delivered by then either way.
        if (auto delegate = this->delegate())
            delegate->webResourceHandlerResourceTaskDidComplete(*this, task, nullptr);
    }
    // Nothing is left to cancel, since start has sent everything before it returns.
    void stop(const std::shared_ptr<VKTWebView>&,
              const std::shared_ptr<VKTWebResourceTask>&) override {}

    std::atomic<int> loads{0};

  private:
    std::string url_;
    std::string html_;
};
