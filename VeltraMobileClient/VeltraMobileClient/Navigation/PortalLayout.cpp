/*
 * Hosts the portal's web page and turns its callbacks into native state. When the view loads, the
 * layout becomes the delegate of the component and of its layout plug-in, embeds the component and
 * loads the request, which setPortalRequest must have stored by then. A configuration reported by
 * the page is parsed into navigation_ and then announced by notification. A load error goes
 * through handleLoadingError, which leaves it alone, invalidates the session or shows an error
 * view whose action calls reloadPortal. The page stays hidden until a derived layout such as
 * LegacyLayout shows it.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayout.h"

#include <algorithm>
#include <array>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/MobileHeaderTint.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTFailureMessages.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/Core/VKTVersion.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

constexpr std::array connectionErrorCodes = {
    URLError::notConnectedToInternet, URLError::cannotConnectToHost,
    URLError::cannotFindHost,         URLError::timedOut,
    URLError::networkConnectionLost,  URLError::dataNotAllowed,
};

// The error or any beneath it: a failed page load wraps the session's refresh error, which
// wraps the HTTP error, which wraps the transport's.
template <class Test>
bool errorOrUnderlying(const Error& error, Test test) {
    // Bounds the walk, so a chain that loops back on itself still ends. The error itself counts as
    // the first, which leaves seven levels beneath it.
    constexpr int maximumDepth = 8;
    const Error* current = &error;
    ErrorPtr holder;
    for (int depth = 0; current && depth < maximumDepth; ++depth) {
        if (test(*current))
            return true;
        // The holder keeps the underlying error alive while `current` points into it. The next
        // error is fetched before the assignment releases the one it came from.
        holder = current->underlyingError();
        current = holder.get();
    }
    return false;
}

}  // namespace

// The delegates cannot be set here, because shared_from_this needs an owning shared_ptr that does
// not exist during construction; wireComponent does it afterwards.
PortalLayout::PortalLayout(std::shared_ptr<PortalWebViewComponent> component)
    : portalComponent_(std::move(component)) {
    veltra::checkOnMainThread();
    VKTPrecondition(portalComponent_ != nullptr, "The portal layout needs its component");
}

// May run more than once, as viewDidLoad calls it again: it sets the same three delegates rather
// than adding to them. The component must already have its web view, and that web view its
// plug-in.
void PortalLayout::wireComponent() {
    auto self = std::static_pointer_cast<PortalLayout>(shared_from_this());
    portalComponent_->setDelegate(std::static_pointer_cast<VKTWebViewComponentDelegate>(self));
    portalComponent_->setPortalDelegate(
        std::static_pointer_cast<PortalWebViewComponentDelegate>(self));
    auto plugin = layoutPlugin();
    VKTPrecondition(plugin != nullptr, "The portal's web view carries no layout plug-in");
    plugin->setDelegate(std::static_pointer_cast<PortalLayoutWebViewPluginDelegate>(self));
}

std::shared_ptr<PortalLayoutWebViewPlugin> PortalLayout::layoutPlugin() const {
    veltra::checkOnMainThread();
    const auto& webView = VKTRequireNotNull(portalComponent_->webView(), "The portal's web view");
    return webView->plugin<PortalLayoutWebViewPlugin>();
}

// The check looks at the stored request, not the new one, so the first non-null request is final.
// Replacing it later would leave the page already loaded out of step with isServersStartPage.
void PortalLayout::setPortalRequest(std::shared_ptr<VKTHTTPRequest> request) {
    veltra::checkOnMainThread();
    VKTPrecondition(portalRequest_ == nullptr,
                    "PortalLayout can not be reconfigured once the request has been set");
    portalRequest_ = std::move(request);
}

// Appends the extra query items to those the request already has: a=1 with an extra b=2 becomes
// a=1&b=2, and a repeated name is kept twice. The request goes out unchanged when there are no
// items, when the client configuration enables offline use, or when it has no URL.
std::optional<URLRequest> PortalLayout::portalURLRequest() {
    veltra::checkOnMainThread();
    VKTPrecondition(portalRequest_ != nullptr, "The portal request is not set");
    auto request = portalRequest_->urlRequest();
    const auto items = portalRequestQueryItems();
    const auto configuration = currentPortalClientConfiguration();
    if (items.empty() || (configuration && configuration->offlineEnabled) || !request.url())
        return request;
    URLComponents components(*request.url());
    auto query = components.queryItems().value_or(std::vector<URLQueryItem>{});
    query.insert(query.end(), items.begin(), items.end());
    components.setQueryItems(query);
    request.setURL(components.url());
    return request;
}

void PortalLayout::reloadPortal() {
    auto request = portalURLRequest();
    // Checked before stopLoading, so that without a request the current page is left as it is.
    if (!request)
        return;
    // A failed load may still be settling (its error page); it must not supersede the new one.
    portalComponent_->webView()->stopLoading();
    portalComponent_->webView()->load(*request);
}

void PortalLayout::viewDidLoad() {
    ApplicationLayout::viewDidLoad();
    // A layout made without make<>() (through the layout registry, say) is wired here at the
    // latest, before its page can report anything.
    wireComponent();
    view()->setBackgroundColor(mobileHeaderBackgroundColor().value_or(UIColor::whiteColor()));
    embedChildViewController(portalComponent_);
    // Hidden after embedding and before the load starts; a derived layout decides when the page
    // may be seen.
    portalComponent_->view()->setHidden(true);
    reloadPortal();
}

void PortalLayout::viewDidLayoutSubviews() {
    veltra::checkOnMainThread();
    ApplicationLayout::viewDidLayoutSubviews();
    const CGRect bounds = view()->bounds();
    // Starts the page below the top safe area: with a height of 800 and an inset of 50 it begins
    // at 50 and is 750 high. The minimum keeps the height from going negative while the view is
    // still smaller than the inset, so a height of 30 gives a top of 30 and a page height of 0.
    const CGFloat top = std::min(view()->safeAreaInsets().top, bounds.size.height);
    portalComponent_->view()->setFrame(
        CGRect::make(0, top, bounds.size.width, bounds.size.height - top));
}

// The base layout has no native navigation of its own, so it ignores both selections and reports a
// stack size of 0 below.
void PortalLayout::pluginDidSelectNavigationItem(PortalLayoutWebViewPlugin&,
                                                 const PortalNavigationItem&) {
    veltra::checkOnMainThread();
}
void PortalLayout::pluginDidSelectLastVisitedNavigationItem(PortalLayoutWebViewPlugin&) {
    veltra::checkOnMainThread();
}
std::int64_t PortalLayout::pluginCurrentNavigationItemStackSize(PortalLayoutWebViewPlugin&) {
    veltra::checkOnMainThread();
    return 0;
}

void PortalLayout::portalWebViewComponentDidUpdatePortalConfiguration(
    PortalWebViewComponent&, const VKTJSValue::Dictionary& configuration) {
    veltra::checkOnMainThread();
    // Stays empty when "navigation" is absent or is not a dictionary, so the parser still runs and
    // decides what that means.
    VKTJSValue::Dictionary navigationDictionary;
    if (auto found = configuration.find("navigation");
        found != configuration.end() && found->second.isDictionary())
        navigationDictionary = found->second.dictionaryValue();
    // If parsing throws, the assignment does not happen: navigation_ keeps its previous value and
    // observers are not told.
    try {
        navigation_ = PortalNavigation::fromDictionary(navigationDictionary);
    } catch (const Error& error) {
        VKTLogError(*this, [&] {
            return "Updating configuration failed with error: " + error.localizedDescription() +
                   ".";
        });
        return;
    }
    // Posted after navigation_ has changed, so an observer that reads the layout sees the new
    // items. It carries the whole configuration, not just the navigation part.
    NotificationCenter::defaultCenter()->post(didUpdatePortalConfigurationNotification, this,
                                              UserInfo{{portalMetadataKey, configuration}});
}

void PortalLayout::portalWebViewComponentDidFinishLoading(PortalWebViewComponent&,
                                                          const ErrorPtr& error) {
    // A null error means that the page loaded, and nothing is left to do here.
    veltra::checkOnMainThread();
    if (error)
        handleLoadingError(error);
}

// The domain is compared before the code, because the same number can mean something else in
// another domain.
bool PortalLayout::isConnectionError(const Error& error) {
    return errorOrUnderlying(error, [](const Error& candidate) {
        return candidate.domain() == NSURLErrorDomain &&
               std::find(connectionErrorCodes.begin(), connectionErrorCodes.end(),
                         candidate.code()) != connectionErrorCodes.end();
    });
}

// Looks through the wrapped errors as well, so a page load error that wraps an HTTP 401 or 403
// counts, while one that wraps only an HTTP 500 does not.
bool PortalLayout::isAuthenticationError(const Error& error) {
    return errorOrUnderlying(error, [](const Error& candidate) {
        // Only a provider that says the grant is gone ends the session; a refresh that failed
        // otherwise (unreachable, a 500, an answer that does not parse) keeps it for a retry.
        if (candidate.domain() == VKTAuthenticationError::errorDomain)
            return VKTAuthenticationError::isCode(candidate,
                                                  VKTAuthenticationError::Code::sessionExpired);
        if (candidate.domain() == NSURLErrorDomain)
            return candidate.code() == URLError::userCancelledAuthentication ||
                   candidate.code() == URLError::userAuthenticationRequired;
        return candidate.domain() == VKTHTTPError::errorDomain &&
               (candidate.code() == 401 || candidate.code() == 403);
    });
}

// The error must not be null, which the caller has checked. The three kinds tested first end here,
// with neither an invalidated session nor an error view, even if they would also pass
// isAuthenticationError, so that test has to come after them.
void PortalLayout::handleLoadingError(const ErrorPtr& error) {
    veltra::checkOnMainThread();
    if (VKTHTTPError::isSessionExpiredError(*error) ||
        VKTHTTPError::isMobileAccessDisabledError(*error) ||
        VKTHTTPError::isInsufficientPermissionsError(*error))
        return;
    if (isAuthenticationError(*error)) {
        VKTAuthenticationSession::defaultSession()->invalidate(error, nullptr);
        return;
    }
    // A lost connection is expected in daily use and is not logged; other failures are, but both
    // end in the same error view.
    if (!isConnectionError(*error))
        VKTLogError(*this,
                    [&] { return "Loading the portal failed: " + error->localizedDescription(); });
    // The session stays: the user tries again when the server is back.
    showNoConnectionErrorView(error);
}

void PortalLayout::showNoConnectionErrorView(const ErrorPtr& error) {
    veltra::checkOnMainThread();
    // A dismissal may still be pending from the last "Try again". If the retry fails before it
    // fires, it would take away the view that is about to be shown.
    if (errorViewDismissItem_)
        errorViewDismissItem_->cancel();
    // This screen takes the place of the one the component showed for the same failure: both
    // would show their messages one over the other, and the component's would stay over the
    // page once this screen's retry has loaded it.
    portalComponent_->dismissErrorView();
    if (!errorView_)
        errorView_ = VKTErrorView::make(std::static_pointer_cast<PortalLayout>(shared_from_this()));
    errorView_->setIcon(VKTConnectionFailureIcon(error.get()));
    const auto refresh = error ? VKTRefreshFailureMessage(*error) : std::nullopt;
    // A message about a failed session refresh takes precedence over the general one about the
    // connection, which names the server's address.
    errorView_->setMessage(
        refresh ? *refresh : VKTNoConnectionMessage(error.get(), VKTVeltra::shared()->webURL()));
    // The page's browser ended: the server may well be there.
    if (error && VKTWebViewComponent::endedWithItsBrowser(*error))
        VKTWebViewComponent::configureErrorView(*errorView_, *error);
    // The layout owns the error view and the view keeps this action, so a strong reference would
    // keep both alive.
    std::weak_ptr<PortalLayout> weak = std::static_pointer_cast<PortalLayout>(shared_from_this());
    errorView_->setAction(VKTLocalizedString("Try again"), [weak] {
        if (auto layout = weak.lock())
            layout->reloadPortal();
    });
    // A view that is still on screen only gets its new texts; adding it and setting its frame are
    // needed just when it is new.
    if (!errorView_->superview()) {
        errorView_->setAutoresizingMask(
            {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
        errorView_->setFrame(view()->bounds());
        view()->addSubview(errorView_);
    }
}

// The action itself starts the reload; this only schedules the removal, so the error view still
// covers the page while the new load begins.
void PortalLayout::errorViewDidInvokeAction(VKTErrorView&, const VKTErrorViewAction&) {
    veltra::checkOnMainThread();
    scheduleErrorViewDismissal();
}

void PortalLayout::scheduleErrorViewDismissal() {
    veltra::checkOnMainThread();
    std::weak_ptr<PortalLayout> weak = std::static_pointer_cast<PortalLayout>(shared_from_this());
    errorViewDismissItem_ = DispatchQueue::main()->asyncAfter(
        std::chrono::duration_cast<Clock::Duration>(errorViewDismissDelay), [weak] {
            auto layout = weak.lock();
            // By the time this runs the layout may be gone or the view already removed. Clearing
            // errorView_ below makes the next failure build a new one.
            if (!layout || !layout->errorView_)
                return;
            layout->errorView_->removeFromSuperview();
            layout->errorView_ = nullptr;
        });
}

// Returns false because this layout does not present components itself.
bool PortalLayout::webViewComponentPresent(VKTWebViewComponent&,
                                           const std::shared_ptr<VKTViewComponent>&, bool) {
    veltra::checkOnMainThread();
    return false;
}

void PortalLayout::webViewComponentDismiss(VKTWebViewComponent&,
                                           const std::shared_ptr<VKTViewComponent>&) {
    veltra::checkOnMainThread();
}

// Without a configuration the answer is false, not nullopt.
std::optional<bool> PortalLayout::checkIfZUVIModeEnabled() {
    veltra::checkOnMainThread();
    const auto configuration = currentPortalClientConfiguration();
    return configuration && configuration->offlineEnabled;
}

// The alert needs both the configuration's flag and a server of at least 8.4.0. A configuration
// without a version counts as 8.2 and so gives false.
std::optional<bool> PortalLayout::checkIfResourceAlertEnabled() {
    veltra::checkOnMainThread();
    const auto configuration = currentPortalClientConfiguration();
    if (!configuration || !configuration->missingResourceAlert)
        return false;
    // Compared as versions: "10.0.0" is later than "8.4.0" although it sorts before it as text.
    const VKTVersion version(configuration->targetServerVersion.value_or("8.2"));
    return !(version < VKTVersion(8, 4, 0));
}

// Compares addresses without query and fragment, so /start?x=1#top matches /start but /start/more
// does not. Before a request is set the answer is false; portalURLRequest is avoided because its
// precondition would fail then.
bool PortalLayout::isServersStartPage(const URL& url) {
    veltra::checkOnMainThread();
    if (!portalRequest_)
        return false;
    const auto request = portalRequest_->urlRequest();
    if (!request.url())
        return false;
    // The page itself, whatever the query the portal's load adds to it.
    const auto page = [](const URL& address) {
        URLComponents components(address);
        components.setQueryItems(std::nullopt);
        components.setFragment(std::nullopt);
        const auto bare = components.url();
        // An address that cannot be put together again is compared in full.
        return bare ? bare->absoluteString() : address.absoluteString();
    };
    return page(url) == page(*request.url());
}

// The page fills this layout, so the component behind it chooses the status bar style.
UIStatusBarStyle LegacyLayout::preferredStatusBarStyle() {
    veltra::checkOnMainThread();
    return portalComponent()->preferredStatusBarStyle();
}

void LegacyLayout::viewDidLoad() {
    // Has to come first: the base embeds the component and hides it, which would undo the line
    // below.
    PortalLayout::viewDidLoad();
    portalComponent()->view()->setHidden(false);
}
