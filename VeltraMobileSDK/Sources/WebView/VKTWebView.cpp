/*
 * Builds web views in two steps and, in one mode, queues their page loads. The constructor
 * prepares the configuration, and setUp() then adds what needs a shared pointer to the web view:
 * delegate proxies, scripts, plug-ins and the bridge between them. Plug-in classes, the
 * geolocation factory and the load in flight live in one process-wide registry without a lock, so
 * they belong to the main thread. A queued load stores its continuation there, and
 * finishWaitingLoad() calls it to let the next load run.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTBlockOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/ConsoleScript.h"
#include "VeltraMobileSDK/Sources/WebView/PluginsScript.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewDelegateProxies.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Sources/WebView/VeltraScript.h"
#include "VeltraMobileSDK/Sources/WebView/WebViewScript.h"
#include "VeltraMobileSDK/Sources/WebView/WindowScript.h"

namespace {

// Process-wide state of the main thread.
struct Registry {
    VKTWebView::PluginClasses classes;
    VKTWebView::ScriptFactory geolocationScriptFactory;
    // Continuation of the queued load in flight; empty when none is running. Until it is called,
    // the queue does not start the next load.
    std::function<void()> waitingLoad;
    // Held weakly, so it expires by itself once nobody else keeps the navigation;
    // finishWaitingLoad() then treats the load as over.
    std::weak_ptr<WKNavigation> waitingNavigation;
};

Registry& registry() {
    static NoDestructor<Registry> state;
    return *state;
}

// Kept out of Registry and atomic, so isRegisteringURLSchemeHandler() can be read without being on
// the main thread.
std::atomic<bool>& registeringURLSchemeHandler() {
    static std::atomic<bool> flag{false};
    return flag;
}

// One queue for the whole process, which is what makes loads of different web views wait for each
// other.
const std::shared_ptr<VKTOperationQueue>& loadQueue() {
    static const NoDestructor<std::shared_ptr<VKTOperationQueue>> queue(VKTOperationQueue::make());
    return *queue;
}

}  // namespace

void resetWebViewPluginClassesForTesting() {
    // Clears everything, so the geolocation factory and any waiting load go along with the plug-in
    // classes.
    registry() = Registry{};
}

void VKTWebView::registerPluginClass(const VKTWebViewPluginClass& pluginClass) {
    VKTPreconditionIsMainThread();
    auto& classes = registry().classes;
    if (std::find(classes.begin(), classes.end(), pluginClass) != classes.end())
        VKTPreconditionFailure("Web view plugin already registered.");
    // The newcomer goes to the end and does not take the old place: with A named "x" and B named
    // "y", registering C named "x" leaves B, C. Classes without a JavaScript export replace
    // nothing.
    if (const VKTJSExport* exports = pluginClass.jsExport()) {
        std::erase_if(classes, [&](const VKTWebViewPluginClass& registered) {
            return registered.jsExport() && registered.jsExport()->name() == exports->name();
        });
    }
    classes.push_back(pluginClass);
}

// An unknown class is ignored. Web views already made keep their instances, since the registry is
// read only while one is being made.
void VKTWebView::unregisterPluginClass(const VKTWebViewPluginClass& pluginClass) {
    VKTPreconditionIsMainThread();
    auto& classes = registry().classes;
    auto found = std::find(classes.begin(), classes.end(), pluginClass);
    if (found != classes.end())
        classes.erase(found);
}

VKTWebView::PluginClasses VKTWebView::pluginClasses() {
    VKTPreconditionIsMainThread();
    return registry().classes;
}

bool VKTWebView::isRegisteringURLSchemeHandler() {
    return registeringURLSchemeHandler().load();
}

void VKTWebView::setGeolocationScriptFactory(ScriptFactory factory) {
    VKTPreconditionIsMainThread();
    registry().geolocationScriptFactory = std::move(factory);
}

std::shared_ptr<VKTWebView> VKTWebView::make(
    CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration) {
    return makeAs<VKTWebView>(frame, std::move(configuration));
}

std::shared_ptr<VKTWebView> VKTWebView::make(CGRect frame,
                                             std::shared_ptr<WKWebViewConfiguration> configuration,
                                             PluginClasses pluginClasses) {
    return makeAs<VKTWebView>(frame, std::move(configuration), std::move(pluginClasses));
}

VKTWebView::VKTWebView(ConstructionKey, CGRect frame,
                       std::shared_ptr<WKWebViewConfiguration> configuration)
    : WKWebView(frame, configuration ? std::move(configuration) : WKWebViewConfiguration::make()),
      navigationDelegateProxy_(std::make_shared<NavigationDelegateProxy>()),
      uiDelegateProxy_(std::make_shared<UIDelegateProxy>()) {
    VKTPreconditionIsMainThread();
    // Whatever controller the caller set is replaced: the web view's scripts are its own.
    const auto& settings = this->configuration();
    settings->preferences()->setJavaScriptCanOpenWindowsAutomatically(true);
    settings->setUserContentController(WKUserContentController::make());
    // A caller's configuration may already have a handler for https, for example when it served an
    // earlier web view. WebKit refuses a second handler for the same scheme, so both registrations
    // are then skipped.
    if (!settings->urlSchemeHandler("https")) {
        VKTWebViewProxy::installSchemeCheck();
        registeringURLSchemeHandler() = true;
        settings->setURLSchemeHandler(VKTWebViewProxy::shared(), "http");
        settings->setURLSchemeHandler(VKTWebViewProxy::shared(), "https");
        registeringURLSchemeHandler() = false;
    }
}

VKTWebView::~VKTWebView() {
    VKTLogVerbose(*this, "Deinitializing");
    // The controller is reached through the shared configuration and may be held elsewhere, so the
    // scripts are taken out before this web view is gone.
    removeAllScripts(*configuration()->userContentController());
}

// Runs from makeAs() after make_shared, because shared_from_this() does not work inside a
// constructor.
void VKTWebView::setUp(PluginClasses pluginClasses) {
    auto self = std::static_pointer_cast<VKTWebView>(shared_from_this());
    configureInspectability(*this);
    // The qualified calls reach the base class. The overrides in this class would only store the
    // proxies as the outside delegates, and WebKit would never see them.
    WKWebView::setNavigationDelegate(navigationDelegateProxy_);
    WKWebView::setUIDelegate(uiDelegateProxy_);
    setAllowsLinkPreview(false);
    setCustomUserAgent(VKTVeltra::shared()->userAgent() + " WKWebView/42");

    installScript(std::make_shared<ConsoleScript>());
    if (const auto& factory = registry().geolocationScriptFactory) {
        if (auto geolocation = factory(self))
            installScript(geolocation);
    }
    installScript(std::make_shared<VeltraScript>(self));
    installScript(
        std::make_shared<WindowScript>(self, std::make_unique<WindowScriptListenerRegistry>()));

    // The context must exist first, as each plug-in receives it when made. The bridge comes last,
    // when plugins() is already complete; until then this method has given the context no event
    // handler.
    context_ = std::make_shared<WebViewPluginContext>(self);
    for (const auto& pluginClass : pluginClasses) {
        VKTLogDebug(*this, [&] { return "Loading " + pluginClass.name(); });
        pluginInstances_.push_back(pluginClass.make(context_));
    }
    auto bridge = PluginsScript::make(self);
    context_->setEventHandler(bridge);
    installScript(bridge);
}

// The leading :: selects the free function; without it the name would resolve to this member.
void VKTWebView::installScript(const std::shared_ptr<WebViewScript>& script) {
    ::installScript(*configuration()->userContentController(), script);
}

const std::vector<std::shared_ptr<VKTWebViewPlugin>>& VKTWebView::plugins() const {
    VKTPreconditionIsMainThread();
    return pluginInstances_;
}

std::shared_ptr<WKNavigation> VKTWebView::load(const URLRequest& request) {
    VKTPreconditionIsMainThread();
    if (!VKTVeltra::shared()->orvaneUIMode())
        return WKWebView::load(request);
    // A load whose navigation vanished without any callback would hold the queue for ever.
    if (registry().waitingNavigation.expired())
        DispatchQueue::main()->async([] { finishWaitingLoad(nullptr); });
    // The web view is captured weakly, so a load waiting its turn does not keep a closed one
    // alive. The operation ends only when finish is called, not when this block returns.
    auto operation = std::make_shared<VKTBlockOperation>(
        [weakSelf =
             std::weak_ptr<VKTWebView>(std::static_pointer_cast<VKTWebView>(shared_from_this())),
         request](VKTBlockOperation::Continuation finish) {
            DispatchQueue::main()->async([weakSelf, request, finish] {
                auto self = weakSelf.lock();
                // Finishing is needed here too: without it the loads queued behind a destroyed web
                // view would never start.
                if (!self) {
                    finish();
                    return;
                }
                // Stored before the load starts, so a callback arriving during that call already
                // finds the continuation.
                registry().waitingLoad = finish;
                // The base class is named because a plain load() would come back to this override
                // and queue again. If it returns null, nothing is waited for by name, and the next
                // load() releases this one.
                registry().waitingNavigation = self->WKWebView::load(request);
            });
        });
    operation->setName("Block");
    // The condition is keyed on the VKTWebView type, not on an instance, so one such operation
    // runs at a time.
    operation->addCondition(std::make_shared<VKTMutuallyExclusive<VKTWebView>>());
    loadQueue()->addOperation(operation);
    // The navigation does not exist yet, as the load starts later on the main queue.
    return nullptr;
}

void VKTWebView::finishWaitingLoad(const std::shared_ptr<WKNavigation>& navigation) {
    VKTPreconditionIsMainThread();
    auto& state = registry();
    auto waiting = state.waitingNavigation.lock();
    // While navigation A is alive, a call for B or with null returns here and only a call for A
    // goes on. Once A has expired, any call releases the load.
    if (waiting && waiting != navigation)
        return;
    state.waitingNavigation.reset();
    // The slot is emptied before the call, so a second call finds nothing and a load stored during
    // finish() is not wiped.
    if (auto finish = std::exchange(state.waitingLoad, nullptr))
        finish();
}

// The continuation stays in place, so the load still counts as running. The next
// finishWaitingLoad() releases it, whichever navigation it names.
void VKTWebView::forgetWaitingNavigation() {
    registry().waitingNavigation.reset();
}

void VKTWebView::evaluateJavaScript(const std::string& script, EvaluationHandler handler) {
    WKWebView::evaluateJavaScript(script, std::move(handler));
}

void VKTWebView::evaluateJavaScript(const std::string& script, const WKFrameInfo& frame,
                                    EvaluationHandler handler) {
    WKWebView::evaluateJavaScript(script, frame, std::move(handler));
}

std::string VKTWebView::description() const {
    VKTPreconditionIsMainThread();
    return fmt::format("<VKTWebView: {}>", static_cast<const void*>(this));
}

// The setting is read once, so a later change of debuggable does not reach web views already
// configured.
void configureInspectability(WKWebView& webView) {
    webView.setInspectable(VKTVeltra::shared()->debuggable());
}
