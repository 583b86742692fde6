#pragma once
// The built-in page-request handler, always the proxy's last: it loads every request through the
// proxy's HTTP session and answers the page with the server's response, or with a failure. A
// redirect goes to the web view, which follows it as a browser does (with its cookies for the new
// address, or not at all for a script's "manual" redirect); the handler then loads the request
// the web view sends. Requests of the server's web application need its browser session (the
// "Veltra-RULES" cookie, set when the server is called once with the user's bearer token): the
// handler establishes it first and holds the requests that arrive meanwhile, restores it when the
// native-UI mode's session update is refused, and reports an expired or refused session through
// the proxy's notifications.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionTask.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"

class VKTHTTPSession;
class VKTWebViewProxy;

class HTTPResourceHandler final : public VKTWebResourceHandler,
                                  public std::enable_shared_from_this<HTTPResourceHandler> {
  public:
    static constexpr const char* userAgentSuffix = " VeltraWebViewProxy/42";
    static constexpr const char* sessionCookieName = "Veltra-RULES";
    static constexpr const char* sessionUpdatePathSuffix = "/updateSession";
    static constexpr double browserSessionTimeout = 60;
    // A script's or a media player's answer announcing at most this length (decoded) reaches
    // the page whole; a longer or unannounced one reaches it piece by piece as it arrives.
    static constexpr std::int64_t wholeBodyLimit = 1024 * 1024;

    // Loads through the proxy's HTTP session and keeps its state on the proxy's session queue.
    explicit HTTPResourceHandler(std::weak_ptr<VKTWebViewProxy> proxy);
    ~HTTPResourceHandler() override;

    // Every request.
    bool canLoad(const std::shared_ptr<VKTWebView>& webView,
                 const std::shared_ptr<VKTWebResourceTask>& task) override;
    void start(const std::shared_ptr<VKTWebView>& webView,
               const std::shared_ptr<VKTWebResourceTask>& task) override;
    void stop(const std::shared_ptr<VKTWebView>& webView,
              const std::shared_ptr<VKTWebResourceTask>& task) override;

    std::string description() const { return "HTTPResourceHandler"; }

  private:
    using HTTPTaskPtr = std::shared_ptr<VKTAnyHTTPSessionTask>;
    using ResponsePtr = std::shared_ptr<VKTHTTPResponse>;
    using ResourceTaskPtr = std::shared_ptr<VKTWebResourceTask>;

    // One exchange of a page request: its first request, or the one the web view sent after a
    // redirect.
    struct PageLoad {
        ResourceTaskPtr resourceTask;
        URLRequest request;
    };

    // --- On the session queue.
    // Makes the HTTP task (suspended) and records it; nothing when no request can be built. A
    // request sent again after the browser session was restored is `resent`.
    HTTPTaskPtr send(const PageLoad& load, bool resent);
    // The request to send for a page request; nothing when none can be built (no URL, a method
    // that is not a token).
    std::shared_ptr<VKTHTTPRequest> makeRequest(const URLRequest& pageRequest) const;
    // The page's "Cookie" field, with the browser session's cookie from the session's storage.
    void takeSessionCookie(VKTHTTPRequest& request) const;
    // Stores the cookies an answer from `url` set, in the session's storage and the web views'
    // store, when the page request goes with credentials; `then` on the main queue afterwards.
    void takeCookies(const PageLoad& load, std::vector<HTTPCookiePtr> cookies,
                     const std::optional<URL>& url, CompletionHandler<void()> then) const;
    void failWaitingTasks(const ErrorPtr& error);
    void startOnQueue(const PageLoad& load);
    bool needsBrowserSession(const VKTHTTPRequest& request) const;
    bool hasSessionCookie() const;
    // Establishes the browser session, or restores it for the refused session update `restoring`.
    void requestBrowserSession(std::optional<PageLoad> restoring);
    void browserSessionDidComplete(const std::shared_ptr<VKTAnyHTTPSessionTask>& sessionTask,
                                   std::optional<PageLoad> restoring);
    void resumeWaitingTasks();
    void establishmentDidFail(const ErrorPtr& error);
    void cancelAllOnQueue();
    void httpTaskDidComplete(const PageLoad& load, bool resent, ResponsePtr response,
                             std::optional<Bytes> body);

    // --- On a thread of the body's own: hands a successful streamed answer's body to the page
    // as it arrives.
    void relayBody(const ResourceTaskPtr& resourceTask,
                   const std::shared_ptr<VKTBodyStreamResponse>& response);

    // --- On the main thread.
    // False when the task goes on: kept for the browser session's restoration, or redirected.
    bool answer(const PageLoad& load, const HTTPTaskPtr& httpTask, bool resent,
                const ResponsePtr& response, std::optional<Bytes> body);
    // Lets the web view follow the redirect `response`, then loads what it sends.
    void redirect(const PageLoad& load, const VKTHTTPResponse& response);
    void deliver(const ResourceTaskPtr& resourceTask, const VKTAnyHTTPSessionTask& httpTask,
                 const ResponsePtr& typed, std::optional<Bytes> body);
    void fail(const ResourceTaskPtr& resourceTask, const ErrorPtr& error);
    void failAndReport(const ResourceTaskPtr& resourceTask, const ErrorPtr& error);
    void reportCompletion(const ResourceTaskPtr& resourceTask, const ErrorPtr& error);
    void sessionLoss();
    void cancelAllTasks();

    // Any thread.
    void deleteAllCookies() const;
    const std::shared_ptr<VKTHTTPSession>& session() const;
    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

    std::weak_ptr<VKTWebViewProxy> proxy_;
    std::shared_ptr<DispatchQueue> queue_;
    // Made on the main thread by the first start, before the session queue reads it.
    mutable std::shared_ptr<VKTHTTPSession> session_;
    // Session queue only.
    std::map<ResourceTaskPtr, HTTPTaskPtr> tasks_;
    std::vector<PageLoad> waitingForSession_;
    std::shared_ptr<VKTAnyHTTPSessionTask> browserSessionTask_;
    // Set when the loss of the browser session was announced, cleared when a session is there.
    std::atomic<bool> sessionLossAnnounced_{false};
};
