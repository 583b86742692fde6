#pragma once
// A view that shows web content, backed by a page of the process's headless Chromium. Every http
// and https request of the page goes to the URL-scheme handler registered for its scheme (a
// scheme without handler loads from the network); message handlers, user scripts, JavaScript
// panels and evaluation work as on the platform. Main thread only: delegates, handlers and
// completions are called on the main queue, and nothing here waits for the browser.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "Platform/UIKit/UIKeyInput.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/WebKit/WKNavigation.h"
#include "Platform/WebKit/WKNavigationDelegate.h"
#include "Platform/WebKit/WKUIDelegate.h"
#include "Platform/WebKit/WKURLSchemeHandler.h"
#include "Platform/WebKit/WKWebViewConfiguration.h"

class WebPage;
namespace webpage {
class ChromiumPage;
}

class WKWebView : public UIView, public UIKeyInput {
  public:
    // What a script evaluated to: nothing for undefined; else a value as in WKScriptMessage.
    using JavaScriptResult = std::optional<PropertyList>;
    using EvaluationHandler = CompletionHandler<void(Result<JavaScriptResult>)>;
    // Overrides the answer of handlesURLScheme (nothing keeps the platform's answer).
    using HandlesURLSchemeHook = std::function<std::optional<bool>(const std::string& scheme)>;

    // The browser page is made on first use, so a web view that never loads costs nothing.
    WKWebView(CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration);
    static std::shared_ptr<WKWebView> make(
        CGRect frame = CGRectZero,
        std::shared_ptr<WKWebViewConfiguration> configuration = WKWebViewConfiguration::make()) {
        return std::make_shared<WKWebView>(frame, std::move(configuration));
    }
    // Closes the page: running scheme tasks are stopped and pending evaluations and snapshots
    // fail with WKErrorCode::webViewInvalidated.
    ~WKWebView() override;

    // True for the schemes the web view loads itself (http, https, file, data, about, blob, ws,
    // wss, ftp, javascript), for which no URL-scheme handler may be registered.
    static bool handlesURLScheme(const std::string& scheme);
    static void setHandlesURLSchemeHook(HandlesURLSchemeHook hook);

    const std::shared_ptr<WKWebViewConfiguration>& configuration() const { return configuration_; }

    // Held weakly. The web view talks to the delegates stored here (it calls these accessors
    // of WKWebView itself), so a subclass may override them to keep other delegates outside.
    virtual std::shared_ptr<WKNavigationDelegate> navigationDelegate() const {
        return navigationDelegate_.lock();
    }
    virtual void setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> delegate) {
        navigationDelegate_ = std::move(delegate);
    }
    virtual std::shared_ptr<WKUIDelegate> uiDelegate() const { return uiDelegate_.lock(); }
    virtual void setUIDelegate(std::weak_ptr<WKUIDelegate> delegate) {
        uiDelegate_ = std::move(delegate);
    }

    // Starts a main-frame navigation; the request's method, header fields and body reach the
    // scheme handler as given.
    virtual std::shared_ptr<WKNavigation> load(const URLRequest& request);
    // Shows a local file. The page may read the granted file only, or, for a granted folder, the
    // files below it; every other file is refused. Nothing, and no navigation, when either URL is
    // no file URL or the file lies outside what is granted.
    std::shared_ptr<WKNavigation> loadFileURL(const URL& fileURL, const URL& readAccessURL);
    // The host under which loadFileURL serves the granted files (an origin of their own).
    static constexpr const char* localFileHost = "local-file.invalid";
    // For the page: the handler of that host's requests, while a file is granted.
    const std::shared_ptr<WKURLSchemeHandler>& localFileHandler() const {
        return localFileHandler_;
    }
    std::shared_ptr<WKNavigation> reload();
    void stopLoading();

    // The main frame's URL: the last one loaded or committed.
    std::optional<URL> url() const;
    bool isLoading() const;

    // Runs `script` in the main frame's current document. A thrown exception fails with
    // WKErrorCode::javaScriptExceptionOccurred, a function or symbol result with
    // javaScriptResultTypeIsUnsupported.
    void evaluateJavaScript(const std::string& script, EvaluationHandler completionHandler = {});
    // The same in the document of the main frame that `frame` showed: once another document
    // replaced it, the script does not run and fails with javaScriptInvalidFrameTarget.
    void evaluateJavaScript(const std::string& script, const WKFrameInfo& frame,
                            EvaluationHandler completionHandler = {});

    // A PNG image of the page's visible area, as the browser renders it now.
    using SnapshotHandler = CompletionHandler<void(Result<std::vector<std::uint8_t>>)>;
    void takeSnapshot(SnapshotHandler completionHandler);
    // Takes a snapshot and shows it as the view's picture (its layer's contents), which drawing
    // the window shows at the view's frame; the handler hears whether it worked.
    void updateDisplayedSnapshot(UniqueFunction<void(ErrorPtr)> completionHandler);
    // For tests: from now on the browser's answers to the snapshots of pages whose URL path is
    // `path` are held back, as a page too busy to paint holds them (nothing: answers are given
    // again). An answer held back never comes; the log says when one was. A snapshot that is
    // still unanswered when its web view goes fails with WKErrorCode::webViewInvalidated.
    static void holdSnapshotAnswers(std::optional<std::string> path);
    // The page lays out at the view's size and the screen's scale, so that its pictures fit the
    // frame.
    void layoutSubviews() override;

    const std::optional<std::string>& customUserAgent() const { return customUserAgent_; }
    void setCustomUserAgent(std::optional<std::string> userAgent);

    // The view the page scrolls in: its bounces and its pull-to-refresh control; its content size
    // follows the page's document. Made on first use.
    const std::shared_ptr<UIScrollView>& scrollView();
    // For the page: the main document's size changed.
    void pageContentSizeDidChange(CGSize size);

    bool isInspectable() const { return inspectable_; }
    void setInspectable(bool inspectable) { inspectable_ = inspectable; }
    bool allowsLinkPreview() const { return allowsLinkPreview_; }
    void setAllowsLinkPreview(bool allows) { allowsLinkPreview_ = allows; }

    std::string kind() const override { return "WKWebView"; }

    // A person's finger, as on a phone: one that lifts where it landed taps the page there (a
    // mouse pressed and released at that point), one that travels scrolls the page under the
    // point where it landed by the way it went, and selects nothing. After a tap the view is the
    // first responder, and typed text and keys go to the page's focused element.
    // A page scrolls itself: a scroll view around the web view leaves its drags to it.
    bool takesItsOwnDrags() const override { return true; }
    void touchesBegan(const UITouches& touches, const UIEvent& event) override;
    void touchesMoved(const UITouches& touches, const UIEvent& event) override;
    void touchesEnded(const UITouches& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouches& touches, const UIEvent& event) override;
    bool canBecomeFirstResponder() const override { return true; }
    bool hasText() const override { return true; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // "Enter", "Backspace", "Tab" or one printable ASCII character; others are ignored.
    void pressKey(const std::string& key);
    // The mouse wheel over a point of the view scrolls the page by `delta` points.
    void scrollPage(CGPoint at, CGPoint delta);

    // Ends the page's content process, as the system does under memory pressure; the
    // navigation delegate hears of it. For tests.
    void terminateWebContentProcess();

  private:
    // A page that opened a window starts the page of the web view made for it.
    friend class webpage::ChromiumPage;
    WebPage& page();

    // The finger on the page: where it landed, where it was last, whether it scrolls.
    struct Finger {
        CGPoint landed;
        CGPoint last;
        bool scrolls = false;
    };

    std::shared_ptr<WKWebViewConfiguration> configuration_;
    std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WKUIDelegate> uiDelegate_;
    std::optional<std::string> customUserAgent_;
    bool inspectable_ = false;
    bool allowsLinkPreview_ = true;
    std::shared_ptr<WebPage> page_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<WKURLSchemeHandler> localFileHandler_;
    std::optional<CGSize> viewport_;
    std::size_t snapshotHash_ = 0;  // of the picture shown
    std::optional<Finger> finger_;
};
