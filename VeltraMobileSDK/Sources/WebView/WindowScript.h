#pragma once
// The page's component windows: "window" messages become window actions for the web view's
// delegate, and component events reach the page listeners registered for them through
// window.vkt.__dispatchComponentEvent. Main frame only.

#include <memory>

#include "VeltraMobileSDK/Sources/WebView/WebViewScript.h"
#include "VeltraMobileSDK/Sources/WebView/WindowScriptListenerRegistry.h"

class VKTWebView;
struct VKTAddEventListenerAction;
class VKTJSValue;

class WindowScript final : public WebViewScript, public std::enable_shared_from_this<WindowScript> {
  public:
    static constexpr const char* handlerName = "window";

    WindowScript(std::weak_ptr<VKTWebView> webView,
                 std::unique_ptr<WindowScriptListenerRegistry> registry)
        : webView_(std::move(webView)), listenerRegistry_(std::move(registry)) {}
    ~WindowScript() override;

    std::string name() const override { return handlerName; }
    std::shared_ptr<WKUserScript> userScript() const override;
    void userContentController(const std::shared_ptr<WKUserContentController>& controller,
                               const WKScriptMessage& message) override;

    const WindowScriptListenerRegistry& listenerRegistry() const { return *listenerRegistry_; }
    std::string description() const { return "WindowScript"; }

  private:
    // Nothing, or the error that made the message unusable.
    ErrorPtr handle(const PropertyList& body);
    ErrorPtr addEventListener(const VKTJSValue& parameters);
    ErrorPtr removeEventListener(const VKTJSValue& parameters);
    void sendComponentEvent(const std::string& identifier, const std::string& windowName,
                            const std::string& eventName, const std::optional<VKTJSValue>& payload);

    std::weak_ptr<VKTWebView> webView_;
    std::unique_ptr<WindowScriptListenerRegistry> listenerRegistry_;
};
