/*
 * Logs the user out in a chain of steps, each an operation that the group adds when the previous
 * one finished. The service's logout page is fetched first and yields the identity provider's
 * logout URL and the address it will redirect to. A hidden web view then loads that URL until the
 * redirect, a failure or the timeout; without both addresses this step is skipped. Last, stored
 * cookies and website data are removed. The network and web view steps log their failures and
 * finish without an error, so that the cleanup still follows.
 */
#include "VeltraMobileSDK/Sources/Authentication/InvalidateSkyrampOperation.h"

#include <typeinfo>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLSession.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"
#include "VeltraMobileSDK/Sources/Authentication/SkyrampSupport.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTTopmostController.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCookieStorageAdditions.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

constexpr const char* obtainTag = "ObtainIdPLogoutURLOperation";
constexpr const char* hiddenTag = "ExecuteIdPLogoutInHiddenWebView";

std::shared_ptr<HTTPCookieStorage> proxyCookieStorage() {
    // The configuration is a copy: the storage is taken out of it while it is held.
    const auto configuration = VKTWebViewProxy::shared()->httpSession()->configuration();
    return configuration ? configuration->httpCookieStorage() : nullptr;
}

}  // namespace

// --- The runtime's logout

std::shared_ptr<SkyrampLogoutRequest> SkyrampLogoutRequest::make(const URL& serviceURL) {
    // The cookies below are looked up for this full URL, so those limited to the logout path are
    // included.
    const URL url = serviceURL.appendingPathComponent("logout");
    auto request = std::make_shared<SkyrampLogoutRequest>(Method::get, url, 60);
    request->setValue("max-age=0", "Cache-Control");
    request->setShouldAuthenticate(false);
    if (const auto storage = proxyCookieStorage()) {
        for (const auto& [name, value] : HTTPCookie::requestHeaderFields(storage->cookies(url)))
            request->setValue(value, name);
    }
    return request;
}

// The answer's handler writes this value while the group reads it from outside, hence the lock and
// the returned copy.
std::optional<URL> ObtainIdPLogoutURLOperation::idPLogoutURL() const {
    veltra::MutexLock lock(mutex_);
    return idPLogoutURL_;
}

std::optional<URL> ObtainIdPLogoutURLOperation::postLogoutRedirectURI() const {
    veltra::MutexLock lock(mutex_);
    return postLogoutRedirectURI_;
}

void ObtainIdPLogoutURLOperation::execute() {
    const auto serviceURL = VKTVeltra::shared()->serviceURL();
    if (!serviceURL) {
        // Finishing without an error lets the group go on to the cleanup, as there is no provider
        // logout to run.
        VKTLogWarning(obtainTag, [] { return "The ZT API URL is not configured."; });
        return finish();
    }
    httpSession_ =
        std::make_shared<VKTHTTPSession>(URLSessionConfiguration::ephemeralConfiguration(), nullptr,
                                         std::make_shared<OperationQueue>());
    // The handler holds the operation weakly: if it is gone when the answer arrives, the answer is
    // dropped.
    std::weak_ptr<ObtainIdPLogoutURLOperation> weak =
        std::static_pointer_cast<ObtainIdPLogoutURLOperation>(shared_from_this());
    auto task = httpSession_->send<VKTHTTPResponse>(
        SkyrampLogoutRequest::make(*serviceURL),
        [weak](Result<std::shared_ptr<VKTHTTPResponse>> result) {
            auto self = weak.lock();
            if (!self)
                return;
            if (!result) {
                VKTLogWarning(obtainTag, [&] {
                    return "Request to `zt/logout` endpoint has failed: " +
                           result.error()->localizedDescription();
                });
                return self->finish();
            }
            self->read(result.value()->body());
        });
    task->setShouldReauthenticateWhenUnauthorized(false);
    task->resume();
    // Has to come after send(), since an invalidated session accepts no new task; the one already
    // running still completes and calls its handler.
    httpSession_->finishTasksAndInvalidate();
}

// Finishes in every case. Without a body or a meta refresh in it both results stay empty, and a
// logout URL without a redirect address is stored alone, which the group treats like finding
// nothing.
void ObtainIdPLogoutURLOperation::read(const std::optional<Bytes>& body) {
    if (body) {
        const std::string_view text(reinterpret_cast<const char*>(body->data()), body->size());
        if (auto logoutURL = skyramp::metaRefreshURL(text)) {
            // Derived before `logoutURL` is moved from below. The lock that follows ends with its
            // block, so finish() runs without it and whoever reacts can call the getters, which
            // take the same mutex.
            auto redirect = skyramp::postLogoutRedirectURI(*logoutURL);
            veltra::MutexLock lock(mutex_);
            idPLogoutURL_ = std::move(logoutURL);
            postLogoutRedirectURI_ = std::move(redirect);
        }
    }
    finish();
}

// --- The identity provider's logout

void ExecuteIdPLogoutInHiddenWebView::execute() {
    std::weak_ptr<ExecuteIdPLogoutInHiddenWebView> weak =
        std::static_pointer_cast<ExecuteIdPLogoutInHiddenWebView>(shared_from_this());
    // Web views may be used only on the main thread, whichever thread runs the operation. From
    // here on the step's state is touched on the main queue.
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock())
            self->open();
    });
}

void ExecuteIdPLogoutInHiddenWebView::open() {
    std::weak_ptr<ExecuteIdPLogoutInHiddenWebView> weak =
        std::static_pointer_cast<ExecuteIdPLogoutInHiddenWebView>(shared_from_this());
    // Armed before anything loads, so a provider that never redirects cannot hold up the cleanup;
    // finishStep() disarms it on the other ways out.
    timeout_ = DispatchQueue::main()->asyncAfter(Clock::Duration(timeout), [weak] {
        if (auto self = weak.lock()) {
            VKTLogWarning(hiddenTag, [] {
                return "No redirect to redirect_uri observed withing 10 secs timeout.";
            });
            self->finishStep();
        }
    });
    // The operation may have been cancelled between execute() and this block; then no web view is
    // created.
    if (isCancelled() || isFinished())
        return finishStep();
    // In WebKit a default configuration uses the default website data store, so the page sees the
    // sign-in cookies kept there, and the cleanup step later empties that same store.
    webView_ = VKTWebView::make(CGRectZero, WKWebViewConfiguration::make());
    webView_->setCustomUserAgent(VKTVeltra::shared()->userAgent());
    // Set before load(), so that the first navigation is already observed. The reference is weak
    // and does not keep the operation alive.
    webView_->setNavigationDelegate(std::weak_ptr<WKNavigationDelegate>(
        std::static_pointer_cast<ExecuteIdPLogoutInHiddenWebView>(shared_from_this())));
    webView_->setHidden(true);
    // Without a window the page loads all the same: only its host view is missing.
    if (auto host = keyWindowTopController())
        host->view()->addSubview(webView_);
    webView_->load(URLRequest(logoutURL_, URLRequest::CachePolicy::useProtocolCachePolicy, 60));
}

void ExecuteIdPLogoutInHiddenWebView::decidePolicyForNavigationAction(
    const WebViewPtr& webView, const WKNavigationAction& action,
    CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) {
    const auto& url = action.request().url();
    // Everything but the redirect address is let through, because a provider's logout may pass
    // over several pages before it returns.
    if (!url || !skyramp::isEndpoint(*url, redirectURI_))
        return decisionHandler(WKNavigationActionPolicy::allow);
    VKTLogVerbose(hiddenTag,
                  [] { return "Intercepted redirect to redirect_uri in logout webview."; });
    sawRedirect_ = true;
    // The cancelled navigation's failure is no news to this step.
    webView->setNavigationDelegate({});
    // The decision is given before finishStep() takes the web view down; WebKit requires the
    // handler to be called for every navigation action.
    decisionHandler(WKNavigationActionPolicy::cancel);
    finishStep();
}

void ExecuteIdPLogoutInHiddenWebView::decidePolicyForNavigationResponse(
    const WebViewPtr&, const WKNavigationResponse& response,
    CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) {
    const auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response.response());
    // Only the page itself counts: a 404 for an embedded frame is ignored, while a main-frame
    // status of 400 or more ends the step. A response that is not HTTP leaves `http` null and is
    // no failure.
    const bool failed = response.isForMainFrame() && http && http->statusCode() >= 400;
    decisionHandler(WKNavigationResponsePolicy::allow);
    if (failed)
        finishStep();
}

void ExecuteIdPLogoutInHiddenWebView::didFailProvisionalNavigation(const WebViewPtr&,
                                                                   const NavigationPtr&,
                                                                   ErrorPtr error) {
    navigationFailed(error);
}

void ExecuteIdPLogoutInHiddenWebView::didFailNavigation(const WebViewPtr&, const NavigationPtr&,
                                                        ErrorPtr error) {
    navigationFailed(error);
}

// Both failure callbacks end here, for errors before and after the page began to arrive. A
// superseded navigation leaves the step running, with the timeout still as its limit.
void ExecuteIdPLogoutInHiddenWebView::navigationFailed(const ErrorPtr& error) {
    if (skyramp::isSupersededNavigation(error))
        return;
    VKTLogDebug(hiddenTag, [&] {
        return "Logout webview encountered an error during navigation: " +
               (error ? error->localizedDescription() : std::string("nil"));
    });
    finishStep();
}

// The common end for redirect, failure, timeout and cancellation. The timer and the web view are
// cleared as they are released, so a second call finds neither.
void ExecuteIdPLogoutInHiddenWebView::finishStep() {
    if (timeout_) {
        timeout_->cancel();
        timeout_.reset();
    }
    // The view is moved out of the member first, so a callback raised by stopLoading() that came
    // back here would find nothing left to take down.
    if (auto webView = std::move(webView_)) {
        webView_.reset();
        webView->stopLoading();
        webView->setNavigationDelegate({});
        webView->removeFromSuperview();
    }
    // Carries no error whatever the outcome was, so the group cannot tell a completed logout from
    // a timeout; only the log does.
    finish();
}

// --- Cleanup

void CleanupOperation::execute() {
    std::weak_ptr<CleanupOperation> weak =
        std::static_pointer_cast<CleanupOperation>(shared_from_this());
    // The website data store belongs to the main thread, and the rest of the cleanup runs in the
    // same block ahead of it.
    DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // The removal reports by throwing; catching it here keeps the steps below from being
        // skipped.
        try {
            VKTKeychain::remove(
                VKTKeychainQuery(VKTKeychainItem::Class::genericPassword,
                                 {{VKTKeychainItem::Attribute::service, VKTStoredCookiesService}}));
        } catch (const Error&) {
            // Nothing stored.
        }
        // Three storages are emptied: that of the web view proxy's session, the process-wide one
        // and that of the shared URL session. Either of the session storages may be absent.
        if (const auto storage = proxyCookieStorage())
            storage->removeAllCookies();
        HTTPCookieStorage::shared()->removeAllCookies();
        if (const auto shared = URLSession::shared()->configuration()->httpCookieStorage())
            shared->removeAllCookies();
        // The removal is asynchronous, so the step finishes only in its completion handler;
        // finishing earlier would report the logout as done while website data still exists.
        WKWebsiteDataStore::defaultDataStore()->removeData(
            WKWebsiteDataStore::allWebsiteDataTypes(), Clock::Date(), [weak] {
                if (auto self = weak.lock())
                    self->finish();
            });
    });
}

// --- The chain

InvalidateSkyrampOperation::InvalidateSkyrampOperation() : VKTGroupResultOperation<void>({}) {
    VKTPreconditionIsMainThread();
    (void)VKTWebViewProxy::shared();
    // Only the first step is added here; operationDidFinish() chooses the others, since the second
    // depends on what this one finds.
    addOperation(std::make_shared<ObtainIdPLogoutURLOperation>());
}

void InvalidateSkyrampOperation::operationDidFinish(const std::shared_ptr<Operation>& operation,
                                                    const std::vector<ErrorPtr>& errors) {
    if (!errors.empty())
        return;
    if (auto obtain = std::dynamic_pointer_cast<ObtainIdPLogoutURLOperation>(operation)) {
        const auto logoutURL = obtain->idPLogoutURL();
        const auto redirectURI = obtain->postLogoutRedirectURI();
        // Both are needed: without the redirect address the hidden web view could not recognise
        // the end of the logout.
        if (logoutURL && redirectURI)
            return addOperation(
                std::make_shared<ExecuteIdPLogoutInHiddenWebView>(*logoutURL, *redirectURI));
        VKTLogDebug("InvalidateSkyrampOperation",
                    [] { return "Could not obtain logout and redirect_uri URLs."; });
        return addOperation(std::make_shared<CleanupOperation>());
    }
    // Reached after the redirect as well as after a timeout or load error, so local data is
    // removed even if the provider never confirmed.
    if (std::dynamic_pointer_cast<ExecuteIdPLogoutInHiddenWebView>(operation))
        return addOperation(std::make_shared<CleanupOperation>());
    // The cleanup is the last step, so the group itself ends here. The qualified call runs the
    // base operation's finish() directly, past any override in the group class.
    if (std::dynamic_pointer_cast<CleanupOperation>(operation))
        return VKTOperation::finish();
    // A new step type needs a branch of its own above, or its finish ends up here.
    VKTPreconditionFailure("Unexpected operation did finish: " +
                           std::string(typeid(*operation).name()));
}
