#pragma once
// What a page plug-in knows of where it runs: the web view it serves and, through the SDK's own
// context, the bridge that carries its events. Both are held weakly, so a plug-in keeps neither
// alive; the references may be read on any thread.

#include <memory>
#include <mutex>
#include "Platform/Foundation/Mutex.h"

class UIViewController;
class VKTJSEventTargetHandling;
class VKTWebView;

class VKTWebViewPluginContext {
  public:
    virtual ~VKTWebViewPluginContext() = default;

    virtual std::shared_ptr<VKTWebView> webView() const = 0;

    // The view controller that shows the web view: the first one on the responder chain from the
    // web view's next responder; nothing without web view or controller.
    std::shared_ptr<UIViewController> parentViewController() const;
};

class WebViewPluginContext final : public VKTWebViewPluginContext {
  public:
    explicit WebViewPluginContext(std::weak_ptr<VKTWebView> webView)
        : webView_(std::move(webView)) {}

    std::shared_ptr<VKTWebView> webView() const override;
    void setWebView(std::weak_ptr<VKTWebView> webView);

    // The bridge, set once it exists: events dispatched before go nowhere.
    std::shared_ptr<VKTJSEventTargetHandling> eventHandler() const;
    void setEventHandler(std::weak_ptr<VKTJSEventTargetHandling> handler);

  private:
    mutable veltra::Mutex mutex_;
    std::weak_ptr<VKTWebView> webView_ GUARDED_BY(mutex_);
    std::weak_ptr<VKTJSEventTargetHandling> eventHandler_ GUARDED_BY(mutex_);
};
