/*
 * Shows web pages in a screen and settles what the web view asks: where a navigation goes, how
 * script panels are answered and what follows a failure. make builds the controller and then calls
 * setUp, which needs its shared pointer. load may hold a URL back until viewDidAppear. A
 * navigation can turn into a download for HomeDownloads, an external link or a route in the
 * application, or stay in the page. The spinner stops on commit or on a provisional failure, and a
 * reported failure carries a block that leads back to retry.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/WebViewController.h"

#include <cstdio>
#include <tuple>
#include <utility>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/WebKit/WKError.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/HomeDownloads.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOpenExternalURLOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

// The failing URL of an error: its own, else its underlying error's, recursively.
std::optional<URL> failingURL(const ErrorPtr& error) {
    for (auto current = error; current; current = current->underlyingError()) {
        const auto& info = current->userInfo();
        if (auto found = info.find(NSURLErrorFailingURLErrorKey); found != info.end()) {
            // The pointer form of any_cast gives null for a value of another type, so such an
            // entry is passed over and the search goes on with the underlying error.
            if (const auto* url = std::any_cast<URL>(&found->second))
                return *url;
        }
    }
    return std::nullopt;
}

// Looks the text up in the SDK's bundle, so the panel buttons use the SDK's translations and not
// the application's.
std::string sdkLocalized(const char* key) {
    return VKTLocalizedString(key, std::nullopt, VKTVeltra::sdkBundle());
}

// The page waits for every panel's answer: an alert dropped without a tap (its queue cancelled,
// the screen gone) answers as dismissed when the last action holding it goes.
template <class... Args>
class PanelAnswer {
  public:
    using Handler = CompletionHandler<void(Args...)>;
    PanelAnswer(Handler handler, std::tuple<Args...> dismissed)
        : handler_(std::move(handler)), dismissed_(std::move(dismissed)) {}
    // Sends the dismissed answer if no button did. The buttons share one object through a shared
    // pointer, so this runs when the last of their blocks is destroyed.
    ~PanelAnswer() {
        if (handler_)
            std::apply([this](auto&&... args) { handler_(std::move(args)...); }, dismissed_);
    }
    void operator()(Args... args) {
        // The handler is taken out before it is called, so a second call, or the destructor later
        // on, finds it empty and the page is answered once.
        if (handler_)
            std::exchange(handler_, Handler())(std::move(args)...);
    }

  private:
    Handler handler_;
    std::tuple<Args...> dismissed_;
};

// The failure callbacks may bring no error, and the log line still needs a text.
std::string errorDescription(const ErrorPtr& error) {
    return error ? error->localizedDescription() : std::string("nil");
}

}  // namespace

std::shared_ptr<WebViewController> WebViewController::make(
    std::shared_ptr<WKWebViewConfiguration> configuration, bool horizontalPadding,
    bool dynamicHeight, bool lazyLoad, WebViewFactory factory) {
    // A factory gets a copy of the configuration, while the default web view takes it over; one of
    // the two branches runs, so the move is not seen by the other.
    auto webView =
        factory ? factory(configuration) : VKTWebView::make(CGRectZero, std::move(configuration));
    auto controller = std::make_shared<WebViewController>(
        ConstructionKey(), std::move(webView), horizontalPadding, dynamicHeight, lazyLoad);
    // Cannot be part of the constructor: setUp calls shared_from_this, which works once
    // make_shared has returned.
    controller->setUp();
    return controller;
}

WebViewController::WebViewController(ConstructionKey, std::shared_ptr<VKTWebView> webView,
                                     bool horizontalPadding, bool dynamicHeight, bool lazyLoad)
    : webView_(std::move(webView)),
      refreshControl_(UIRefreshControl::make()),
      horizontalPadding_(horizontalPadding),
      dynamicHeight_(dynamicHeight),
      refreshControlEnabled_(!dynamicHeight),
      lazyLoad_(lazyLoad) {
    veltra::checkOnMainThread();
    // Checked before the first use of the web view, in the line below.
    VKTPrecondition(webView_ != nullptr, "WebViewController needs a web view.");
    // The constraints added in viewDidLoad decide the web view's frame; constraints derived from
    // its autoresizing mask would conflict with them.
    webView_->setTranslatesAutoresizingMaskIntoConstraints(false);
}

WebViewController::~WebViewController() = default;

void WebViewController::setUp() {
    auto self = std::static_pointer_cast<WebViewController>(shared_from_this());
    // Shares ownership with the controller while pointing at its delegate base, so no second
    // reference count arises.
    webView_->setNavigationDelegate(std::shared_ptr<WKNavigationDelegate>(self, self.get()));
    webView_->setUIDelegate(std::shared_ptr<WKUIDelegate>(self, self.get()));
    webView_->scrollView()->setBounces(true);
    webView_->scrollView()->setAlwaysBounceVertical(true);
    // The block refers to the controller weakly, so the refresh control, which the controller
    // owns, does not keep it alive in a cycle.
    std::weak_ptr<WebViewController> weakSelf = self;
    refreshControl_->addTarget(self, "refresh", UIControlEvent::valueChanged,
                               [weakSelf](UIControl&) {
                                   if (auto controller = weakSelf.lock())
                                       controller->refresh();
                               });
}

std::string WebViewController::description() const {
    veltra::checkOnMainThread();
    // Room to spare: 20 characters of prefix, up to 18 for a 64-bit address in hexadecimal with
    // 0x, the closing bracket and the terminator make 40.
    char text[64];
    std::snprintf(text, sizeof text, "<WebViewController: %p>", static_cast<const void*>(this));
    return text;
}

// Created on first use, so the spinner can be started before the view has loaded; viewDidLoad then
// places the same object.
const std::shared_ptr<UIActivityIndicatorView>& WebViewController::activityIndicator() {
    veltra::checkOnMainThread();
    if (!activityIndicator_)
        activityIndicator_ = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::large);
    return activityIndicator_;
}

void WebViewController::startActivityIndicator() {
    activityIndicator()->startAnimating();
}

void WebViewController::stopActivityIndicator() {
    activityIndicator()->stopAnimating();
}

void WebViewController::load(const URL& url) {
    veltra::checkOnMainThread();
    // Until the screen has appeared the URL is just remembered. A second call replaces the first,
    // so the latest one is loaded.
    if (lazyLoad_) {
        pendingUrl_ = url;
        return;
    }
    VKTHTTPRequest request(VKTHTTPRequest::Method::get, trvxifiedURL(url), loadTimeout);
    webView_->load(request.urlRequest());
}

// Requests the page's present address directly, not through load, so neither the lazy hold nor the
// URL rewriting applies. Without a current address there is nothing to reload.
void WebViewController::refresh() {
    veltra::checkOnMainThread();
    const auto url = webView_->url();
    if (!url)
        return;
    // While the pull-down control is spinning, a second indicator would be redundant.
    if (!refreshControl_->isRefreshing())
        startActivityIndicator();
    URLRequest request(*url);
    request.setTimeoutInterval(loadTimeout);
    webView_->load(request);
}

// Tries the page's own address first, then the one named in the error, which matters when the very
// first load failed and the page has none. With neither, the session is invalidated with the error
// instead.
void WebViewController::retry(const ErrorPtr& error) {
    veltra::checkOnMainThread();
    auto url = webView_->url();
    if (!url)
        url = failingURL(error);
    if (!url) {
        VKTAuthenticationSession::defaultSession()->invalidate(error, nullptr);
        return;
    }
    if (!refreshControl_->isRefreshing())
        startActivityIndicator();
    load(*url);
}

void WebViewController::viewDidLoad() {
    veltra::checkOnMainThread();
    // The base keeps large titles off and follows the floating button.
    OrvaneViewController::viewDidLoad();

    std::shared_ptr<NSLayoutConstraint> vertical;
    // Exactly one vertical rule is used. With dynamic height it is a minimum that starts at 0 and
    // is raised by contentSizeDidChange; otherwise the web view reaches down to the bottom of the
    // screen's view.
    if (dynamicHeight_) {
        vertical = std::make_shared<NSLayoutConstraint>(
            webView_->heightAnchor(), NSLayoutRelation::greaterThanOrEqual,
            NSLayoutAnchor{nullptr, NSLayoutAttribute::height, ""}, 0);
        webViewHeight_ = vertical;
    } else {
        vertical = webView_->bottomAnchor().constraintEqualTo(view()->bottomAnchor());
    }
    // The trailing constant is negated below because a positive one would push that edge outward,
    // past the view.
    const CGFloat inset = horizontalPadding_ ? horizontalInset : 0;
    addSubview(*view(), webView_, {}, {},
               {Constraint::equal(NSLayoutAttribute::top),
                Constraint::equal(NSLayoutAttribute::leading, inset),
                Constraint::equal(NSLayoutAttribute::trailing, -inset)},
               {vertical});

    // Off with dynamic height, where the web view's own scrolling is disabled and cannot be
    // pulled.
    if (refreshControlEnabled_)
        webView_->scrollView()->setRefreshControl(refreshControl_);

    // Added after the web view, so that it lies on top of it; the mask makes it follow later size
    // changes.
    const auto& indicator = activityIndicator();
    indicator->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    indicator->setFrame(view()->bounds());
    view()->addSubview(indicator);

    const auto& settings = *VKTVeltra::shared();
    // The second mode counts as themed only when the application ships the theme file. Without a
    // current theme the background stays as it was.
    const bool themed =
        settings.skyrampMode() ||
        (settings.orvaneUIMode() && Bundle::main()->pathForResource("theme-delta", "json"));
    if (themed) {
        if (const auto theme = MobileTheme::current())
            view()->setBackgroundColor(theme->webView.backgroundColor);
    }

    if (dynamicHeight_) {
        // The web view is made as tall as its content, so it has nothing of its own to scroll.
        webView_->scrollView()->setScrollEnabled(false);
        std::weak_ptr<WebViewController> weakSelf =
            std::static_pointer_cast<WebViewController>(shared_from_this());
        heightObservation_ = webView_->scrollView()->observeContentSize([weakSelf] {
            if (auto controller = weakSelf.lock())
                controller->contentSizeDidChange();
        });
    }
}

// Height and constraint are updated before the delegate is told, so it finds both current. A page
// that grows to 1200 points raises the minimum height to 1200.
void WebViewController::contentSizeDidChange() {
    contentHeight_ = webView_->scrollView()->contentSize().height;
    if (webViewHeight_)
        webViewHeight_->setConstant(contentHeight_);
    if (auto delegate = caseChildDelegate())
        delegate->caseChildControllerDidChangeContentHeight(*this);
}

void WebViewController::viewDidAppear(bool animated) {
    veltra::checkOnMainThread();
    OrvaneViewController::viewDidAppear(animated);
    // Must be cleared before load is called, or load would put the URL straight back into
    // pendingUrl_.
    lazyLoad_ = false;
    if (pendingUrl_) {
        // Taking the URL out leaves pendingUrl_ empty, so appearing again does not load it a
        // second time.
        const URL url = *std::exchange(pendingUrl_, std::nullopt);
        load(url);
    }
}

// Answers the handler once on every path; the order of the checks matters. Downloads come first,
// then links for other applications, then the page's own address, and what remains is offered to
// the router.
void WebViewController::decidePolicyForNavigationAction(
    const WebViewPtr&, const WKNavigationAction& action,
    CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) {
    veltra::checkOnMainThread();
    // A one-time flag: the first navigation after it was set starts the spinner, later ones leave
    // it alone here.
    if (shouldShowActivityIndicator_) {
        shouldShowActivityIndicator_ = false;
        startActivityIndicator();
    }
    // A link the page saves (an export, a file it made itself) stays a download.
    if (action.shouldPerformDownload()) {
        decisionHandler(WKNavigationActionPolicy::download);
        return;
    }
    const auto& url = action.request().url();
    const auto owner = delegate();
    // Without a delegate there is no router to ask, so the page loads the link itself.
    if (!url || !owner) {
        decisionHandler(WKNavigationActionPolicy::allow);
        return;
    }
    if (VKTOpenExternalURLOperation::canOpen(*url, *VKTVeltra::shared())) {
        operationQueue()->addOperation(std::make_shared<VKTOpenExternalURLOperation>(
            *url, std::static_pointer_cast<UIViewController>(shared_from_this())));
        // The operation opens the link, so the page must not load it too.
        decisionHandler(WKNavigationActionPolicy::cancel);
        return;
    }
    // A reload of the page shown is let through here; otherwise refresh could be handed to the
    // router and cancelled.
    if (webView_->url() == url) {
        decisionHandler(WKNavigationActionPolicy::allow);
        return;
    }
    // A presenter whose engine application is missing cannot route: the page keeps the link.
    const auto router = owner->layoutPresenterRouter();
    if (!router) {
        decisionHandler(WKNavigationActionPolicy::allow);
        return;
    }
    // The router's answer decides: true means it has taken the link, so the page stays where it
    // is.
    decisionHandler(router->tryOpenUrl(url->absoluteString()) ? WKNavigationActionPolicy::cancel
                                                              : WKNavigationActionPolicy::allow);
}

void WebViewController::decidePolicyForNavigationResponse(
    const WebViewPtr&, const WKNavigationResponse& response,
    CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) {
    veltra::checkOnMainThread();
    // Attachments, and what the page cannot show, go to the home's downloads.
    decisionHandler(WKNavigationDelegate::defaultPolicy(response));
}

void WebViewController::navigationResponseDidBecomeDownload(
    const WebViewPtr&, const WKNavigationResponse&, const std::shared_ptr<WKDownload>& download) {
    veltra::checkOnMainThread();
    // Handed over at once, since the download asks its delegate for a destination. The callback
    // below does the same for downloads that begin with a link.
    HomeDownloads::shared()->take(download);
}

void WebViewController::navigationActionDidBecomeDownload(
    const WebViewPtr&, const WKNavigationAction&, const std::shared_ptr<WKDownload>& download) {
    veltra::checkOnMainThread();
    HomeDownloads::shared()->take(download);
}

void WebViewController::didStartProvisionalNavigation(const WebViewPtr&, const NavigationPtr&) {
    veltra::checkOnMainThread();
    VKTLogInfo(*this, "Started provisional navigation.");
}

void WebViewController::didCommitNavigation(const WebViewPtr&, const NavigationPtr&) {
    veltra::checkOnMainThread();
    VKTLogInfo(*this, "Committed navigation.");
    // Stops at commit and not at finish: from here on the new page's content arrives and can be
    // seen, even if slow resources are still loading.
    stopActivityIndicator();
}

void WebViewController::didFinishNavigation(const WebViewPtr&, const NavigationPtr&) {
    veltra::checkOnMainThread();
    VKTLogInfo(*this, "Finished navigation.");
}

void WebViewController::didFailProvisionalNavigation(const WebViewPtr&, const NavigationPtr&,
                                                     ErrorPtr error) {
    veltra::checkOnMainThread();
    VKTLogWarning(*this, [&] {
        return "Failed provisional navigation with error " + errorDescription(error) + ".";
    });
    // Comes before the early return, because a navigation that became a download never commits and
    // would leave the spinner running.
    stopActivityIndicator();
    // The answer became a download: the page stays as it was.
    if (error && isWebKitError(*error, WebKitErrorCode::frameLoadInterruptedByPolicyChange))
        return;
    reportFailure(error);
}

void WebViewController::didFailNavigation(const WebViewPtr&, const NavigationPtr&, ErrorPtr error) {
    veltra::checkOnMainThread();
    VKTLogWarning(*this,
                  [&] { return "Failed navigation with error " + errorDescription(error) + "."; });
    // An error with this code is logged but not passed on, so the delegate is not asked to offer a
    // retry. The spinner needs no care here, as the commit has already stopped it.
    if (error && error->domain() == NSURLErrorDomain && error->code() == -999)
        return;
    reportFailure(error);
}

// Without a delegate the failure ends with the log line written by the caller.
void WebViewController::reportFailure(const ErrorPtr& error) {
    auto owner = delegate();
    if (!owner)
        return;
    std::weak_ptr<WebViewController> weakSelf =
        std::static_pointer_cast<WebViewController>(shared_from_this());
    // The delegate may keep the block and run it much later, so it holds a copy of the error and a
    // weak controller; once the screen is gone it does nothing.
    owner->webViewControllerDidFailNavigation(*this, error, [weakSelf, error] {
        if (auto controller = weakSelf.lock())
            controller->retry(error);
    });
}

void WebViewController::runJavaScriptAlertPanel(const WebViewPtr&, const std::string& message,
                                                const WKFrameInfo&,
                                                CompletionHandler<void()> completionHandler) {
    veltra::checkOnMainThread();
    auto alert =
        VKTAlertOperation::make(std::nullopt, message, UIAlertController::Style::alert,
                                std::static_pointer_cast<UIViewController>(shared_from_this()));
    // The handler goes into an object shared with the button's block, so the page gets its answer
    // even if the alert is dropped.
    auto completion = std::make_shared<PanelAnswer<>>(std::move(completionHandler), std::tuple<>());
    alert->addAction(sdkLocalized("OK"), UIAlertAction::Style::defaultStyle,
                     [completion](const auto&) { (*completion)(); });
    operationQueue()->addOperation(alert);
}

void WebViewController::runJavaScriptConfirmPanel(const WebViewPtr&, const std::string& message,
                                                  const WKFrameInfo&,
                                                  CompletionHandler<void(bool)> completionHandler) {
    veltra::checkOnMainThread();
    auto alert =
        VKTAlertOperation::make(std::nullopt, message, UIAlertController::Style::alert,
                                std::static_pointer_cast<UIViewController>(shared_from_this()));
    // Dismissal answers false, the same as Cancel, so a page never takes a dropped alert for
    // consent.
    auto completion =
        std::make_shared<PanelAnswer<bool>>(std::move(completionHandler), std::tuple<bool>(false));
    alert->addAction(sdkLocalized("OK"), UIAlertAction::Style::defaultStyle,
                     [completion](const auto&) { (*completion)(true); });
    alert->addAction(sdkLocalized("Cancel"), UIAlertAction::Style::cancel,
                     [completion](const auto&) { (*completion)(false); });
    operationQueue()->addOperation(alert);
}

void WebViewController::runJavaScriptTextInputPanel(
    const WebViewPtr&, const std::string& prompt, const std::optional<std::string>& defaultText,
    const WKFrameInfo&, CompletionHandler<void(std::optional<std::string>)> completionHandler) {
    veltra::checkOnMainThread();
    auto alert =
        VKTAlertOperation::make(std::nullopt, prompt, UIAlertController::Style::alert,
                                std::static_pointer_cast<UIViewController>(shared_from_this()));
    alert->addTextField([placeholder = defaultText.value_or("")](UITextField& field) {
        field.setPlaceholder(placeholder);
    });
    auto completion = std::make_shared<PanelAnswer<std::optional<std::string>>>(
        std::move(completionHandler), std::tuple<std::optional<std::string>>(std::nullopt));
    alert->addAction(sdkLocalized("OK"), UIAlertAction::Style::defaultStyle,
                     [completion](const std::shared_ptr<VKTAlertOperation>& operation) {
                         std::optional<std::string> text;
                         const auto& fields = operation->textFields();
                         // A missing field or empty text leaves the answer at nullopt, which is
                         // also what Cancel gives.
                         if (!fields.empty() && !fields.front()->text().empty())
                             text = fields.front()->text();
                         (*completion)(std::move(text));
                     });
    alert->addAction(sdkLocalized("Cancel"), UIAlertAction::Style::cancel,
                     [completion](const auto&) { (*completion)(std::nullopt); });
    operationQueue()->addOperation(alert);
}
