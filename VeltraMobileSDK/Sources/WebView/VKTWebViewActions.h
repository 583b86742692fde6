#pragma once
// The window actions a page asks for: open a component window, close its own window, focus or
// close a child window, and listen to a component's events. The view components carry them out
// as the web view's delegate.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

class WKWebViewConfiguration;

struct VKTWebViewOpenAction {
    std::string windowName;
    // The name under which the component to show is registered.
    std::string component;
    VKTJSValue::Dictionary metadata;
    // The configuration the new web view must use; absent when built from parameters.
    std::shared_ptr<WKWebViewConfiguration> webViewConfiguration;

    // Requires "windowName" and "component" (texts) and "metadata" (a dictionary); fails with
    // CocoaError::coderValueNotFound otherwise.
    static Result<VKTWebViewOpenAction> from(const VKTJSValue::Dictionary& parameters);
    // From the URL's query item "__vlxa-action__" of a window-open request: Base64 of the JSON
    // array of the window.open arguments, whose last element (an object) describes the window.
    static Result<VKTWebViewOpenAction> from(const URL& url);
};

struct VKTWebViewCloseAction {};

struct VKTWebViewFocusAction {
    std::string windowName;
    static Result<VKTWebViewFocusAction> from(const VKTJSValue::Dictionary& parameters);
};

struct VKTWebViewCloseChildAction {
    std::string windowName;
    static Result<VKTWebViewCloseChildAction> from(const VKTJSValue::Dictionary& parameters);
};

struct VKTAddEventListenerAction {
    using Handler = std::function<void(const std::optional<VKTJSValue>& payload)>;

    std::string windowName;
    std::string eventName;
    std::string identifier;
    // Called by the component, on the main thread, each time it fires the event.
    Handler handler;

    // Requires "windowName", "eventName" and "listener" (texts).
    static Result<VKTAddEventListenerAction> from(const VKTJSValue::Dictionary& parameters);
};

struct VKTRemoveEventListenerAction {
    std::string identifier;
    std::string windowName;
    std::string eventName;

    // Requires "windowName", "eventName" and "listener" (texts).
    static Result<VKTRemoveEventListenerAction> from(const VKTJSValue::Dictionary& parameters);
};
