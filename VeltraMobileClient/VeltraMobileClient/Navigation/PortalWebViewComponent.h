#pragma once
// The web-view component that carries the portal page: it hands the "portal" part of the page's
// configuration and the outcome of every page load to its portal delegate, ignores the page's
// request to close its window, and in the tab-bar layout turns a crash of the page's process
// into an application notification instead of a reload. Main thread only.

#include <memory>

#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"

class PortalWebViewComponent;

class PortalWebViewComponentDelegate {
  public:
    virtual ~PortalWebViewComponentDelegate() = default;
    virtual void portalWebViewComponentDidUpdatePortalConfiguration(
        PortalWebViewComponent& component, const VKTJSValue::Dictionary& configuration) {
        (void)component, (void)configuration;
    }
    // No error after a successful load.
    virtual void portalWebViewComponentDidFinishLoading(PortalWebViewComponent& component,
                                                        const ErrorPtr& error) {
        (void)component, (void)error;
    }
};

class PortalWebViewComponent : public VKTWebViewComponent {
  public:
    static constexpr const char* processDidTerminateNotification =
        "PortalWebViewComponentWebKitProcessDidTerminateNotification";

    using VKTWebViewComponent::VKTWebViewComponent;
    static std::shared_ptr<PortalWebViewComponent> make(const std::string& identifier);

    std::shared_ptr<PortalWebViewComponentDelegate> portalDelegate() const {
        return portalDelegate_.lock();
    }
    void setPortalDelegate(std::weak_ptr<PortalWebViewComponentDelegate> delegate) {
        portalDelegate_ = std::move(delegate);
    }

    void configure(const VKTJSValue::Dictionary& configuration) override;
    bool handleCloseAction(const VKTWebViewDelegate::WebViewPtr& webView,
                           const VKTWebViewCloseAction& action) override;
    void didFinishNavigation(const WKNavigationDelegate::WebViewPtr& webView,
                             const NavigationPtr& navigation) override;
    void didFailProvisionalNavigation(const WKNavigationDelegate::WebViewPtr& webView,
                                      const NavigationPtr& navigation, ErrorPtr error) override;
    void didFailNavigation(const WKNavigationDelegate::WebViewPtr& webView,
                           const NavigationPtr& navigation, ErrorPtr error) override;
    void webViewWebContentProcessDidTerminate(
        const WKNavigationDelegate::WebViewPtr& webView) override;

  protected:
    void viewDidLoad() override;

  private:
    void reportLoad(const ErrorPtr& error);

    std::weak_ptr<PortalWebViewComponentDelegate> portalDelegate_;
};
