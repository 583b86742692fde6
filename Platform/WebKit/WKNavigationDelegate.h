#pragma once
// What a web view tells about its main-frame navigations and asks before it loads a document.
// Every method has the platform's default, so a delegate implements only what it needs. Called
// on the main thread. Each started navigation ends exactly once: failed provisionally, finished
// or failed after its commit (unless the content process ends first).

#include <memory>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Error.h"
#include "Platform/WebKit/WKNavigation.h"

class WKWebView;

class WKNavigationDelegate {
  public:
    using WebViewPtr = std::shared_ptr<WKWebView>;
    using NavigationPtr = std::shared_ptr<WKNavigation>;

    virtual ~WKNavigationDelegate() = default;

    // Asked for every document of the main frame and of sub-frames, also for server redirects.
    virtual void decidePolicyForNavigationAction(
        const WebViewPtr& webView, const WKNavigationAction& action,
        CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) {
        (void)webView, (void)action;
        decisionHandler(WKNavigationActionPolicy::allow);
    }
    virtual void decidePolicyForNavigationResponse(
        const WebViewPtr& webView, const WKNavigationResponse& response,
        CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) {
        (void)webView, (void)response;
        decisionHandler(WKNavigationResponsePolicy::allow);
    }

    virtual void didStartProvisionalNavigation(const WebViewPtr&, const NavigationPtr&) {}
    virtual void didReceiveServerRedirectForProvisionalNavigation(const WebViewPtr&,
                                                                  const NavigationPtr&) {}
    virtual void didFailProvisionalNavigation(const WebViewPtr&, const NavigationPtr&, ErrorPtr) {}
    virtual void didCommitNavigation(const WebViewPtr&, const NavigationPtr&) {}
    virtual void didFinishNavigation(const WebViewPtr&, const NavigationPtr&) {}
    virtual void didFailNavigation(const WebViewPtr&, const NavigationPtr&, ErrorPtr) {}
    virtual void webViewWebContentProcessDidTerminate(const WebViewPtr&) {}
};
