/*
 * Receives WebKit's callbacks and routes each to the parties that need it. Navigation callbacks
 * reach the plug-ins first, then the application's delegate, and at the end of a load release
 * whoever waits for it. UI callbacks go first to the SDK's own delegate or bridge, and to the
 * application's delegate only if they were not handled there. Nothing is stored here: plug-ins,
 * bridge and delegates are looked up from the web view on every call.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewDelegateProxies.h"

#include <boost/json.hpp>

#include "VeltraMobileSDK/Sources/WebView/PluginsScript.h"
#include "VeltraMobileSDK/Sources/WebView/VKTBridgeAccess.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

// Null for a web view that is not a VKTWebView, and for null itself; the helpers below then do
// nothing or return null.
std::shared_ptr<VKTWebView> sdkWebView(const std::shared_ptr<WKWebView>& webView) {
    return std::dynamic_pointer_cast<VKTWebView>(webView);
}

// Looks for the script installed under the bridge's handler name. The cast gives null if there is
// none or if it is of another type, so callers have to test the result.
std::shared_ptr<PluginsScript> bridgeOf(const VKTWebView& webView) {
    return std::dynamic_pointer_cast<PluginsScript>(installedScript(
        *webView.configuration()->userContentController(), PluginsScript::handlerName));
}

template <class F>
void forEachPlugin(const std::shared_ptr<WKWebView>& webView, F&& f) {
    if (auto view = sdkWebView(webView)) {
        // A copy: a plug-in hook may do anything, also with its web view.
        const auto plugins = view->plugins();
        // The copied list keeps the iteration valid if a hook adds or removes plug-ins; such a
        // change shows from the next callback on.
        for (const auto& plugin : plugins)
            f(*plugin);
    }
}

std::shared_ptr<WKNavigationDelegate> outsideNavigationDelegate(
    const std::shared_ptr<WKWebView>& webView) {
    auto view = sdkWebView(webView);
    return view ? view->navigationDelegate() : nullptr;
}

std::shared_ptr<WKUIDelegate> outsideUIDelegate(const std::shared_ptr<WKWebView>& webView) {
    auto view = sdkWebView(webView);
    return view ? view->uiDelegate() : nullptr;
}

}  // namespace

void NavigationDelegateProxy::decidePolicyForNavigationAction(
    const WebViewPtr& webView, const WKNavigationAction& action,
    CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) {
    // The decision handler goes down exactly one branch: the application's delegate takes it over,
    // or the default policy answers at once. Without an answer the navigation would stay
    // undecided.
    if (auto outside = outsideNavigationDelegate(webView)) {
        outside->decidePolicyForNavigationAction(webView, action, std::move(decisionHandler));
    } else {
        decisionHandler(WKNavigationDelegate::defaultPolicy(action));
    }
}

void NavigationDelegateProxy::decidePolicyForNavigationResponse(
    const WebViewPtr& webView, const WKNavigationResponse& response,
    CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) {
    if (auto outside = outsideNavigationDelegate(webView)) {
        outside->decidePolicyForNavigationResponse(webView, response, std::move(decisionHandler));
    } else {
        decisionHandler(WKNavigationDelegate::defaultPolicy(response));
    }
}

void NavigationDelegateProxy::navigationResponseDidBecomeDownload(
    const WebViewPtr& webView, const WKNavigationResponse& response,
    const std::shared_ptr<WKDownload>& download) {
    // Without a delegate of the application's, nobody chooses its file: it is cancelled.
    if (auto outside = outsideNavigationDelegate(webView))
        outside->navigationResponseDidBecomeDownload(webView, response, download);
}

void NavigationDelegateProxy::navigationActionDidBecomeDownload(
    const WebViewPtr& webView, const WKNavigationAction& action,
    const std::shared_ptr<WKDownload>& download) {
    if (auto outside = outsideNavigationDelegate(webView))
        outside->navigationActionDidBecomeDownload(webView, action, download);
}

void NavigationDelegateProxy::didStartProvisionalNavigation(const WebViewPtr& webView,
                                                            const NavigationPtr& navigation) {
    // The plug-ins are not told yet: for them a navigation starts when it commits.
    if (auto outside = outsideNavigationDelegate(webView))
        outside->didStartProvisionalNavigation(webView, navigation);
}

void NavigationDelegateProxy::didReceiveServerRedirectForProvisionalNavigation(
    const WebViewPtr& webView, const NavigationPtr& navigation) {
    if (auto outside = outsideNavigationDelegate(webView))
        outside->didReceiveServerRedirectForProvisionalNavigation(webView, navigation);
}

void NavigationDelegateProxy::didFailProvisionalNavigation(const WebViewPtr& webView,
                                                           const NavigationPtr& navigation,
                                                           ErrorPtr error) {
    // The plug-ins hear nothing of this failure, because they were never told of a start. A finish
    // without a start would break the pairing their hooks follow.
    if (auto outside = outsideNavigationDelegate(webView))
        outside->didFailProvisionalNavigation(webView, navigation, error);
    // Comes after the delegate's callback here and in the other two endings, so the delegate
    // learns the outcome before the wait is released.
    VKTWebView::finishWaitingLoad(navigation);
}

void NavigationDelegateProxy::didCommitNavigation(const WebViewPtr& webView,
                                                  const NavigationPtr& navigation) {
    // The new document asks for the property changes again before its page runs.
    if (auto view = sdkWebView(webView)) {
        // A web view without the bridge script has no readiness to reset. This precedes the
        // plug-in hooks, so they already meet the bridge in its state for the new document.
        if (auto bridge = bridgeOf(*view))
            bridge->resetPageReadiness();
    }
    forEachPlugin(webView, [](VKTWebViewPlugin& plugin) { plugin.didStartNavigation(); });
    if (auto outside = outsideNavigationDelegate(webView))
        outside->didCommitNavigation(webView, navigation);
}

void NavigationDelegateProxy::didFinishNavigation(const WebViewPtr& webView,
                                                  const NavigationPtr& navigation) {
    // A null error means success; didFailNavigation uses the same hook with the error, so a
    // plug-in tells the two endings apart by that argument alone.
    forEachPlugin(webView, [](VKTWebViewPlugin& plugin) { plugin.didFinishNavigation(nullptr); });
    if (auto outside = outsideNavigationDelegate(webView))
        outside->didFinishNavigation(webView, navigation);
    VKTWebView::finishWaitingLoad(navigation);
}

void NavigationDelegateProxy::didFailNavigation(const WebViewPtr& webView,
                                                const NavigationPtr& navigation, ErrorPtr error) {
    forEachPlugin(webView, [&](VKTWebViewPlugin& plugin) { plugin.didFinishNavigation(error); });
    if (auto outside = outsideNavigationDelegate(webView))
        outside->didFailNavigation(webView, navigation, error);
    VKTWebView::finishWaitingLoad(navigation);
}

void NavigationDelegateProxy::webViewWebContentProcessDidTerminate(const WebViewPtr& webView) {
    if (auto outside = outsideNavigationDelegate(webView))
        outside->webViewWebContentProcessDidTerminate(webView);
    // This callback names no navigation, so the waiting one is forgotten first and the load is
    // then finished with null.
    VKTWebView::forgetWaitingNavigation();
    VKTWebView::finishWaitingLoad(nullptr);
}

// Tells the bridge's command from an ordinary prompt by its content. A text such as "Your name?"
// is no JSON and gives false, as do an array and an object whose operation is missing or not a
// string. Further members are ignored.
bool UIDelegateProxy::isReleasePendingPropertyChangesCommand(const std::string& prompt) {
    boost::system::error_code error;
    const auto json = boost::json::parse(prompt, error);
    if (error || !json.is_object())
        return false;
    const auto* operation = json.as_object().if_contains("operation");
    return operation && operation->is_string() &&
           operation->get_string() == "releasePendingPropertyChanges";
}

std::shared_ptr<WKWebView> UIDelegateProxy::createWebView(
    const WebViewPtr& webView, const std::shared_ptr<WKWebViewConfiguration>& configuration,
    const WKNavigationAction& action, const WKWindowFeatures& windowFeatures) {
    auto view = sdkWebView(webView);
    auto delegate = view ? view->delegate() : nullptr;
    // The URL may be absent; both steps that involve the SDK's delegate are then skipped and the
    // request goes straight to the application's delegate.
    const auto& url = action.request().url();
    // Asked before the URL is read as an action, so a delegate that opens the URL itself also
    // prevents handleOpenAction. Null tells WebKit that no new window was made.
    if (url && delegate && delegate->webViewOpen(view, *url))
        return nullptr;
    if (url && delegate) {
        // A failure is no error for the page: a plain window.open without the SDK's query item
        // fails here and falls through to the application's delegate.
        auto openAction = VKTWebViewOpenAction::from(*url);
        if (openAction) {
            VKTWebViewOpenAction withConfiguration = std::move(openAction).value();
            // The action built from a URL has no configuration. WebKit requires the returned web
            // view to be created with the very one it passed in, so it is added before the
            // delegate sees the action.
            withConfiguration.webViewConfiguration = configuration;
            // An opened component ends the search even if its web view is null, as for a component
            // that is no web view; the application's delegate is then not asked to open a second
            // window.
            if (auto opened = delegate->handleOpenAction(view, withConfiguration))
                return opened->webView;
        }
    }
    if (auto outside = outsideUIDelegate(webView))
        return outside->createWebView(webView, configuration, action, windowFeatures);
    return nullptr;
}

void UIDelegateProxy::webViewDidClose(const WebViewPtr& webView) {
    auto view = sdkWebView(webView);
    if (auto delegate = view ? view->delegate() : nullptr) {
        // Only a delegate that returns false lets the close go on to the application's delegate,
        // so a window is not closed twice.
        if (delegate->handleCloseAction(view, VKTWebViewCloseAction{}))
            return;
    }
    if (auto outside = outsideUIDelegate(webView))
        outside->webViewDidClose(webView);
}

void UIDelegateProxy::runJavaScriptAlertPanel(const WebViewPtr& webView, const std::string& message,
                                              const WKFrameInfo& frame,
                                              CompletionHandler<void()> completionHandler) {
    if (auto outside = outsideUIDelegate(webView)) {
        outside->runJavaScriptAlertPanel(webView, message, frame, std::move(completionHandler));
    } else {
        // The page's script is suspended until the handler runs, so it has to be called even when
        // nobody shows the panel.
        completionHandler();
    }
}

void UIDelegateProxy::runJavaScriptConfirmPanel(const WebViewPtr& webView,
                                                const std::string& message,
                                                const WKFrameInfo& frame,
                                                CompletionHandler<void(bool)> completionHandler) {
    if (auto outside = outsideUIDelegate(webView)) {
        outside->runJavaScriptConfirmPanel(webView, message, frame, std::move(completionHandler));
    } else {
        // With nobody to ask, the answer is the same as if the user had cancelled.
        completionHandler(false);
    }
}

void UIDelegateProxy::runJavaScriptTextInputPanel(
    const WebViewPtr& webView, const std::string& prompt,
    const std::optional<std::string>& defaultText, const WKFrameInfo& frame,
    CompletionHandler<void(std::optional<std::string>)> completionHandler) {
    // Checked before the application's delegate is involved, so the bridge's command never appears
    // to the user as a text prompt.
    if (isReleasePendingPropertyChangesCommand(prompt)) {
        auto view = sdkWebView(webView);
        auto bridge = view ? bridgeOf(*view) : nullptr;
        // The property values go only to the documents the bridge serves.
        if (bridge && VKTBridgeAccess::accepts(frame, PluginsScript::handlerName)) {
            // The handler is moved into the callback, and the script it receives becomes the
            // return value of the page's prompt call.
            bridge->releasePendingPropertyChanges(
                frame, [handler = std::move(completionHandler)](std::string script) mutable {
                    handler(std::move(script));
                });
        } else {
            // A refused command is still answered, since the page's script waits. The answer is an
            // empty text, not the null a cancelled prompt gives.
            completionHandler(std::string());
        }
        // Taken for refused commands too, so they do not reach the application's delegate either.
        return;
    }
    if (auto outside = outsideUIDelegate(webView)) {
        outside->runJavaScriptTextInputPanel(webView, prompt, defaultText, frame,
                                             std::move(completionHandler));
    } else {
        completionHandler(std::nullopt);
    }
}
