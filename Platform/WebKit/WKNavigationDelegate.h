#pragma once
// What a web view tells about its main-frame navigations and asks before it loads a document.
// Every method has the platform's default, so a delegate implements only what it needs. Called
// on the main thread. Each started navigation ends exactly once: failed provisionally, finished
// or failed after its commit (unless the content process ends first).

#include <memory>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Error.h"
#include "Platform/WebKit/WKDownload.h"
#include "Platform/WebKit/WKNavigation.h"

class WKWebView;

class WKNavigationDelegate {
  public:
    using WebViewPtr = std::shared_ptr<WKWebView>;
    using NavigationPtr = std::shared_ptr<WKNavigation>;

    virtual ~WKNavigationDelegate() = default;

    // Asked for every document of the main frame and of sub-frames, also for server redirects,
    // and for a link the page asks to save (`shouldPerformDownload`). Such a link has no
    // navigation in this web view: any answer but `cancel` makes it a download.
    virtual void decidePolicyForNavigationAction(
        const WebViewPtr& webView, const WKNavigationAction& action,
        CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) {
        (void)webView;
        decisionHandler(defaultPolicy(action));
    }
    static WKNavigationActionPolicy defaultPolicy(const WKNavigationAction& action) {
        return action.shouldPerformDownload() ? WKNavigationActionPolicy::download
                                              : WKNavigationActionPolicy::allow;
    }
    // The default shows what the web view can show, and makes a download of the rest and of an
    // attachment (where the platform would drop them): a delegate that hands its downloads a
    // download delegate receives them, and one that does not cancels them before a byte is
    // written.
    virtual void decidePolicyForNavigationResponse(
        const WebViewPtr& webView, const WKNavigationResponse& response,
        CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) {
        (void)webView;
        decisionHandler(defaultPolicy(response));
    }
    static WKNavigationResponsePolicy defaultPolicy(const WKNavigationResponse& response) {
        const bool attachment = response.response() && isAttachmentResponse(*response.response());
        return response.canShowMIMEType() && !attachment ? WKNavigationResponsePolicy::allow
                                                         : WKNavigationResponsePolicy::download;
    }
    // A response the delegate answered with `download` became `download`, which goes on without
    // the navigation (that one fails as interrupted). The delegate sets the download's delegate
    // here, or the download is cancelled.
    virtual void navigationResponseDidBecomeDownload(const WebViewPtr& webView,
                                                     const WKNavigationResponse& response,
                                                     const std::shared_ptr<WKDownload>& download) {
        (void)webView, (void)response, (void)download;
    }
    // A document the delegate answered with WKNavigationActionPolicy::download, or a link the
    // page asked to save: no navigation starts, and its answer, whatever it is, becomes
    // `download`.
    virtual void navigationActionDidBecomeDownload(const WebViewPtr& webView,
                                                   const WKNavigationAction& action,
                                                   const std::shared_ptr<WKDownload>& download) {
        (void)webView, (void)action, (void)download;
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
