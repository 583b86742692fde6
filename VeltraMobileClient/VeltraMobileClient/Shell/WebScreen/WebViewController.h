#pragma once
// A child screen showing one server page in an SDK web view inside the native screens. As an engine
// screen it offers the floating action button and navigation-bar actions, and runs its operations
// on the engine screen's queue. It loads
// through the SDK's request rules (optionally only once first shown), offers pull to refresh,
// can grow with the page's content, hands navigation failures to its owner with a retry action,
// answers the page's alert, confirm and prompt panels with native alerts, opens links that leave
// the connected application outside the app and lets the UI engine route links it can show
// natively. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/WebKit/WKNavigationDelegate.h"
#include "Platform/WebKit/WKUIDelegate.h"
#include "Platform/WebKit/WKWebViewConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"

class VKTWebView;
class WebViewController;

// The engine application of a layout presenter, as far as this screen asks it: whether it opens
// a URL natively (true) or leaves it to the page.
class WebViewURLRouter {
  public:
    virtual ~WebViewURLRouter() = default;
    virtual bool tryOpenUrl(const std::string& absoluteURL) = 0;
};

// The owner told of navigation failures, with a retry action to run when the user asks.
class WebViewControllerDelegate {
  public:
    virtual ~WebViewControllerDelegate() = default;
    virtual void webViewControllerDidFailNavigation(WebViewController& controller,
                                                    const ErrorPtr& error,
                                                    std::function<void()> retry) = 0;
    // The engine application of the owner's layout presenter; null without presenter.
    virtual std::shared_ptr<WebViewURLRouter> layoutPresenterRouter() { return nullptr; }
};

// A case-tab child whose height follows its content.
class CaseChildController;
class CaseChildControllerDelegate {
  public:
    virtual ~CaseChildControllerDelegate() = default;
    // Reads contentHeight() back.
    virtual void caseChildControllerDidChangeContentHeight(CaseChildController& child) = 0;
};

class CaseChildController {
  public:
    virtual ~CaseChildController() = default;
    virtual std::shared_ptr<CaseChildControllerDelegate> caseChildDelegate() const = 0;
    virtual void setCaseChildDelegate(std::weak_ptr<CaseChildControllerDelegate> delegate) = 0;
    virtual CGFloat contentHeight() const = 0;
};

class WebViewController : public OrvaneViewController,
                          public WKNavigationDelegate,
                          public WKUIDelegate,
                          public CaseChildController,
                          public RefreshableLayout {
  public:
    using WebViewPtr = WKNavigationDelegate::WebViewPtr;
    using NavigationPtr = WKNavigationDelegate::NavigationPtr;

    static constexpr double loadTimeout = 60;
    static constexpr CGFloat horizontalInset = 16;

    // Makes the web view; tests may hand in their own.
    using WebViewFactory =
        std::function<std::shared_ptr<VKTWebView>(std::shared_ptr<WKWebViewConfiguration>)>;

    static std::shared_ptr<WebViewController> make(
        std::shared_ptr<WKWebViewConfiguration> configuration, bool horizontalPadding = false,
        bool dynamicHeight = false, bool lazyLoad = false, WebViewFactory factory = nullptr);

    struct ConstructionKey {
        explicit ConstructionKey() = default;
    };
    WebViewController(ConstructionKey, std::shared_ptr<VKTWebView> webView, bool horizontalPadding,
                      bool dynamicHeight, bool lazyLoad);
    ~WebViewController() override;

    const std::shared_ptr<VKTWebView>& webView() const { return webView_; }
    const std::shared_ptr<UIRefreshControl>& refreshControl() const { return refreshControl_; }
    std::shared_ptr<WebViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    bool horizontalPadding() const { return horizontalPadding_; }
    bool dynamicHeight() const { return dynamicHeight_; }
    bool isRefreshControlEnabled() const { return refreshControlEnabled_; }
    // Before the view loads.
    void setRefreshControlEnabled(bool enabled) { refreshControlEnabled_ = enabled; }
    bool lazyLoad() const { return lazyLoad_; }
    const std::optional<URL>& pendingUrl() const { return pendingUrl_; }
    const std::shared_ptr<NSLayoutConstraint>& webViewHeight() const { return webViewHeight_; }
    // The full-screen spinner, made on first use.
    const std::shared_ptr<UIActivityIndicatorView>& activityIndicator();

    // Loads through the SDK's request rules, or keeps the URL until the screen is first shown.
    void load(const URL& url);
    // Reloads the current page; the page ends the refresh control itself.
    void refresh() override;
    // Reloads after a failure; without any URL to load, ends the authentication session.
    void retry(const ErrorPtr& error);

    // CaseChildController
    std::shared_ptr<CaseChildControllerDelegate> caseChildDelegate() const override {
        return caseChildDelegate_.lock();
    }
    void setCaseChildDelegate(std::weak_ptr<CaseChildControllerDelegate> delegate) override {
        caseChildDelegate_ = std::move(delegate);
    }
    CGFloat contentHeight() const override { return contentHeight_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // WKNavigationDelegate
    void decidePolicyForNavigationAction(
        const WebViewPtr& webView, const WKNavigationAction& action,
        CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) override;
    void decidePolicyForNavigationResponse(
        const WebViewPtr& webView, const WKNavigationResponse& response,
        CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) override;
    void navigationResponseDidBecomeDownload(const WebViewPtr& webView,
                                             const WKNavigationResponse& response,
                                             const std::shared_ptr<WKDownload>& download) override;
    void navigationActionDidBecomeDownload(const WebViewPtr& webView,
                                           const WKNavigationAction& action,
                                           const std::shared_ptr<WKDownload>& download) override;
    void didStartProvisionalNavigation(const WebViewPtr&, const NavigationPtr&) override;
    void didFailProvisionalNavigation(const WebViewPtr&, const NavigationPtr&, ErrorPtr) override;
    void didCommitNavigation(const WebViewPtr&, const NavigationPtr&) override;
    void didFinishNavigation(const WebViewPtr&, const NavigationPtr&) override;
    void didFailNavigation(const WebViewPtr&, const NavigationPtr&, ErrorPtr) override;

    // WKUIDelegate
    void runJavaScriptAlertPanel(const WebViewPtr& webView, const std::string& message,
                                 const WKFrameInfo& frame,
                                 CompletionHandler<void()> completionHandler) override;
    void runJavaScriptConfirmPanel(const WebViewPtr& webView, const std::string& message,
                                   const WKFrameInfo& frame,
                                   CompletionHandler<void(bool)> completionHandler) override;
    void runJavaScriptTextInputPanel(
        const WebViewPtr& webView, const std::string& prompt,
        const std::optional<std::string>& defaultText, const WKFrameInfo& frame,
        CompletionHandler<void(std::optional<std::string>)> completionHandler) override;

    // "<WebViewController: 0x...>", the tag of its log lines.
    std::string description() const;

  private:
    void setUp();
    void startActivityIndicator();
    void stopActivityIndicator();
    void reportFailure(const ErrorPtr& error);
    void contentSizeDidChange();

    std::shared_ptr<VKTWebView> webView_;
    std::weak_ptr<WebViewControllerDelegate> delegate_;
    std::shared_ptr<UIRefreshControl> refreshControl_;
    bool horizontalPadding_;
    bool dynamicHeight_;
    CGFloat contentHeight_ = 0;
    std::weak_ptr<CaseChildControllerDelegate> caseChildDelegate_;
    bool refreshControlEnabled_;
    std::shared_ptr<UIActivityIndicatorView> activityIndicator_;
    bool shouldShowActivityIndicator_ = true;
    bool lazyLoad_;
    std::optional<URL> pendingUrl_;
    std::shared_ptr<NSLayoutConstraint> webViewHeight_;
    ObservationToken heightObservation_;
};
