/*
 * Passes the portal page's configuration and load results from the web view's callbacks to a
 * weakly held portal delegate. Each finished load is reported without an error through
 * reportLoad(), and failures with theirs, except those that the base class is already recovering
 * from or that left the current page in place. A crash of the page's process is either left to the
 * base class or posted as a notification, depending on the configured layout type.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalWebViewComponent.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/WebKit/WKError.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalNavigation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

std::shared_ptr<PortalWebViewComponent> PortalWebViewComponent::make(
    const std::string& identifier) {
    return makeAs<PortalWebViewComponent>(identifier, WKWebViewConfiguration::make());
}

void PortalWebViewComponent::configure(const VKTJSValue::Dictionary& configuration) {
    veltra::checkOnMainThread();
    // The base class takes the whole configuration first; the delegate then gets only the "portal"
    // part, and nothing when that part is absent or no dictionary.
    VKTWebViewComponent::configure(configuration);
    auto portal = configuration.find("portal");
    if (portal == configuration.end() || !portal->second.isDictionary())
        return;
    if (auto delegate = portalDelegate_.lock())
        delegate->portalWebViewComponentDidUpdatePortalConfiguration(
            *this, portal->second.dictionaryValue());
}

void PortalWebViewComponent::viewDidLoad() {
    VKTWebViewComponent::viewDidLoad();
    // What it presents covers only the portal's own view.
    setDefinesPresentationContext(true);
}

bool PortalWebViewComponent::handleCloseAction(const VKTWebViewDelegate::WebViewPtr&,
                                               const VKTWebViewCloseAction&) {
    veltra::checkOnMainThread();
    return true;
}

void PortalWebViewComponent::reportLoad(const ErrorPtr& error) {
    if (auto delegate = portalDelegate_.lock())
        delegate->portalWebViewComponentDidFinishLoading(*this, error);
}

void PortalWebViewComponent::didFinishNavigation(const WKNavigationDelegate::WebViewPtr&,
                                                 const NavigationPtr&) {
    veltra::checkOnMainThread();
    reportLoad(nullptr);
}

void PortalWebViewComponent::didFailProvisionalNavigation(
    const WKNavigationDelegate::WebViewPtr& webView, const NavigationPtr& navigation,
    ErrorPtr error) {
    veltra::checkOnMainThread();
    VKTWebViewComponent::didFailProvisionalNavigation(webView, navigation, error);
    // The answer became a download: the portal shows what it showed; a browser that ended as it
    // loaded is reloaded in the next.
    if (isWebKitError(*error, WebKitErrorCode::frameLoadInterruptedByPolicyChange) ||
        isRecoveringFromTermination())
        return;
    reportLoad(error);
}

void PortalWebViewComponent::didFailNavigation(const WKNavigationDelegate::WebViewPtr& webView,
                                               const NavigationPtr& navigation, ErrorPtr error) {
    veltra::checkOnMainThread();
    // Only a failure caused by the end of the browser goes to the base class. The recovery flag is
    // read after that call, so a reload begun there keeps the error from the delegate; without a
    // recovery the error is reported as usual.
    if (endedWithItsBrowser(*error)) {
        VKTWebViewComponent::didFailNavigation(webView, navigation, error);
        if (isRecoveringFromTermination())
            return;
    }
    reportLoad(error);
}

void PortalWebViewComponent::webViewWebContentProcessDidTerminate(
    const WKNavigationDelegate::WebViewPtr& webView) {
    veltra::checkOnMainThread();
    const auto configuration = currentPortalClientConfiguration();
    // An absent layout type also compares unequal to tabBar, so the base class handles the crash
    // unless the tab bar layout is set explicitly.
    if (!configuration || configuration->layoutType != VKALayoutType::tabBar) {
        VKTWebViewComponent::webViewWebContentProcessDidTerminate(webView);
        return;
    }
    VKTLogError(*this,
                "Web content process was terminated ಠ_ಠ for the WebView governing "
                "multi-webview app.");
    // Posted without a reload here: in the tab bar layout this web view governs the others, so the
    // observers of the notification decide what follows.
    NotificationCenter::defaultCenter()->post(processDidTerminateNotification);
}
