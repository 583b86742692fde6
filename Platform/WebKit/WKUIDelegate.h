#pragma once
// What a web view asks of the application's user interface: new windows, closing, and the
// page's alert, confirm and prompt panels. The defaults open nothing and dismiss every panel;
// a panel's completion handler must be called exactly once. Called on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/WebKit/WKFrameInfo.h"
#include "Platform/WebKit/WKNavigation.h"

class WKWebView;
class WKWebViewConfiguration;

// The features text of window.open, read as the platform reads it.
struct WKWindowFeatures {
    std::optional<bool> menuBarVisibility;
    std::optional<bool> statusBarVisibility;
    std::optional<bool> toolbarsVisibility;
    std::optional<bool> allowsResizing;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> width;
    std::optional<double> height;

    bool operator==(const WKWindowFeatures&) const = default;
};

class WKUIDelegate {
  public:
    using WebViewPtr = std::shared_ptr<WKWebView>;

    virtual ~WKUIDelegate() = default;

    // window.open and links that target a new window. A web view returned for window.open that
    // was made with `configuration` is the new window: window.open gives the opening page its
    // window, whose page has the opening page as opener, and it loads the request. No web view
    // gives the page null; so does one made otherwise, which loads the request on its own, and
    // so does a link or a window without opener ("noopener"), whose web view loads it alone.
    virtual std::shared_ptr<WKWebView> createWebView(
        const WebViewPtr& webView, const std::shared_ptr<WKWebViewConfiguration>& configuration,
        const WKNavigationAction& action, const WKWindowFeatures& windowFeatures) {
        (void)webView, (void)configuration, (void)action, (void)windowFeatures;
        return nullptr;
    }
    // The page called window.close() in its main frame, or the page that opened its window
    // closed it. The delegate lets the web view go.
    virtual void webViewDidClose(const WebViewPtr&) {}

    virtual void runJavaScriptAlertPanel(const WebViewPtr& webView, const std::string& message,
                                         const WKFrameInfo& frame,
                                         CompletionHandler<void()> completionHandler) {
        (void)webView, (void)message, (void)frame;
        completionHandler();
    }
    virtual void runJavaScriptConfirmPanel(const WebViewPtr& webView, const std::string& message,
                                           const WKFrameInfo& frame,
                                           CompletionHandler<void(bool)> completionHandler) {
        (void)webView, (void)message, (void)frame;
        completionHandler(false);
    }
    // prompt(): the answer is the text that prompt() returns; no text makes it return null.
    virtual void runJavaScriptTextInputPanel(
        const WebViewPtr& webView, const std::string& prompt,
        const std::optional<std::string>& defaultText, const WKFrameInfo& frame,
        CompletionHandler<void(std::optional<std::string>)> completionHandler) {
        (void)webView, (void)prompt, (void)defaultText, (void)frame;
        completionHandler(std::nullopt);
    }
};
