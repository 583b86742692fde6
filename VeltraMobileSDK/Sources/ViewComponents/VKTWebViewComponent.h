#pragma once
// The screen that hosts one server page: a view component whose content is a VKTWebView. It
// decides which navigations stay in the page and which leave the application, shows a spinner
// for its first load, covers the page with its error view when a load fails, reloads the page one
// second after a crash of the content process, answers the page's alert, confirm and prompt with
// native alerts, offers pull to refresh, carries out the page's window actions (open, focus,
// close, close a child, listen to a child's events) and applies the page's header and the
// appearance of the bars around it. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/WebKit/WKNavigationDelegate.h"
#include "Platform/WebKit/WKUIDelegate.h"
#include "VeltraMobileSDK/Sources/ViewComponents/ComponentsAppearance.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewComponent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

class VKTWebViewComponent;

// The owner that presents and dismisses the components a page opens. The optional questions
// answer nothing when the owner does not implement them.
class VKTWebViewComponentDelegate {
  public:
    virtual ~VKTWebViewComponentDelegate() = default;
    // True when the delegate presented the component itself.
    virtual bool webViewComponentPresent(VKTWebViewComponent& component,
                                         const std::shared_ptr<VKTViewComponent>& presented,
                                         bool modally) = 0;
    virtual void webViewComponentDismiss(VKTWebViewComponent& component,
                                         const std::shared_ptr<VKTViewComponent>& dismissed) = 0;
    // The client's offline mode is on.
    virtual std::optional<bool> checkIfZUVIModeEnabled() { return std::nullopt; }
    // A resource missing from the offline store is shown as an error view.
    virtual std::optional<bool> checkIfResourceAlertEnabled() { return std::nullopt; }
    // The owner's own start page, which the server gives and no store keeps.
    virtual bool isServersStartPage(const URL& url) {
        (void)url;
        return false;
    }
    virtual std::optional<bool> webViewComponentIsExternal(VKTWebViewComponent& component,
                                                           const URL& url) {
        (void)component, (void)url;
        return std::nullopt;
    }
};

// What the component needs of the page's "__ui" plug-in: the target of pull to refresh and of the
// header's buttons, and the events it sends when the component comes on screen. The plug-in is a
// page plug-in of the component's web view that also implements this interface; the first such
// plug-in in the web view's list is the component's. Without one, pull to refresh has no target,
// header buttons have none, and no "onheightrequested" or "show" event is sent.
class VKTWebViewComponentUIPlugin {
  public:
    virtual ~VKTWebViewComponentUIPlugin() = default;
    // The page's "refresh" event, or a reload when the page does not listen for it.
    virtual void dispatchRefreshEvent(UIControl& sender) = 0;
    virtual void dispatchDidShow() = 0;
    virtual void dispatchHeightRequested() = 0;
    virtual void dispatchDidSelectItemEvent(UIBarButtonItem& item) = 0;
};

class VKTWebViewComponent : public VKTViewComponent,
                            public WKNavigationDelegate,
                            public WKUIDelegate,
                            public VKTWebViewDelegate {
  public:
    static constexpr std::string_view vktTypeName = "VKTWebViewComponent";
    static constexpr double crashReloadDelaySeconds = 1;

    // With a new VKTWebViewConfiguration, or with the configuration WebKit gave a page window.
    static std::shared_ptr<VKTWebViewComponent> make(const std::string& identifier);
    static std::shared_ptr<VKTWebViewComponent> make(
        const std::string& identifier, std::shared_ptr<WKWebViewConfiguration> configuration);
    // Around a web view made by the caller (a subclass of VKTWebView, for instance).
    static std::shared_ptr<VKTWebViewComponent> make(const std::string& identifier,
                                                     std::shared_ptr<VKTWebView> webView);
    // For subclasses T constructed like this class.
    template <class T, class Argument>
    static std::shared_ptr<T> makeAs(const std::string& identifier, Argument argument) {
        auto component = std::make_shared<T>(identifier, std::move(argument));
        component->setUpWebView();
        return component;
    }

    // Main thread. Use make(): set-up needs the component's shared pointer.
    VKTWebViewComponent(const std::string& identifier,
                        std::shared_ptr<WKWebViewConfiguration> configuration);
    VKTWebViewComponent(const std::string& identifier, std::shared_ptr<VKTWebView> webView);
    // Decoding: the view component's part of the archive around the given web view.
    VKTWebViewComponent(const PropertyList::Dictionary& archive,
                        std::shared_ptr<VKTWebView> webView);
    ~VKTWebViewComponent() override;

    // Restores a component from its archive: "isRefreshControlEnabled" (true when absent), a new
    // web view that loads the page archived under "webView" (nothing when none was), and the view
    // component's part.
    static std::shared_ptr<VKTWebViewComponent> decode(const PropertyList::Dictionary& archive);
    // The view component's part, then the web view (its page's URL under "url") under "webView"
    // and "isRefreshControlEnabled".
    void encode(PropertyList::Dictionary& archive) const override;

    const std::shared_ptr<VKTWebView>& webView() const { return webView_; }
    std::shared_ptr<VKTWebViewComponentDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VKTWebViewComponentDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    bool isHeaderHidden() const { return isHeaderHidden_; }
    // The appearance the page asked for; made by the set-up.
    ComponentsAppearance* componentsAppearance() const { return componentsAppearance_.get(); }
    CGFloat contentHeight() const { return contentHeight_; }
    void setContentHeight(CGFloat height);
    ObservationToken observeContentHeight(std::function<void()> observer);
    const std::shared_ptr<UIRefreshControl>& refreshControl() const { return refreshControl_; }
    bool isRefreshControlEnabled() const { return isRefreshControlEnabled_; }
    // Attaches or detaches the refresh control at once when the view is loaded.
    virtual void setRefreshControlEnabled(bool enabled);
    // Made on first use.
    virtual const std::shared_ptr<UIActivityIndicatorView>& activityIndicator();
    bool shouldShowActivityIndicator() const { return shouldShowActivityIndicator_; }
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& navigationBarHiddenConstraints() const {
        return navigationBarHiddenConstraints_;
    }
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& navigationBarVisibleConstraints()
        const {
        return navigationBarVisibleConstraints_;
    }
    // The page's "__ui" plug-in, if its web view has one.
    std::shared_ptr<VKTWebViewComponentUIPlugin> uiPlugin() const;
    // Room kept below the page, in points, where a floating button lies, filled with `band`: the
    // page ends above it, its fixed bottom controls too. 0 gives the page its whole height.
    void setBottomInset(CGFloat inset, std::optional<UIColor> band = std::nullopt);
    CGFloat bottomInset() const { return bottomInset_; }

    // Asks the delegate first; then modally in a full-screen navigation controller, or pushed onto
    // this component's navigation controller. False when neither could be done.
    virtual bool present(const std::shared_ptr<VKTViewComponent>& component, bool modally);
    // Asks the delegate, only while this component is the top of its navigation stack.
    virtual void dismissComponent(const std::shared_ptr<VKTViewComponent>& component);

    void configure(const VKTJSValue::Dictionary& configuration) override;
    virtual void applyHeaderConfiguration(const VKTJSValue::Dictionary& header);
    // Pins a subview of the view below, left and right; its top constraints go to the two lists.
    virtual void addEdgeConstraints(const std::shared_ptr<UIView>& subview);
    // Activates the top constraints that match the navigation bar's state.
    virtual void updateNavigationBarConstraints();
    // Also places the page's top for its new navigation bar, appearing or not.
    void didMove(const std::shared_ptr<UIViewController>& parent) override;

    // Handlers of the web-view proxy's failure notifications.
    void offlineResourceMissing(const Notification& notification);
    void ajaxRequestFailed(const Notification& notification);

    // WKNavigationDelegate.
    void decidePolicyForNavigationAction(
        const WKNavigationDelegate::WebViewPtr& webView, const WKNavigationAction& action,
        CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) override;
    void didStartProvisionalNavigation(const WKNavigationDelegate::WebViewPtr&,
                                       const NavigationPtr&) override;
    void didCommitNavigation(const WKNavigationDelegate::WebViewPtr&,
                             const NavigationPtr&) override;
    void didFinishNavigation(const WKNavigationDelegate::WebViewPtr&,
                             const NavigationPtr&) override;
    void didFailProvisionalNavigation(const WKNavigationDelegate::WebViewPtr&, const NavigationPtr&,
                                      ErrorPtr error) override;
    void didFailNavigation(const WKNavigationDelegate::WebViewPtr&, const NavigationPtr&,
                           ErrorPtr error) override;
    void webViewWebContentProcessDidTerminate(const WKNavigationDelegate::WebViewPtr&) override;
    // What a component's page downloads (an attachment, a file it saves) goes to the taker the
    // application sets; without one the download is cancelled.
    void navigationResponseDidBecomeDownload(const WKNavigationDelegate::WebViewPtr& webView,
                                             const WKNavigationResponse& response,
                                             const std::shared_ptr<WKDownload>& download) override;
    void navigationActionDidBecomeDownload(const WKNavigationDelegate::WebViewPtr& webView,
                                           const WKNavigationAction& action,
                                           const std::shared_ptr<WKDownload>& download) override;
    using DownloadTaker = std::function<void(const std::shared_ptr<WKDownload>&)>;
    static void setDownloadTaker(DownloadTaker taker);

    // WKUIDelegate.
    void runJavaScriptAlertPanel(const WKUIDelegate::WebViewPtr& webView,
                                 const std::string& message, const WKFrameInfo& frame,
                                 CompletionHandler<void()> completionHandler) override;
    void runJavaScriptConfirmPanel(const WKUIDelegate::WebViewPtr& webView,
                                   const std::string& message, const WKFrameInfo& frame,
                                   CompletionHandler<void(bool)> completionHandler) override;
    void runJavaScriptTextInputPanel(
        const WKUIDelegate::WebViewPtr& webView, const std::string& prompt,
        const std::optional<std::string>& defaultText, const WKFrameInfo& frame,
        CompletionHandler<void(std::optional<std::string>)> completionHandler) override;

    // VKTWebViewDelegate: the page's window actions and configuration.
    bool webViewOpen(const VKTWebViewDelegate::WebViewPtr& webView, const URL& url) override;
    std::optional<VKTOpenedComponent> handleOpenAction(
        const VKTWebViewDelegate::WebViewPtr& webView, const VKTWebViewOpenAction& action) override;
    bool handleCloseAction(const VKTWebViewDelegate::WebViewPtr& webView,
                           const VKTWebViewCloseAction& action) override;
    void handleFocusAction(const VKTWebViewDelegate::WebViewPtr& webView,
                           const VKTWebViewFocusAction& action) override;
    void handleCloseChildAction(const VKTWebViewDelegate::WebViewPtr& webView,
                                const VKTWebViewCloseChildAction& action) override;
    void handleAddEventListenerAction(const VKTWebViewDelegate::WebViewPtr& webView,
                                      const VKTAddEventListenerAction& action) override;
    void handleRemoveEventListenerAction(const VKTWebViewDelegate::WebViewPtr& webView,
                                         const VKTRemoveEventListenerAction& action) override;
    void didUpdateConfiguration(const VKTWebViewDelegate::WebViewPtr& webView,
                                const VKTJSValue::Dictionary& configuration) override;

    // Icon and message of the error view by the error's code.
    static void configureErrorView(VKTErrorView& errorView, const Error& error);
    // Whether the page's load failed because the browser that showed it ended.
    static bool endedWithItsBrowser(const Error& error);
    // How many times the page is loaded again after its process or browser ended, between two
    // documents that committed.
    static constexpr int recoveriesBetweenDocuments = 3;
    // Whether a failed request of the page's scripts is shown.
    static bool shouldPresentAJAXError(const Error& error);

  protected:
    virtual void setUpWebView();
    // Whether the page is to load again a second after its process or browser ended: a failure
    // the reload mends is no failure to show.
    bool isRecoveringFromTermination() const { return recovering_; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willPresentErrorView(const std::shared_ptr<VKTErrorView>& errorView,
                              const ErrorPtr& error) override;
    void didPresentErrorView(const std::shared_ptr<VKTErrorView>& errorView,
                             const ErrorPtr& error) override;
    void didDismissErrorView(const std::shared_ptr<VKTErrorView>& errorView) override;

  private:
    static void takeDownload(const std::shared_ptr<WKDownload>& download);
    std::shared_ptr<VKTWebViewComponent> componentSelf() {
        return std::static_pointer_cast<VKTWebViewComponent>(shared_from_this());
    }
    // The window of that name among the children and their descendants, depth first.
    std::shared_ptr<VKTViewComponent> findDescendant(const std::string& windowName) const;
    void openExternally(const URL& url);
    void retryLoading(const ErrorPtr& error);

    std::shared_ptr<VKTWebView> webView_;
    // The address of the document committed last: what a page whose process ended shows again.
    std::optional<URL> committedURL_;
    // Reloads a second after the page's process ended, or a load failed with its browser; past
    // a few of them without a document committed in between, the error view says so.
    void recoverFromTermination();
    int recoveriesLeft_ = recoveriesBetweenDocuments;
    bool recovering_ = false;
    std::weak_ptr<VKTWebViewComponentDelegate> delegate_;
    bool isHeaderHidden_ = false;
    std::unique_ptr<ComponentsAppearance> componentsAppearance_;
    CGFloat contentHeight_ = 0;
    std::vector<std::shared_ptr<NSLayoutConstraint>> navigationBarHiddenConstraints_;
    std::vector<std::shared_ptr<NSLayoutConstraint>> navigationBarVisibleConstraints_;
    std::vector<std::shared_ptr<NSLayoutConstraint>> bottomConstraints_;
    CGFloat bottomInset_ = 0;
    std::shared_ptr<UIView> bottomBand_;
    std::shared_ptr<UIRefreshControl> refreshControl_ = UIRefreshControl::make();
    bool isRefreshControlEnabled_ = true;
    bool shouldShowActivityIndicator_ = true;
    std::shared_ptr<UIActivityIndicatorView> activityIndicator_;
    ObservationToken resourceMissingObservation_;
    ObservationToken ajaxFailureObservation_;
    ObserverList<int> contentHeightObservers_;
};
