#pragma once
// The cloud mode's login screen: a full-screen controller whose plain web view (no SDK scripts or
// handlers; the browser loads the pages itself) shows the identity provider's authorization page.
// The step ends when the provider sends the browser to the runtime's callback ("redirect_uri" of
// the authorization URL, matched exactly, not by prefix) with a "code": the callback is not
// loaded, the web view's cookies go to the platform's cookie storage and the callback URL is the
// step's result. An error answer of the page itself, a failed navigation, the close control and
// the operation's cancellation also end it, with the screen taken down.

#include <memory>
#include <optional>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/WebKit/WKNavigationDelegate.h"
#include "Platform/WebKit/WKWebView.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"

class WebViewViewController : public UIViewController {
  public:
    // `close` runs when the person taps the close control.
    WebViewViewController(URL authorizationUrl,
                          std::weak_ptr<WKNavigationDelegate> navigationDelegate,
                          std::function<void()> close);

    const URL& authorizationUrl() const { return authorizationUrl_; }
    // Made on first use.
    const std::shared_ptr<UIActivityIndicatorView>& activityIndicator();
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
    // Present once the view loaded.
    std::shared_ptr<WKWebView> webView() const { return webView_.lock(); }

    void viewDidLoad() override;

  private:
    URL authorizationUrl_;
    std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
    std::shared_ptr<UIActivityIndicatorView> activityIndicator_;
    std::shared_ptr<UIButton> closeButton_ = UIButton::make();
    std::function<void()> close_;
    std::weak_ptr<WKWebView> webView_;  // the view hierarchy owns it
};

class AuthenticateInWebViewSkyrampOperation : public VKTOperation, public WKNavigationDelegate {
  public:
    // Throws applicationMisconfigured when the URL names no usable "redirect_uri".
    explicit AuthenticateInWebViewSkyrampOperation(URL authorizeUrl);
    // Its queue may release it on another thread; the screen goes on the main thread.
    ~AuthenticateInWebViewSkyrampOperation() override;

    const URL& authorizeUrl() const { return authorizeUrl_; }
    const URL& redirectUrl() const { return redirectUrl_; }
    std::optional<URL> redirectWithCode() const;
    // Main thread.
    std::shared_ptr<WebViewViewController> webViewController() const { return webViewController_; }

    // Ends the step as cancelled and takes the screen down.
    void cancel() override;

    void decidePolicyForNavigationAction(
        const WebViewPtr& webView, const WKNavigationAction& action,
        CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) override;
    void decidePolicyForNavigationResponse(
        const WebViewPtr& webView, const WKNavigationResponse& response,
        CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) override;
    void didFailProvisionalNavigation(const WebViewPtr&, const NavigationPtr&,
                                      ErrorPtr error) override;
    void didFailNavigation(const WebViewPtr&, const NavigationPtr&, ErrorPtr error) override;
    void didCommitNavigation(const WebViewPtr&, const NavigationPtr&) override;

  protected:
    void execute() override;

  private:
    void present();
    // Main thread: stops the page and dismisses the screen.
    void takeDown();
    void fail(const ErrorPtr& error);
    void handOverCookies(const std::shared_ptr<WKWebView>& webView);

    const URL authorizeUrl_;
    const URL redirectUrl_;
    mutable veltra::Mutex mutex_;
    std::optional<URL> redirectWithCode_ GUARDED_BY(mutex_);
    std::shared_ptr<WebViewViewController> webViewController_;  // main thread
};
