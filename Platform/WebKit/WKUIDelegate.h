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

    // window.open and links that target a new window. A returned web view (made with
    // `configuration`) loads the request; the opening page's window.open yields null either way.
    virtual std::shared_ptr<WKWebView> createWebView(
        const WebViewPtr& webView, const std::shared_ptr<WKWebViewConfiguration>& configuration,
        const WKNavigationAction& action, const WKWindowFeatures& windowFeatures) {
        (void)webView, (void)configuration, (void)action, (void)windowFeatures;
        return nullptr;
    }
    // The page called window.close() in its main frame.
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
