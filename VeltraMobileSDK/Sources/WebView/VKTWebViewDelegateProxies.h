/*
 * Declares the two objects that stand between WebKit and the delegates set by the application.
 * Neither class has fields: each call finds its plug-ins, bridge and delegates through the web
 * view it is given, so a delegate replaced later takes effect with the next callback.
 */
#pragma once
// What WebKit talks to in a VKTWebView: the two proxies tell the plug-ins about navigations,
// release serialised loads, answer the bridge's prompt command, turn window opening and closing
// into actions for the web view's delegate, and forward everything else to the outside
// delegates. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "Platform/WebKit/WKNavigationDelegate.h"
#include "Platform/WebKit/WKUIDelegate.h"

class VKTWebView;

// For one load the calls come as provisional start, any redirects, commit, then finish or failure;
// a load that fails before its commit ends in didFailProvisionalNavigation instead. The plug-ins
// see only the part from the commit on.
class NavigationDelegateProxy final : public WKNavigationDelegate {
  public:
    void decidePolicyForNavigationAction(
        const WebViewPtr& webView, const WKNavigationAction& action,
        CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) override;
    void decidePolicyForNavigationResponse(
        const WebViewPtr& webView, const WKNavigationResponse& response,
        CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) override;
    // Both download callbacks are passed on only to the application's delegate; neither the
    // plug-ins nor the waiting loads are involved.
    void navigationResponseDidBecomeDownload(const WebViewPtr& webView,
                                             const WKNavigationResponse& response,
                                             const std::shared_ptr<WKDownload>& download) override;
    void navigationActionDidBecomeDownload(const WebViewPtr& webView,
                                           const WKNavigationAction& action,
                                           const std::shared_ptr<WKDownload>& download) override;
    void didStartProvisionalNavigation(const WebViewPtr& webView,
                                       const NavigationPtr& navigation) override;
    void didReceiveServerRedirectForProvisionalNavigation(const WebViewPtr& webView,
                                                          const NavigationPtr& navigation) override;
    // One of the endings that release a waiting load, together with finish, failure and the end of
    // the web content process. A new way for a load to end has to do the same, or the waiting load
    // is not released.
    void didFailProvisionalNavigation(const WebViewPtr& webView, const NavigationPtr& navigation,
                                      ErrorPtr error) override;
    void didCommitNavigation(const WebViewPtr& webView, const NavigationPtr& navigation) override;
    void didFinishNavigation(const WebViewPtr& webView, const NavigationPtr& navigation) override;
    void didFailNavigation(const WebViewPtr& webView, const NavigationPtr& navigation,
                           ErrorPtr error) override;
    void webViewWebContentProcessDidTerminate(const WebViewPtr& webView) override;
};

// Each method with a completion handler must see it called, by the application's delegate or by a
// default answer given here, because the page's script waits for it.
class UIDelegateProxy final : public WKUIDelegate {
  public:
    // The prompt text the bridge's page runtime sends:
    // {"operation":"releasePendingPropertyChanges"}.
    static bool isReleasePendingPropertyChangesCommand(const std::string& prompt);

    // Returns the web view for the new window, or null when none is to be made or the URL was
    // opened elsewhere.
    std::shared_ptr<WKWebView> createWebView(
        const WebViewPtr& webView, const std::shared_ptr<WKWebViewConfiguration>& configuration,
        const WKNavigationAction& action, const WKWindowFeatures& windowFeatures) override;
    void webViewDidClose(const WebViewPtr& webView) override;
    void runJavaScriptAlertPanel(const WebViewPtr& webView, const std::string& message,
                                 const WKFrameInfo& frame,
                                 CompletionHandler<void()> completionHandler) override;
    void runJavaScriptConfirmPanel(const WebViewPtr& webView, const std::string& message,
                                   const WKFrameInfo& frame,
                                   CompletionHandler<void(bool)> completionHandler) override;
    // Serves two purposes: the bridge's command, which needs an answer while the script is held,
    // and the page's ordinary prompts.
    void runJavaScriptTextInputPanel(
        const WebViewPtr& webView, const std::string& prompt,
        const std::optional<std::string>& defaultText, const WKFrameInfo& frame,
        CompletionHandler<void(std::optional<std::string>)> completionHandler) override;
};
