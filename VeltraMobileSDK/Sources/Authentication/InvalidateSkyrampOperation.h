#pragma once
// The cloud mode's log-off, in three steps that always run to the end: the runtime's "logout"
// with the session cookies, whose page forwards to the identity provider's logout; that logout
// in a hidden web view until the provider redirects to its post-logout address (at most 10 s);
// then the cleanup of every cookie, stored cookie copy and all website data. Failures are logged
// and the chain goes on, so the log-off itself never fails.

#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URL.h"
#include "Platform/WebKit/WKNavigationDelegate.h"
#include "VeltraMobileSDK/Sources/Core/VKTGroupResultOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"

class VKTHTTPSession;
class VKTWebView;

// GET of the ZT API's "logout" with the page proxy's cookies for it, without a bearer token.
struct SkyrampLogoutRequest : VKTHTTPRequest {
    using VKTHTTPRequest::VKTHTTPRequest;
    static std::shared_ptr<SkyrampLogoutRequest> make(const URL& serviceURL);
};

class ObtainIdPLogoutURLOperation : public VKTOperation {
  public:
    std::optional<URL> idPLogoutURL() const;
    // The decoded "post_logout_redirect_uri" of idPLogoutURL().
    std::optional<URL> postLogoutRedirectURI() const;

  protected:
    void execute() override;

  private:
    void read(const std::optional<Bytes>& body);

    mutable veltra::Mutex mutex_;
    std::optional<URL> idPLogoutURL_ GUARDED_BY(mutex_);
    std::optional<URL> postLogoutRedirectURI_ GUARDED_BY(mutex_);
    // Set and used by execute() alone: not guarded.
    std::shared_ptr<VKTHTTPSession> httpSession_;
};

class ExecuteIdPLogoutInHiddenWebView : public VKTOperation, public WKNavigationDelegate {
  public:
    static constexpr auto timeout = std::chrono::seconds(10);

    ExecuteIdPLogoutInHiddenWebView(URL logoutURL, URL redirectURI)
        : logoutURL_(std::move(logoutURL)), redirectURI_(std::move(redirectURI)) {}

    const URL& logoutURL() const { return logoutURL_; }
    const URL& redirectURI() const { return redirectURI_; }
    // Main thread; present while the step runs.
    std::shared_ptr<VKTWebView> webView() const { return webView_; }
    // True when the step ended at the post-logout redirect.
    bool sawRedirect() const { return sawRedirect_; }

    void decidePolicyForNavigationAction(
        const WebViewPtr& webView, const WKNavigationAction& action,
        CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) override;
    void decidePolicyForNavigationResponse(
        const WebViewPtr& webView, const WKNavigationResponse& response,
        CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) override;
    void didFailProvisionalNavigation(const WebViewPtr&, const NavigationPtr&,
                                      ErrorPtr error) override;
    void didFailNavigation(const WebViewPtr&, const NavigationPtr&, ErrorPtr error) override;

  protected:
    void execute() override;

  private:
    void open();
    void navigationFailed(const ErrorPtr& error);
    // Main thread: takes the web view down and finishes; later calls find nothing to do.
    void finishStep();

    URL logoutURL_;
    URL redirectURI_;
    std::shared_ptr<VKTWebView> webView_;
    std::shared_ptr<DispatchWorkItem> timeout_;
    bool sawRedirect_ = false;
};

// Main thread: the stored cookie copies, the cookies of the page proxy's session and of the
// platform's storage, and every kind of website data of the default store.
class CleanupOperation : public VKTOperation {
  protected:
    void execute() override;
};

class InvalidateSkyrampOperation : public VKTGroupResultOperation<void> {
  public:
    // Main thread.
    InvalidateSkyrampOperation();

    void operationDidFinish(const std::shared_ptr<Operation>& operation,
                            const std::vector<ErrorPtr>& errors) override;
};
