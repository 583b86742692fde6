#pragma once
// The screen after sign-in when the server's interface is the web portal: it owns the portal's
// web-view component ("__portal"), publishes the portal configuration the page sends, shows a
// retry screen that says what failed when the server cannot be reached, ends the
// session on authentication failures, and answers the component's offline questions. The legacy
// layout shows the page itself; the tab bar layout keeps it hidden. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ApplicationLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayoutWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalWebViewComponent.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"

class PortalLayout : public ApplicationLayout,
                     public PortalWebViewComponentDelegate,
                     public VKTWebViewComponentDelegate,
                     public VKTErrorViewDelegate,
                     public PortalLayoutWebViewPluginDelegate {
  public:
    static constexpr const char* didUpdatePortalConfigurationNotification =
        "VKTPortalLayoutDidUpdatePortalConfigurationNotification";
    static constexpr const char* portalMetadataKey = "VKTPortalMetadataKey";
    static constexpr auto errorViewDismissDelay = std::chrono::milliseconds(250);

    // Made with make<Layout>(): the component's delegates need the layout's shared pointer.
    template <class Layout, class... Args>
    static std::shared_ptr<Layout> make(Args&&... args) {
        auto layout = std::make_shared<Layout>(std::forward<Args>(args)...);
        layout->wireComponent();
        return layout;
    }
    // The component must be "__portal" with the layout plug-in in its web view.
    explicit PortalLayout(std::shared_ptr<PortalWebViewComponent> component =
                              PortalWebViewComponent::make("__portal"));
    // The bare class name, as the layout's log lines carry it.
    virtual std::string description() const { return "PortalLayout"; }

    const std::shared_ptr<VKTHTTPRequest>& portalRequest() const { return portalRequest_; }
    // Once only: a second request stops the process.
    void setPortalRequest(std::shared_ptr<VKTHTTPRequest> request);
    const std::shared_ptr<PortalWebViewComponent>& portalComponent() const {
        return portalComponent_;
    }
    const PortalNavigation& navigation() const { return navigation_; }
    const std::shared_ptr<VKTErrorView>& errorView() const { return errorView_; }
    bool isHeaderIntiallyHidden() const { return isHeaderIntiallyHidden_; }
    void setHeaderIntiallyHidden(bool hidden) { isHeaderIntiallyHidden_ = hidden; }
    // The layout plug-in of the portal's web view.
    std::shared_ptr<PortalLayoutWebViewPlugin> layoutPlugin() const;

    // The portal's request with the query items added (not in offline mode).
    std::optional<URLRequest> portalURLRequest();

    virtual std::vector<URLQueryItem> portalRequestQueryItems() { return {}; }
    // The page begins below the status bar, as a phone's web view insets its page by the safe
    // area; the strip above it shows the skin's header colour.
    void viewDidLayoutSubviews() override;
    void pluginDidSelectNavigationItem(PortalLayoutWebViewPlugin& plugin,
                                       const PortalNavigationItem& item) override;
    void pluginDidSelectLastVisitedNavigationItem(PortalLayoutWebViewPlugin& plugin) override;
    std::int64_t pluginCurrentNavigationItemStackSize(PortalLayoutWebViewPlugin& plugin) override;
    // Connection failures show the retry screen; authentication failures end the session.
    virtual void handleLoadingError(const ErrorPtr& error);
    // Says what failed: the renewal of the sign-in in its own words, else which server could not
    // be reached.
    virtual void showNoConnectionErrorView(const ErrorPtr& error = nullptr);
    virtual void scheduleErrorViewDismissal();

    void portalWebViewComponentDidUpdatePortalConfiguration(
        PortalWebViewComponent& component, const VKTJSValue::Dictionary& configuration) override;
    void portalWebViewComponentDidFinishLoading(PortalWebViewComponent& component,
                                                const ErrorPtr& error) override;
    bool webViewComponentPresent(VKTWebViewComponent& component,
                                 const std::shared_ptr<VKTViewComponent>& presented,
                                 bool modally) override;
    void webViewComponentDismiss(VKTWebViewComponent& component,
                                 const std::shared_ptr<VKTViewComponent>& dismissed) override;
    std::optional<bool> checkIfZUVIModeEnabled() override;
    std::optional<bool> checkIfResourceAlertEnabled() override;
    bool isServersStartPage(const URL& url) override;
    void errorViewDidInvokeAction(VKTErrorView& errorView,
                                  const VKTErrorViewAction& action) override;

    // Whether a load failure is one of the connection's (no network, host unreachable, time-out,
    // lost connection, no data connection).
    static bool isConnectionError(const Error& error);
    // Whether a load failure says the user's credentials were refused.
    static bool isAuthenticationError(const Error& error);

  protected:
    void viewDidLoad() override;
    void reloadPortal();

  private:
    void wireComponent();

    std::shared_ptr<VKTHTTPRequest> portalRequest_;
    std::shared_ptr<PortalWebViewComponent> portalComponent_;
    PortalNavigation navigation_;
    std::shared_ptr<VKTErrorView> errorView_;
    std::shared_ptr<DispatchWorkItem> errorViewDismissItem_;
    bool isHeaderIntiallyHidden_ = false;
};

// The portal page as the whole screen.
class LegacyLayout : public PortalLayout {
  public:
    using PortalLayout::PortalLayout;
    std::string description() const override { return "LegacyLayout"; }
    UIStatusBarStyle preferredStatusBarStyle() override;

  protected:
    void viewDidLoad() override;
};
