#pragma once
// Native loading of a web view's requests: a handler registered for a URL scheme receives a task
// per request and answers it with optional redirects, a response, data and the end of the load,
// or a failure. The web view calls the handler on the main thread.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"

class WKWebView;

// Raised by a task that is answered out of order: after it was stopped or completed, data before
// a response, a redirect after the response.
class WKURLSchemeTaskException : public std::logic_error {
  public:
    using std::logic_error::logic_error;
    const char* reason() const noexcept { return what(); }
};

class WKURLSchemeTask : public std::enable_shared_from_this<WKURLSchemeTask> {
  public:
    // The request the web view sends after a redirect, or nothing when it does not follow it.
    using RedirectDecision = CompletionHandler<void(std::optional<URLRequest>)>;

    // The web view's side of a task; called on the main thread with answers in a valid order.
    class Client {
      public:
        virtual ~Client() = default;
        virtual void taskDidPerformRedirection(WKURLSchemeTask& task, URLResponsePtr response,
                                               URLRequest newRequest) = 0;
        // A client that does not follow redirects itself takes the proposed request.
        virtual void taskWillPerformRedirection(WKURLSchemeTask& task, URLResponsePtr response,
                                                URLRequest proposedRequest,
                                                RedirectDecision decision) {
            taskDidPerformRedirection(task, std::move(response), proposedRequest);
            decision(std::move(proposedRequest));
        }
        virtual void taskDidReceiveResponse(WKURLSchemeTask& task, URLResponsePtr response) = 0;
        virtual void taskDidReceiveData(WKURLSchemeTask& task, Bytes data) = 0;
        virtual void taskDidFinish(WKURLSchemeTask& task) = 0;
        virtual void taskDidFail(WKURLSchemeTask& task, ErrorPtr error) = 0;
    };

    WKURLSchemeTask(URLRequest request, std::weak_ptr<Client> client);

    const URLRequest& request() const { return request_; }

    // Answers. On the main thread an answer out of order throws WKURLSchemeTaskException; from
    // another thread the answer moves to the main thread, and one out of order is dropped there.
    // The new request of a redirect takes over the task: no new task is started for it. Data
    // given from another thread waits while much of the data before it has not yet gone on to
    // the page, so that a body the page takes slowly is not gathered in memory.
    void didPerformRedirection(URLResponsePtr response, URLRequest newRequest);
    // A redirect that the web view follows itself, as a browser does: `decision` receives, on
    // the main thread, the request it sends to the new location (its own cookies, method and
    // body), which the handler loads as the rest of this task; or nothing when it does not
    // follow (a script's "manual" or "error" redirect mode, a refused navigation, a stopped
    // task), which ends the task. A task that was stopped or completed decides nothing at once.
    void willPerformRedirection(URLResponsePtr response, URLRequest proposedRequest,
                                RedirectDecision decision);
    void didReceiveResponse(URLResponsePtr response);
    void didReceiveData(Bytes data);
    void didFinish();
    void didFailWithError(ErrorPtr error);

    // Whether the web view no longer wants the task, and whether it was answered to the end.
    bool isStopped() const { return phase_ == Phase::stopped; }
    bool isCompleted() const { return phase_ == Phase::finished || phase_ == Phase::failed; }

  private:
    enum class Phase { started, responded, finished, failed, stopped };
    enum class Answer { redirect, response, data, finish, fail };

    // Checks `kind` against the phase, then hands the answer to the client.
    template <class F>
    void answer(Answer kind, F&& deliver);
    // The reason an answer is out of order, or nothing.
    const char* refusal(Answer answer) const;

    friend struct WKURLSchemeTaskAccess;
    // The web view stops a task before telling its handler, so answers given during the stop
    // are refused too.
    void markStopped();
    // Any thread: the web view passed `count` bytes on, or holds them itself.
    void didPassOn(std::size_t count);
    // Stopped or ended: data waits no more.
    void releaseFlow();

    // Data given but not yet passed on to the page; above this, data from other threads waits.
    static constexpr std::size_t maximumWaitingBytes = 4 * 1024 * 1024;
    veltra::Mutex flowMutex_;
    std::condition_variable flowChanged_;
    std::size_t waitingBytes_ GUARDED_BY(flowMutex_) = 0;
    bool flowReleased_ GUARDED_BY(flowMutex_) = false;  // stopped or ended: nothing waits any more

    const URLRequest request_;
    const std::weak_ptr<Client> client_;
    // Main thread only (answers from other threads move there first): not guarded.
    Phase phase_ = Phase::started;
};

class WKURLSchemeHandler {
  public:
    virtual ~WKURLSchemeHandler() = default;
    virtual void start(const std::shared_ptr<WKWebView>& webView,
                       const std::shared_ptr<WKURLSchemeTask>& task) = 0;
    // The page no longer wants the task; later answers throw. `webView` is null when the web
    // view itself is going away.
    virtual void stop(const std::shared_ptr<WKWebView>& webView,
                      const std::shared_ptr<WKURLSchemeTask>& task) = 0;
};
