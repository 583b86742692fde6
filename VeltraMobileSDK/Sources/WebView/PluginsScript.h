#pragma once
// The core of the JavaScript bridge of a web view. Page calls posted to the "plugins" handler
// reach the exported methods of the web view's plug-ins; promise settlements, events and
// property changes go back by evaluating window.vkt.plugins.__resolvePromise, __rejectPromise,
// __dispatchEvent and __updateProperty with one JSON array each, in the order they were sent.
// Property changes wait until the page's runtime has asked for them through prompt().
//
// A call reaches only what the plug-in exports (its methods, property setters and the two
// listener hooks), only from the main frame of a trusted origin, and only in the call form
// [call number, plug-in name, selector, arguments]; anything else is logged and dropped, and a
// refused call that expects an answer is rejected. Answers go only to the document that made
// the call; events and property changes only to the trusted document the main frame shows,
// never to one that replaced it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Observation.h"
#include "VeltraMobileSDK/Sources/WebView/JavaScriptClass.h"
#include "VeltraMobileSDK/Sources/WebView/JavaScriptParser.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEventTarget.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSPromise.h"
#include "VeltraMobileSDK/Sources/WebView/WebViewScript.h"

class VKTWebView;
class VKTWebViewPlugin;

class PluginsScript final : public WebViewScript,
                            public VKTJSPromiseHandling,
                            public VKTJSEventTargetHandling,
                            public std::enable_shared_from_this<PluginsScript> {
  public:
    static constexpr const char* handlerName = "plugins";

    // Describes the web view's exported plug-ins and observes their properties. Main thread.
    static std::shared_ptr<PluginsScript> make(const std::shared_ptr<VKTWebView>& webView,
                                               JavaScriptParser parser = JavaScriptParser());
    ~PluginsScript() override;

    std::string name() const override { return handlerName; }
    // The plug-ins' page classes, at document start in the main frame only.
    std::shared_ptr<WKUserScript> userScript() const override;
    // Dispatches one call, synchronously.
    void userContentController(const std::shared_ptr<WKUserContentController>& controller,
                               const WKScriptMessage& message) override;

    void resolve(const VKTJSPromise& promise, const std::optional<VKTJSValue>& value) override;
    void reject(const VKTJSPromise& promise, const VKTJSError& error) override;
    void dispatchEvent(const VKTJSEvent& event, const VKTWebViewPlugin& plugin) override;

    // The script that applies the waiting property changes, for the page's prompt(); from then
    // on changes go to the page at once. Main thread.
    void releasePendingPropertyChanges(CompletionHandler<void(std::string)> completion);
    // The same for the trusted document of `frame`, which events and changes reach from now on.
    void releasePendingPropertyChanges(const WKFrameInfo& frame,
                                       CompletionHandler<void(std::string)> completion);
    // A new document is coming: it starts from the values described at creation, so every
    // property change made since waits again for the new page's prompt(). Main thread.
    void resetPageReadiness();

    const std::map<std::string, std::shared_ptr<JavaScriptClass>>& pluginASTsByName() const {
        return pluginASTsByName_;
    }
    std::string description() const { return "PluginsScript"; }

    PluginsScript(std::weak_ptr<VKTWebView> webView, JavaScriptParser parser);

  private:
    void describePlugins(const std::vector<std::shared_ptr<VKTWebViewPlugin>>& plugins);
    // Checks the call and invokes it; nothing, or why the call was refused.
    std::optional<std::string> dispatch(const PropertyList& body,
                                        const std::shared_ptr<const WKFrameInfo>& caller);
    // Rejects a refused call that expects an answer, in the document that made it.
    void rejectRefused(const PropertyList& body, const std::shared_ptr<const WKFrameInfo>& caller,
                       const std::string& why);
    // Serialises on the background queue, then evaluates prefix + JSON + ");" on the main queue
    // in the document of `target` (none: the trusted document the main frame shows).
    void send(std::string prefix, VKTJSValue::Array arguments,
              std::shared_ptr<const WKFrameInfo> target = nullptr);
    void propertyDidChange(const VKTWebViewPlugin& plugin, const std::string& key,
                           const std::optional<VKTJSValue>& newValue);
    void evaluate(const std::string& script, const std::shared_ptr<const WKFrameInfo>& target);

    std::weak_ptr<VKTWebView> webView_;
    JavaScriptParser parser_;
    std::map<std::string, std::shared_ptr<VKTWebViewPlugin>> pluginsByName_;
    std::shared_ptr<DispatchQueue> backgroundQueue_;
    std::shared_ptr<DispatchQueue> propertyQueue_;
    // Fixed once made, so observers on any thread may read it.
    std::map<std::string, std::shared_ptr<JavaScriptClass>> pluginASTsByName_;
    bool webViewReady_ = false;
    // The trusted document the main frame shows, once it spoke to the bridge; until then,
    // after a navigation, events and property changes wait or go nowhere.
    std::shared_ptr<const WKFrameInfo> document_;
    bool navigated_ = false;
    // Property id to the JSON text of its latest update: those the page still has to get, and
    // all, for the next document. Touched only on propertyQueue_.
    struct PropertyUpdates {
        std::map<std::string, std::string> pending;
        std::map<std::string, std::string> latest;
    };
    std::shared_ptr<PropertyUpdates> propertyUpdates_ = std::make_shared<PropertyUpdates>();
    std::vector<ObservationToken> observations_;
    mutable std::shared_ptr<WKUserScript> userScript_;
};
