#pragma once
// The web view in which the SDK hosts the server's pages. It makes one instance of every
// registered page plug-in, installs the bridge scripts ("console", "geolocation", "vkt",
// "window", "plugins"), serves the page's http and https requests through the SDK's URL-scheme
// proxy, stands between WebKit and the outside navigation and UI delegates, and in the native-UI
// mode loads one page at a time across all web views. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "Platform/WebKit/WKWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewDelegate.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class NavigationDelegateProxy;
class UIDelegateProxy;
class WebViewPluginContext;
class WebViewScript;

class VKTWebView : public WKWebView {
  protected:
    // Only make() builds web views: construction is finished by setting up plug-ins and scripts,
    // which needs the web view's own shared pointer.
    struct ConstructionKey {
        explicit ConstructionKey() = default;
    };

  public:
    static constexpr std::string_view vktTypeName = "VKTWebView";
    using PluginClasses = std::vector<VKTWebViewPluginClass>;
    using ScriptFactory =
        std::function<std::shared_ptr<WebViewScript>(const std::shared_ptr<VKTWebView>& webView)>;

    // The registry of plug-in classes for the web views made afterwards. Registering the
    // identical class twice stops the process; a class whose JavaScript name is taken replaces
    // the classes of that name.
    static void registerPluginClass(const VKTWebViewPluginClass& pluginClass);
    template <class P>
    static void registerPluginClass() {
        registerPluginClass(VKTWebViewPluginClass::of<P>());
    }
    static void unregisterPluginClass(const VKTWebViewPluginClass& pluginClass);
    template <class P>
    static void unregisterPluginClass() {
        unregisterPluginClass(VKTWebViewPluginClass::of<P>());
    }
    static PluginClasses pluginClasses();
    // True only while a web view registers the proxy for http and https.
    static bool isRegisteringURLSchemeHandler();
    // Makes the "geolocation" bridge script of each new web view; without one none is installed.
    static void setGeolocationScriptFactory(ScriptFactory factory);

    // A web view with the registered plug-in classes.
    static std::shared_ptr<VKTWebView> make(CGRect frame,
                                            std::shared_ptr<WKWebViewConfiguration> configuration);
    // A web view with exactly these plug-in classes.
    static std::shared_ptr<VKTWebView> make(CGRect frame,
                                            std::shared_ptr<WKWebViewConfiguration> configuration,
                                            PluginClasses pluginClasses);
    // The same for a subclass T constructed with (ConstructionKey, frame, configuration).
    template <class T>
    static std::shared_ptr<T> makeAs(CGRect frame,
                                     std::shared_ptr<WKWebViewConfiguration> configuration,
                                     std::optional<PluginClasses> pluginClasses = std::nullopt) {
        auto webView = std::make_shared<T>(ConstructionKey(), frame, std::move(configuration));
        webView->setUp(pluginClasses ? std::move(*pluginClasses) : VKTWebView::pluginClasses());
        return webView;
    }

    VKTWebView(ConstructionKey, CGRect frame,
               std::shared_ptr<WKWebViewConfiguration> configuration);
    ~VKTWebView() override;

    std::shared_ptr<VKTWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VKTWebViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The outside delegates, held weakly; WebKit itself always talks to the web view's proxies.
    std::shared_ptr<WKNavigationDelegate> navigationDelegate() const override {
        return navigationDelegate_.lock();
    }
    void setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> delegate) override {
        navigationDelegate_ = std::move(delegate);
    }
    std::shared_ptr<WKUIDelegate> uiDelegate() const override { return uiDelegate_.lock(); }
    void setUIDelegate(std::weak_ptr<WKUIDelegate> delegate) override {
        uiDelegate_ = std::move(delegate);
    }

    // The plug-in instances in creation order.
    const std::vector<std::shared_ptr<VKTWebViewPlugin>>& plugins() const;
    // The first instance whose class is exactly P (a subclass does not match).
    template <class P>
    std::shared_ptr<P> plugin() const {
        for (const auto& instance : plugins()) {
            if (typeid(*instance) == typeid(P))
                return std::static_pointer_cast<P>(instance);
        }
        return nullptr;
    }

    // In the native-UI mode loads are serialised across all web views and return no navigation.
    std::shared_ptr<WKNavigation> load(const URLRequest& request) override;

    // Evaluates script in the page; the bridge scripts send everything through here.
    virtual void evaluateJavaScript(const std::string& script, EvaluationHandler handler = {});
    // The same in the document of `frame` only.
    virtual void evaluateJavaScript(const std::string& script, const WKFrameInfo& frame,
                                    EvaluationHandler handler = {});

    std::string description() const;

  private:
    friend class NavigationDelegateProxy;
    friend class UIDelegateProxy;

    void setUp(PluginClasses pluginClasses);
    void installScript(const std::shared_ptr<WebViewScript>& script);
    // Releases the serialised load in flight when `navigation` is its navigation (or when the
    // navigation is gone).
    static void finishWaitingLoad(const std::shared_ptr<WKNavigation>& navigation);
    static void forgetWaitingNavigation();

    std::shared_ptr<NavigationDelegateProxy> navigationDelegateProxy_;
    std::shared_ptr<UIDelegateProxy> uiDelegateProxy_;
    std::vector<std::shared_ptr<VKTWebViewPlugin>> pluginInstances_;
    std::shared_ptr<WebViewPluginContext> context_;
    std::weak_ptr<VKTWebViewDelegate> delegate_;
    std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WKUIDelegate> uiDelegate_;
};

// Inspectable when VKTVeltra's debuggable is set, for any web view.
void configureInspectability(WKWebView& webView);
