/*
 * Looks up the view controller around the web view and guards the context's two weak references
 * with one mutex. Each getter locks its weak reference while holding the mutex and returns a
 * shared pointer, or null once the object is gone. A caller should therefore take the result once
 * and test it, as a second call may answer differently.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPluginContext.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

std::shared_ptr<UIViewController> VKTWebViewPluginContext::parentViewController() const {
    auto view = webView();
    if (!view)
        return nullptr;
    for (auto responder = view->nextResponder(); responder;
         responder = responder->nextResponder()) {
        // Responders that are not view controllers, such as enclosing views, fail the cast and the
        // walk goes on to the next one.
        if (auto controller = std::dynamic_pointer_cast<UIViewController>(responder))
            return controller;
    }
    return nullptr;
}

std::shared_ptr<VKTWebView> WebViewPluginContext::webView() const {
    veltra::MutexLock lock(mutex_);
    return webView_.lock();
}

void WebViewPluginContext::setWebView(std::weak_ptr<VKTWebView> webView) {
    veltra::MutexLock lock(mutex_);
    webView_ = std::move(webView);
}

std::shared_ptr<VKTJSEventTargetHandling> WebViewPluginContext::eventHandler() const {
    veltra::MutexLock lock(mutex_);
    return eventHandler_.lock();
}

void WebViewPluginContext::setEventHandler(std::weak_ptr<VKTJSEventTargetHandling> handler) {
    veltra::MutexLock lock(mutex_);
    eventHandler_ = std::move(handler);
}
