// The web-view component's window actions, error views and load failures.

#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTFailureMessages.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOpenExternalURLOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

// Applies to the fresh load that retryLoading() builds from a failing URL; a plain reload does not
// use it.
constexpr double retryTimeoutSeconds = 60;

// Searches the error's own user info first, then each underlying error in turn, so the outermost
// URL wins. An entry under the key that holds some other type is passed over and the search goes
// on; nullopt means the whole chain had no URL.
std::optional<URL> failingURL(const Error& error) {
    const auto& info = error.userInfo();
    if (auto it = info.find(NSURLErrorFailingURLErrorKey); it != info.end()) {
        if (const auto* url = std::any_cast<URL>(&it->second))
            return *url;
    }
    if (auto underlying = error.underlyingError())
        return failingURL(*underlying);
    return std::nullopt;
}

// The pointer leads into the given user info, so it is good only while that map lives and keeps
// the entry. A missing key and a value whose stored type is not exactly T both give null.
template <class T>
const T* entry(const UserInfo& info, const char* key) {
    auto it = info.find(key);
    return it == info.end() ? nullptr : std::any_cast<T>(&it->second);
}

// Appends the direct children before going down into the first of them: with children A and B, and
// A1 under A, the order is A, B, A1. The component itself is not added.
void allDescendants(const VKTViewComponent& component,
                    std::vector<std::shared_ptr<VKTViewComponent>>& into) {
    const auto children = component.childComponents();
    into.insert(into.end(), children.begin(), children.end());
    for (const auto& child : children)
        allDescendants(*child, into);
}

}  // namespace

// When two windows share a name, the first in the order of allDescendants() is returned. This
// component's own identifier is not compared, so a caller that may mean this window has to test
// for it first.
std::shared_ptr<VKTViewComponent> VKTWebViewComponent::findDescendant(
    const std::string& windowName) const {
    std::vector<std::shared_ptr<VKTViewComponent>> candidates;
    allDescendants(*this, candidates);
    for (const auto& candidate : candidates) {
        if (candidate->identifier() == windowName)
            return candidate;
    }
    return nullptr;
}

bool VKTWebViewComponent::webViewOpen(const VKTWebViewDelegate::WebViewPtr&, const URL& url) {
    // False leaves the URL to the caller; nothing has been opened by then.
    if (!VKTOpenExternalURLOperation::canOpen(url, *VKTVeltra::shared()))
        return false;
    openExternally(url);
    return true;
}

// Makes the window, presents it and only then adopts it as a child. A component that cannot be
// made or presented is logged and yields nullopt, and the child list stays as it was.
std::optional<VKTOpenedComponent> VKTWebViewComponent::handleOpenAction(
    const VKTWebViewDelegate::WebViewPtr&, const VKTWebViewOpenAction& action) {
    auto component = makeComponent(action.component, action.windowName, action.metadata,
                                   action.webViewConfiguration);
    if (!component) {
        VKTLogWarning(*this, [&] {
            return "Could not find component to create with name: " + action.component +
                   ", for identifier: " + action.windowName + ".";
        });
        return std::nullopt;
    }
    // A missing "modal" entry, or one that is not a boolean, means an ordinary, non-modal
    // presentation.
    bool modally = false;
    if (auto modal = action.metadata.find("modal"); modal != action.metadata.end())
        modally = modal->second.boolValueIfPresent().value_or(false);
    if (!present(component, modally)) {
        VKTLogWarning(*this, [&] {
            return "Could not present component with name: " + action.component +
                   ", for identifier: " + action.windowName + ".";
        });
        return std::nullopt;
    }
    // Being a child is what lets findDescendant() reach the window when later focus, close-child
    // and listener actions name it.
    addChildComponent(component);
    auto self = componentSelf();
    for (const auto& observer : component->observers())
        observer->onMove(self);
    // The web view stays null for a component that is not a web one. A web component also takes
    // over this component's delegate and refresh control setting, so a window opened from a page
    // is handled like the page that opened it.
    VKTOpenedComponent opened{component, nullptr};
    if (auto webComponent = std::dynamic_pointer_cast<VKTWebViewComponent>(component)) {
        webComponent->setDelegate(delegate_);
        webComponent->setRefreshControlEnabled(isRefreshControlEnabled_);
        opened.webView = webComponent->webView();
    }
    return opened;
}

void VKTWebViewComponent::handleFocusAction(const VKTWebViewDelegate::WebViewPtr&,
                                            const VKTWebViewFocusAction& action) {
    // The own identifier is tested here because findDescendant() looks only below this component.
    std::shared_ptr<VKTViewComponent> window =
        action.windowName == identifier() ? componentSelf() : findDescendant(action.windowName);
    if (!window) {
        VKTLogWarning(*this, [&] {
            return "Could not find component to focus for identifier: " + action.windowName + ".";
        });
        return;
    }
    // A window on screen, or already in a navigation stack or presented, cannot be pushed again.
    if (window->isPresented() || window->parentViewController() ||
        window->presentingViewController()) {
        return;
    }
    present(window, false);
}

bool VKTWebViewComponent::handleCloseAction(const VKTWebViewDelegate::WebViewPtr&,
                                            const VKTWebViewCloseAction&) {
    // The delegate does the dismissing. The result is true even when there is no delegate to ask.
    if (auto owner = delegate())
        owner->webViewComponentDismiss(*this, componentSelf());
    return true;
}

void VKTWebViewComponent::handleCloseChildAction(const VKTWebViewDelegate::WebViewPtr&,
                                                 const VKTWebViewCloseChildAction& action) {
    // A name that matches no descendant is ignored without a log entry, here and in the two
    // listener actions below.
    if (auto window = findDescendant(action.windowName))
        dismissComponent(window);
}

void VKTWebViewComponent::handleAddEventListenerAction(const VKTWebViewDelegate::WebViewPtr&,
                                                       const VKTAddEventListenerAction& action) {
    // The listener carries the action's identifier, the same value
    // handleRemoveEventListenerAction() passes to take it off again. If the window is not found,
    // the listener is simply dropped.
    auto listener =
        std::make_shared<VKTBlockComponentEventListener>(action.identifier, action.handler);
    if (auto window = findDescendant(action.windowName))
        window->addListener(std::move(listener), action.eventName);
}

void VKTWebViewComponent::handleRemoveEventListenerAction(
    const VKTWebViewDelegate::WebViewPtr&, const VKTRemoveEventListenerAction& action) {
    if (auto window = findDescendant(action.windowName))
        window->removeListener(action.identifier, action.eventName);
}

void VKTWebViewComponent::didUpdateConfiguration(const VKTWebViewDelegate::WebViewPtr&,
                                                 const VKTJSValue::Dictionary& configuration) {
    configure(configuration);
}

// Error views and load failures.

void VKTWebViewComponent::configureErrorView(VKTErrorView& errorView, const Error& error) {
    // The order of the tests matters. 404 must come before the 400 to 499 range, or it would get
    // the general text. So 403 shows "Unexpected server response (error code: 403)", while 500,
    // unless its browser ended, falls through to the last branch.
    const auto code = error.code();
    if (code == 503) {
        errorView.setIcon(VKTErrorIcon::connectionNotAvailable);
        errorView.setMessage(VKTLocalizedString("Network error"));
    } else if (code == 404) {
        errorView.setIcon(VKTErrorIcon::missingResource);
        errorView.setMessage(VKTLocalizedString("Resource missing. See client logs."));
    } else if (endedWithItsBrowser(error)) {
        // Not the network's fault: the server may well be there.
        errorView.setIcon(VKTErrorIcon::warning);
        errorView.setMessage(VKTLocalizedString("The browser that showed this page stopped."));
    } else if (code >= 400 && code <= 499) {
        errorView.setIcon(VKTErrorIcon::accessDisabled);
        errorView.setMessage(
            VKTLocalizedFormat("Unexpected server response (error code: %d)", {code}));
    } else {
        errorView.setIcon(VKTConnectionFailureIcon(&error));
        // What failed: the renewal of the sign-in, else the server that could not be reached.
        const auto refresh = VKTRefreshFailureMessage(error);
        errorView.setMessage(refresh ? *refresh : VKTNoConnectionMessage(&error, std::nullopt));
    }
}

void VKTWebViewComponent::willPresentErrorView(const std::shared_ptr<VKTErrorView>& errorView,
                                               const ErrorPtr& error) {
    configureErrorView(*errorView, *error);
    auto owner = delegate();
    // Without a delegate, or when the mode is not known, the mode counts as off and the view
    // offers "Try again". With the mode on, a 404 offers logging off instead of a retry.
    if (owner && owner->checkIfZUVIModeEnabled().value_or(false) && error->code() == 404) {
        errorView->setAction(VKTLocalizedString("Log off"), [] {
            VKTAuthenticationSession::defaultSession()->invalidate(nullptr, nullptr);
        });
        return;
    }
    // Held weakly so that the button's action does not keep the component alive; a tap after the
    // component has gone does nothing.
    std::weak_ptr<VKTWebViewComponent> weakSelf = componentSelf();
    errorView->setAction(VKTLocalizedString("Try again"), [weakSelf, error] {
        if (auto self = weakSelf.lock())
            self->retryLoading(error);
    });
}

void VKTWebViewComponent::didPresentErrorView(const std::shared_ptr<VKTErrorView>& errorView,
                                              const ErrorPtr&) {
    addEdgeConstraints(errorView);
    updateNavigationBarConstraints();
}

// Takes each constraint that has the error view at either end out of both navigation bar lists, so
// a later switch between those lists cannot bring back one that names a dismissed view.
void VKTWebViewComponent::didDismissErrorView(const std::shared_ptr<VKTErrorView>& errorView) {
    std::vector<std::shared_ptr<NSLayoutConstraint>> collected;
    for (auto* list : {&navigationBarVisibleConstraints_, &navigationBarHiddenConstraints_}) {
        // The predicate copies the matching pointer into the collected list before the erasure
        // drops it, which keeps the constraint alive for the deactivation at the end.
        std::erase_if(*list, [&](const auto& constraint) {
            const bool names = constraint->firstItem() == errorView.get() ||
                               constraint->secondItem() == errorView.get();
            if (names)
                collected.push_back(constraint);
            return names;
        });
    }
    NSLayoutConstraint::deactivate(collected);
}

// Picks the mildest step that can work: reload a page that has a URL, else load the URL found in
// the error, else give up the session. The error view is scheduled for dismissal only in the first
// two cases, where a load has been started.
void VKTWebViewComponent::retryLoading(const ErrorPtr& error) {
    if (webView_->url()) {
        VKTLogDebug("VKTWebViewComponent", [&] {
            return "Reloading WebView main frame because of: " + errorDescription(*error);
        });
        webView_->reload();
        scheduleErrorViewDismiss();
        return;
    }
    if (auto url = failingURL(*error)) {
        VKTLogDebug("VKTWebViewComponent", [&] {
            return "Reloading WebView main frame with URL " + url->absoluteString() +
                   " because on the previous navigation failure.";
        });
        VKTHTTPRequest request(VKTHTTPRequest::Method::get, *url, retryTimeoutSeconds);
        webView_->load(request.urlRequest());
        scheduleErrorViewDismiss();
        return;
    }
    VKTLogWarning("VKTWebViewComponent", [&] {
        return "Invalidating authentication session because of unexpected error when WebView "
               "main frame is empty: " +
               errorDescription(*error);
    });
    VKTAuthenticationSession::defaultSession()->invalidate(error, nullptr);
}

// Decides whether a failed script request is worth an error view over the page. A 404 is shown
// even when the error names no URL; any other failure without a URL is not shown.
bool VKTWebViewComponent::shouldPresentAJAXError(const Error& error) {
    if (error.code() == 404)
        return true;
    auto url = failingURL(error);
    if (!url)
        return false;
    const std::string text = url->absoluteString();
    // Requests with this text in their URL stay silent whatever the failure, apart from the 404
    // already handled above.
    if (text.find("RADOVEROdozid") != std::string::npos)
        return false;
    auto underlying = error.underlyingError();
    // Only a lost connection, found directly under the error, goes on to the last test. A lost
    // connection on a URL containing "KXPushServlet" is therefore not shown, while a server error
    // 500 on the same URL is.
    if (!underlying || underlying->domain() != NSURLErrorDomain ||
        underlying->code() != static_cast<std::int64_t>(URLError::networkConnectionLost)) {
        return true;
    }
    return text.find("KXPushServlet") == std::string::npos;
}

void VKTWebViewComponent::ajaxRequestFailed(const Notification& notification) {
    const auto* webView = entry<std::shared_ptr<VKTWebView>>(notification.userInfo, "webView");
    // The pointers are compared, so a failure in another component's web view is ignored here.
    if (!webView || *webView != webView_)
        return;
    const auto* error = entry<ErrorPtr>(notification.userInfo, "error");
    // Two cases are covered: no entry of this type, and an entry that holds a null pointer.
    if (!error || !*error)
        return;
    if (shouldPresentAJAXError(**error))
        presentErrorView(*error);
}

void VKTWebViewComponent::offlineResourceMissing(const Notification& notification) {
    auto owner = delegate();
    if (!owner || !owner->checkIfZUVIModeEnabled().value_or(false))
        return;
    const auto& info = notification.userInfo;
    const auto* error = entry<ErrorPtr>(info, NSUnderlyingErrorKey);
    const auto* url = entry<URL>(info, VKTWebViewProxy::NSURLErrorKey);
    const auto* nonZuvi = entry<bool>(info, VKTWebViewProxy::nonZuviThreadLinkCalledKey);
    // Each of the three entries must be there with its expected type, and the error must be an
    // HTTP one; otherwise the notification is ignored. The lines below dereference all three
    // without testing again.
    if (!error || !*error || !dynamic_cast<const VKTHTTPError*>(error->get()) || !url || !nonZuvi)
        return;
    // Built only when called, after the checks above, and shared by the info and the error log
    // entries.
    const auto message = [&] {
        return "Unable to fetch resource from offline storage: " + url->absoluteString();
    };
    // A resource the store lacks is asked of the server, as designed: an error only where the
    // screen shows one for it.
    if (!owner->checkIfResourceAlertEnabled().value_or(false) || *nonZuvi ||
        owner->isServersStartPage(*url)) {
        VKTLogInfo("VKTWebViewComponent", message);
        return;
    }
    VKTLogError("VKTWebViewComponent", message);
    presentErrorView(*error);
}
