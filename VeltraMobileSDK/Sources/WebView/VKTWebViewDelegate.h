#pragma once
// The web view's own delegate: window actions of the page and its configuration reports. Every
// method is optional; the defaults tell the web view that the delegate does not handle it.
// Called on the main thread with the web view first.

#include <memory>
#include <optional>

#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewActions.h"

class VKTViewComponent;
class VKTWebView;

// What a delegate made for an open action: the view component, and the web view it shows when it
// is a web-view component (that web view is handed to WebKit for the new window).
struct VKTOpenedComponent {
    std::shared_ptr<VKTViewComponent> component;
    std::shared_ptr<VKTWebView> webView;
};

class VKTWebViewDelegate {
  public:
    using WebViewPtr = std::shared_ptr<VKTWebView>;

    virtual ~VKTWebViewDelegate() = default;

    // True: the delegate opened the URL itself, and no web view is made for it.
    virtual bool webViewOpen(const WebViewPtr& webView, const URL& url) {
        (void)webView, (void)url;
        return false;
    }
    // Nothing: the delegate does not open windows.
    virtual std::optional<VKTOpenedComponent> handleOpenAction(const WebViewPtr& webView,
                                                               const VKTWebViewOpenAction& action) {
        (void)webView, (void)action;
        return std::nullopt;
    }
    // False: the delegate does not handle the page closing its window.
    virtual bool handleCloseAction(const WebViewPtr& webView, const VKTWebViewCloseAction& action) {
        (void)webView, (void)action;
        return false;
    }
    virtual void handleFocusAction(const WebViewPtr&, const VKTWebViewFocusAction&) {}
    virtual void handleCloseChildAction(const WebViewPtr&, const VKTWebViewCloseChildAction&) {}
    virtual void handleAddEventListenerAction(const WebViewPtr&, const VKTAddEventListenerAction&) {
    }
    virtual void handleRemoveEventListenerAction(const WebViewPtr&,
                                                 const VKTRemoveEventListenerAction&) {}
    // The page reported its configuration (vkt.configure).
    virtual void didUpdateConfiguration(const WebViewPtr&, const VKTJSValue::Dictionary&) {}
};
