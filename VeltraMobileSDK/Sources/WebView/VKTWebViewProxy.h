#pragma once
// The one URL-scheme handler of the SDK's web views for http and https: every page request
// becomes a resource task handed to the first resource handler that takes it, the last added
// first; the built-in HTTP handler, always last, takes all others. The proxy owns the HTTP
// session of all page traffic (its cookies hold the server's browser session) and names the
// notifications through which page-loading problems reach the application. Main thread.

#include <map>
#include <memory>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/WebKit/WKURLSchemeHandler.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionDelegate.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"

class VKTHTTPSession;
class VKTWebViewCookieJar;
class VKTWebView;

class VKTWebViewProxy final : public WKURLSchemeHandler,
                              public VKTWebResourceHandlerDelegate,
                              public VKTHTTPSessionDelegate,
                              public std::enable_shared_from_this<VKTWebViewProxy> {
  public:
    // The browser session expired or could not be restored; no object, no user info.
    static constexpr const char* sessionUnavailableNotification =
        "VKTWebViewProxySessionUnavailableNotification";
    // Establishing the browser session was refused with 403; NSUnderlyingErrorKey: the error.
    static constexpr const char* cannotEstablishSessionNotification =
        "VKTWebViewProxyCannotEstablishSessionNotification";
    // A request of the offline application reached the HTTP handler; object: the proxy;
    // NSUnderlyingErrorKey (a 404 VKTHTTPError), NSURLErrorKey (the URL) and
    // "nonZuviThreadLinkCalled" (whether the web view had requests outside the application).
    static constexpr const char* unableToFetchResourceOfflineNotification =
        "VKTWebViewProxyUnableToFetchResourceNotification";
    // An AJAX request failed; "webView" and "error".
    static constexpr const char* unableToLoadAJAXRequestNotification =
        "VKTWebViewProxyUnableToLoadAJAXRequestNotification";
    static constexpr const char* nonZuviThreadLinkCalledKey = "nonZuviThreadLinkCalled";
    static constexpr const char* NSURLErrorKey = "NSURL";

    // Made on first use, on the main thread.
    static const std::shared_ptr<VKTWebViewProxy>& shared();
    // Lets web views register handlers for http and https while VKTWebView asks to. Once.
    static void installSchemeCheck();

    // Built on first use: ephemeral, the shared cookie storage in Skyramp mode (else its own),
    // 16 connections per host, the settings' HTTP cache, callbacks on httpSessionQueue().
    const std::shared_ptr<VKTHTTPSession>& httpSession();
    const std::shared_ptr<DispatchQueue>& httpSessionQueue() const { return httpSessionQueue_; }
    // The session's cookie storage and the web views' cookie store as one jar; made with the
    // session.
    const std::shared_ptr<VKTWebViewCookieJar>& cookieJar();

    const std::vector<std::shared_ptr<VKTWebResourceHandler>>& resourceHandlers() const {
        return resourceHandlers_;
    }
    // Puts the handler first and makes the proxy its delegate.
    void addResourceHandler(std::shared_ptr<VKTWebResourceHandler> handler);
    // Removes its first occurrence.
    void removeResourceHandler(const std::shared_ptr<VKTWebResourceHandler>& handler);

    void start(const std::shared_ptr<WKWebView>& webView,
               const std::shared_ptr<WKURLSchemeTask>& task) override;
    void stop(const std::shared_ptr<WKWebView>& webView,
              const std::shared_ptr<WKURLSchemeTask>& task) override;

    void webResourceHandlerDidStartResourceTask(
        VKTWebResourceHandler& handler, const std::shared_ptr<VKTWebResourceTask>& task) override;
    void webResourceHandlerResourceTaskDidComplete(VKTWebResourceHandler& handler,
                                                   const std::shared_ptr<VKTWebResourceTask>& task,
                                                   const ErrorPtr& error) override;

    // The tasks the proxy knows (until their handler reports completion, or until the platform
    // task is over and another request starts), for tests of its bookkeeping.
    std::size_t runningTaskCount() const { return tasks_.size(); }

    // A proxy with only the HTTP handler; shared() is the one web views use.
    static std::shared_ptr<VKTWebViewProxy> make();
    VKTWebViewProxy();
    ~VKTWebViewProxy() override;

  private:
    struct Entry {
        std::shared_ptr<VKTWebResourceTask> task;
        std::shared_ptr<VKTWebResourceHandler> handler;
    };

    // Drops the entries of tasks the platform considers over (answered or stopped).
    void forgetAnsweredTasks();

    std::shared_ptr<DispatchQueue> httpSessionQueue_;
    // By the platform task: two requests for one URL are two tasks.
    std::map<const WKURLSchemeTask*, Entry> tasks_;
    std::shared_ptr<VKTHTTPSession> httpSession_;
    std::shared_ptr<VKTWebViewCookieJar> cookieJar_;
    std::vector<std::weak_ptr<VKTWebView>> nonZuviWebViews_;
    std::vector<std::shared_ptr<VKTWebResourceHandler>> resourceHandlers_;
};
