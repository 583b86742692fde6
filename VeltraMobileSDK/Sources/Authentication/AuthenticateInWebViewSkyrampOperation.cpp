/*
 * Shows the authorization page in a web view and turns its navigation callbacks into the outcome
 * of one operation. execute() moves to the main thread, where present() creates the screen;
 * viewDidLoad then copies the cookies in and loads the page. From there the navigation delegate
 * methods drive the step: the callback URL leads through handOverCookies() to the end, and errors
 * lead to fail(). The screen is handled on the main thread, while the resulting URL is kept under
 * a mutex.
 */
#include "VeltraMobileSDK/Sources/Authentication/AuthenticateInWebViewSkyrampOperation.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"
#include "VeltraMobileSDK/Sources/Authentication/SkyrampSupport.h"
#include "VeltraMobileSDK/Sources/Core/ReleaseOnMainThread.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTTopmostController.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCookieStorageAdditions.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

namespace {

constexpr const char* logTag = "AuthenticateInWebViewSkyrampOperation";
constexpr auto loadTimeout = 60.0;

URL callbackURL(const URL& authorizeUrl) {
    auto value = skyramp::firstQueryValue(authorizeUrl, "redirect_uri");
    auto url = value ? URL::make(*value) : std::nullopt;
    if (!url || !url->scheme() || !url->host())
        throw VKTAuthenticationError(VKTAuthenticationError::Code::applicationMisconfigured,
                                     "Could not get redirect URL from authorize URL.");
    return *url;
}

}  // namespace

// --- The screen

WebViewViewController::WebViewViewController(URL authorizationUrl,
                                             std::weak_ptr<WKNavigationDelegate> navigationDelegate,
                                             std::function<void()> close)
    : authorizationUrl_(std::move(authorizationUrl)),
      navigationDelegate_(std::move(navigationDelegate)),
      close_(std::move(close)) {}

const std::shared_ptr<UIActivityIndicatorView>& WebViewViewController::activityIndicator() {
    if (!activityIndicator_)
        activityIndicator_ = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::large);
    return activityIndicator_;
}

void WebViewViewController::viewDidLoad() {
    auto configuration = WKWebViewConfiguration::make();
    // The default store is the persistent one that web views of the app share, so cookies set
    // through it below are seen by this page.
    configuration->setWebsiteDataStore(WKWebsiteDataStore::defaultDataStore());
    configuration->setProcessPool(std::make_shared<WKProcessPool>());
    auto webView = WKWebView::make(CGRectZero, configuration);
    webView->setInspectable(VKTVeltra::shared()->debuggable());
    webView->setCustomUserAgent(VKTVeltra::shared()->userAgent());
    webView->setNavigationDelegate(navigationDelegate_);
    webView->setFrame(view()->bounds());
    view()->addSubview(webView);
    activityIndicator()->setFrame(webView->bounds());
    webView->addSubview(activityIndicator());
    closeButton_->setTitle("Close");
    // The action captures a copy of the close function and not the controller, so the button does
    // not keep its own controller alive.
    closeButton_->addTarget(std::weak_ptr<void>(weak_from_this()), "close",
                            UIControlEvent::touchUpInside, [close = close_](UIControl&) {
                                if (close)
                                    close();
                            });
    view()->addSubview(closeButton_);
    webView_ = webView;
    activityIndicator()->startAnimating();

    // The stored session cookies are in the page's store before the first request goes out.
    const auto cookies = HTTPCookieStorage::shared()->cookies();
    std::weak_ptr<WKWebView> weakWebView = webView;
    const URLRequest request(authorizationUrl_, URLRequest::CachePolicy::useProtocolCachePolicy,
                             loadTimeout);
    // The count is one more than the cookies, and the direct call at the end uses up the extra
    // one. With two cookies it goes 3, 2, 1, 0 and the third call loads the page; with none the
    // direct call loads it at once. The load therefore happens once, even if a completion runs
    // before the loop is done. The counter is not synchronized and relies on the calls coming on
    // one thread.
    auto remaining = std::make_shared<std::size_t>(cookies.size() + 1);
    auto loadWhenSet = [weakWebView, request, remaining] {
        if (--*remaining > 0)
            return;
        // If the screen was released while cookies were still being set, nothing is loaded.
        if (auto view = weakWebView.lock())
            view->load(request);
    };
    const auto& store = configuration->websiteDataStore()->httpCookieStore();
    for (const auto& cookie : cookies)
        store->setCookie(cookie, loadWhenSet);
    loadWhenSet();
}

// --- The operation

AuthenticateInWebViewSkyrampOperation::AuthenticateInWebViewSkyrampOperation(URL authorizeUrl)
    : authorizeUrl_(std::move(authorizeUrl)), redirectUrl_(callbackURL(authorizeUrl_)) {}

// Returns a copy taken under the lock. The value is set before the cookies are handed over, so it
// can be present while the operation is still running.
std::optional<URL> AuthenticateInWebViewSkyrampOperation::redirectWithCode() const {
    veltra::MutexLock lock(mutex_);
    return redirectWithCode_;
}

void AuthenticateInWebViewSkyrampOperation::execute() {
    std::weak_ptr<AuthenticateInWebViewSkyrampOperation> weak =
        std::static_pointer_cast<AuthenticateInWebViewSkyrampOperation>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock())
            self->present();
    });
}

AuthenticateInWebViewSkyrampOperation::~AuthenticateInWebViewSkyrampOperation() {
    releaseOnMainThread(std::move(webViewController_));
}

void AuthenticateInWebViewSkyrampOperation::present() {
    // A cancellation can arrive between execute() and this block on the main queue; no screen is
    // created then.
    if (isCancelled() || isFinished())
        return;
    auto self = std::static_pointer_cast<AuthenticateInWebViewSkyrampOperation>(shared_from_this());
    std::weak_ptr<AuthenticateInWebViewSkyrampOperation> weak = self;
    auto presenter = keyWindowTopController();
    if (!presenter) {
        // Nothing could show the page, so nothing would ever end the step.
        VKTLogWarning(logTag, [] { return "No window to present the login screen from."; });
        return finishWithError(skyramp::internalFailureError());
    }
    // The operation owns the controller, which owns this close function. A strong capture would
    // make a cycle that keeps both alive.
    webViewController_ = std::make_shared<WebViewViewController>(
        authorizeUrl_, std::weak_ptr<WKNavigationDelegate>(self), [weak] {
            if (auto operation = weak.lock())
                operation->cancel();
        });
    webViewController_->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
    presenter->present(webViewController_, true);
    // Forces viewDidLoad now, so the web view exists and the page starts loading without waiting
    // for the presentation.
    webViewController_->loadViewIfNeeded();
}

void AuthenticateInWebViewSkyrampOperation::takeDown() {
    auto controller = webViewController_;
    if (!controller)
        return;
    if (auto webView = controller->webView()) {
        // The delegate goes first, so the load that stopLoading() interrupts is not reported back
        // as a failed navigation.
        webView->setNavigationDelegate({});
        webView->stopLoading();
    }
    controller->dismiss(true);
}

void AuthenticateInWebViewSkyrampOperation::cancel() {
    // The base class is told first, so a present() still waiting on the main queue stops at its
    // isCancelled() check.
    VKTOperation::cancel();
    // A step that never ran is ended by its queue.
    if (!isExecuting())
        return;
    std::weak_ptr<AuthenticateInWebViewSkyrampOperation> weak =
        std::static_pointer_cast<AuthenticateInWebViewSkyrampOperation>(shared_from_this());
    auto close = [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->takeDown();
        self->finishWithError(makeAuthenticationError(VKTAuthenticationError::Code::cancelled));
    };
    // The screen may be touched on the main thread only. A call from there takes it down before
    // returning, a call from another thread returns earlier.
    if (Thread::isMainThread())
        close();
    else
        DispatchQueue::main()->async(std::move(close));
}

void AuthenticateInWebViewSkyrampOperation::decidePolicyForNavigationAction(
    const WebViewPtr& webView, const WKNavigationAction& action,
    CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) {
    // Runs for each navigation the page asks for, frames included; those that do not lead to the
    // callback go ahead untouched.
    const auto& url = action.request().url();
    if (!url || !skyramp::isEndpoint(*url, redirectUrl_))
        return decisionHandler(WKNavigationActionPolicy::allow);
    // With the delegate gone, refusing this navigation cannot come back as a failure, and no later
    // navigation can end the step a second time.
    webView->setNavigationDelegate({});
    decisionHandler(WKNavigationActionPolicy::cancel);
    webView->stopLoading();
    if (webViewController_)
        webViewController_->dismiss(true);
    // A provider that refuses the login also redirects here, but with an "error" parameter and no
    // "code"; that ends the step as an internal failure.
    if (!skyramp::firstQueryValue(*url, "code")) {
        VKTLogWarning(logTag, [] {
            return "Could not find authorization code in a redirect to OAuth callback uri.";
        });
        return finishWithError(skyramp::internalFailureError());
    }
    {
        veltra::MutexLock lock(mutex_);
        // Stored before the operation finishes, so whoever reacts to the finish can read it.
        redirectWithCode_ = *url;
    }
    handOverCookies(webView);
}

void AuthenticateInWebViewSkyrampOperation::handOverCookies(
    const std::shared_ptr<WKWebView>& webView) {
    std::weak_ptr<AuthenticateInWebViewSkyrampOperation> weak =
        std::static_pointer_cast<AuthenticateInWebViewSkyrampOperation>(shared_from_this());
    // The cookies arrive asynchronously, and the operation finishes only in this completion. Steps
    // that wait for it thus find the cookies already in the shared storage.
    webView->configuration()->websiteDataStore()->httpCookieStore()->getAllCookies(
        [weak](std::vector<HTTPCookiePtr> cookies) {
            auto self = weak.lock();
            if (!self)
                return;
            const auto& shared = HTTPCookieStorage::shared();
            for (const auto& cookie : cookies) {
                shared->setCookie(cookie);
                storeCookie(*cookie);
            }
            self->finish();
        });
}

void AuthenticateInWebViewSkyrampOperation::decidePolicyForNavigationResponse(
    const WebViewPtr&, const WKNavigationResponse& navigationResponse,
    CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) {
    // A failing frame inside the provider's page does not fail the login; the page itself does.
    const auto http =
        std::dynamic_pointer_cast<const HTTPURLResponse>(navigationResponse.response());
    // The cast gives null for an answer that did not come over HTTP, which has no status to judge.
    // Status 399 passes, 400 fails the login.
    if (navigationResponse.isForMainFrame() && http && http->statusCode() >= 400)
        fail(std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode{http->statusCode()},
                                                  VKTHTTPError::userInfo(*http, std::nullopt)));
    // WebKit requires the decision handler to be called once on every path, so it gets its answer
    // after a failure too.
    decisionHandler(WKNavigationResponsePolicy::allow);
}

void AuthenticateInWebViewSkyrampOperation::didFailProvisionalNavigation(const WebViewPtr&,
                                                                         const NavigationPtr&,
                                                                         ErrorPtr error) {
    // A navigation that another one replaced also reports an error, although the login is still
    // going on; such errors are ignored.
    if (!skyramp::isSupersededNavigation(error))
        fail(error);
}

void AuthenticateInWebViewSkyrampOperation::didFailNavigation(const WebViewPtr&,
                                                              const NavigationPtr&,
                                                              ErrorPtr error) {
    if (!skyramp::isSupersededNavigation(error))
        fail(error);
}

void AuthenticateInWebViewSkyrampOperation::didCommitNavigation(const WebViewPtr&,
                                                                const NavigationPtr&) {
    // Commit means that the page's content has begun to arrive, so the spinner has done its job.
    if (webViewController_)
        webViewController_->activityIndicator()->stopAnimating();
}

// May be called off the main thread: the dismissal is queued there, and the operation finishes
// without waiting for it.
void AuthenticateInWebViewSkyrampOperation::fail(const ErrorPtr& error) {
    std::weak_ptr<AuthenticateInWebViewSkyrampOperation> weak =
        std::static_pointer_cast<AuthenticateInWebViewSkyrampOperation>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock(); self && self->webViewController_)
            self->webViewController_->dismiss(true);
    });
    // Transport errors are wrapped so that they have the same type as the HTTP status failures
    // above; other errors are passed on as they are.
    if (error && error->domain() == NSURLErrorDomain)
        return finishWithError(
            std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode::unknown, error));
    finishWithError(error);
}
