#pragma once
// The base of every native object a page can call. It gives each plug-in its context, a private
// serial operation queue, the counts of the page's event listeners by type, event dispatch to the
// page, the navigation hooks, and observation of its exported properties. A plug-in declares
// what its page sees in an export table (VKTJSExport.h) and returns it from jsExport().

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Foundation/Observation.h"
#include "VeltraMobileSDK/Sources/Core/VKTTypeName.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEventTarget.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSExport.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPluginContext.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPluginScript.h"

class VKTOperationQueue;

class VKTWebViewPlugin : public VKTJSEventTarget,
                         public std::enable_shared_from_this<VKTWebViewPlugin> {
  public:
    // Called with the new value (nothing when the property holds none) on the changing thread.
    using ValueObserver = std::function<void(const VKTWebViewPlugin& plugin, const std::string& key,
                                             const std::optional<VKTJSValue>& newValue)>;

    // A subclass sets up its own fields here and must not dispatch events yet: the bridge does
    // not exist while the web view creates its plug-ins.
    explicit VKTWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context);
    ~VKTWebViewPlugin() override;
    VKTWebViewPlugin(const VKTWebViewPlugin&) = delete;
    VKTWebViewPlugin& operator=(const VKTWebViewPlugin&) = delete;

    const std::shared_ptr<VKTWebViewPluginContext>& context() const { return context_; }
    // One operation at a time; subclasses put their asynchronous work on it.
    const std::shared_ptr<VKTOperationQueue>& operationQueue() const { return operationQueue_; }

    // What the page sees of this plug-in; nothing for a plug-in without page object.
    virtual const VKTJSExport* jsExport() const { return nullptr; }
    // Scripts installed with the plug-in's page object.
    virtual std::vector<VKTWebViewPluginScript> customScripts() const { return {}; }

    // Sends the event to the page as an event of this plug-in. Main thread only.
    void dispatchEvent(const VKTJSEvent& event) override;
    // The page's listeners for the type on this plug-in's page object. Main thread only.
    std::int64_t eventListenerCount(const VKTJSValue& type) const;
    std::int64_t eventListenerCount(const std::string& type) const;
    std::int64_t eventListenerCount(const char* type) const {
        return eventListenerCount(std::string(type));
    }

    // Hooks; overrides that skip the base leave the counts alone.
    // The page added a listener: counts it.
    void didAddEventListener(const VKTJSValue& type) override;
    // The page removed a listener: uncounts it, never below 0.
    void didRemoveEventListener(const VKTJSValue& type) override;
    // A navigation of the web view committed: forgets all counts.
    virtual void didStartNavigation();
    // A committed navigation finished (no error) or failed.
    virtual void didFinishNavigation(const ErrorPtr& error);

    // Observation of the exported properties, the stand-in for key-value observation.
    [[nodiscard]] ObservationToken addValueObserver(ValueObserver observer) const;

    // The class name, as logs and the bridge name it.
    std::string className() const;
    // "<FixturePlugin: 0x...>".
    std::string description() const;

  protected:
    // A subclass calls it after each change of an exported property.
    void didChangeValue(const std::string& key, const std::optional<VKTJSValue>& newValue) const;

  private:
    std::unordered_map<VKTJSValue, std::int64_t> eventListenerCountByType_;
    std::shared_ptr<VKTWebViewPluginContext> context_;
    std::shared_ptr<VKTOperationQueue> operationQueue_;
    mutable veltra::CallbackList<const VKTWebViewPlugin&, const std::string&,
                                 const std::optional<VKTJSValue>&>
        valueObservers_;
};

// A plug-in class as the web view's registry keeps it: identity, name, export table and how to
// make an instance for a context.
class VKTWebViewPluginClass {
  public:
    using Factory = std::function<std::shared_ptr<VKTWebViewPlugin>(
        const std::shared_ptr<VKTWebViewPluginContext>& context)>;

    // P is made with a context; its export table, when it has one, is the static
    // `const VKTJSExport& exportTable()`.
    template <class P>
    static VKTWebViewPluginClass of() {
        static_assert(std::is_base_of_v<VKTWebViewPlugin, P>);
        const VKTJSExport* exports = nullptr;
        if constexpr (requires { P::exportTable(); })
            exports = &P::exportTable();
        return VKTWebViewPluginClass(typeid(P), VKTUnqualifiedTypeName(typeid(P)), exports,
                                     [](const std::shared_ptr<VKTWebViewPluginContext>& context) {
                                         return std::make_shared<P>(context);
                                     });
    }

    std::type_index type() const { return type_; }
    const std::string& name() const { return name_; }
    // Nothing for a class that exports nothing to the page.
    const VKTJSExport* jsExport() const { return jsExport_; }
    std::shared_ptr<VKTWebViewPlugin> make(
        const std::shared_ptr<VKTWebViewPluginContext>& context) const {
        return factory_(context);
    }

    // The identical class.
    bool operator==(const VKTWebViewPluginClass& other) const { return type_ == other.type_; }

  private:
    VKTWebViewPluginClass(std::type_index type, std::string name, const VKTJSExport* jsExport,
                          Factory factory)
        : type_(type), name_(std::move(name)), jsExport_(jsExport), factory_(std::move(factory)) {}

    std::type_index type_;
    std::string name_;
    const VKTJSExport* jsExport_;
    Factory factory_;
};
