/*
 * Connects the page with the application in both directions. Values for the page are gathered once
 * in the constructor and served through the export table, while a call to open a URL comes back
 * through a promise settled by the system's answer. In the other direction, an open request
 * reaches the page by two paths, a live notification and the last recorded request replayed when a
 * listener is added. Both paths end in the same function, which turns the request's loosely typed
 * options into one event.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/ApplicationWebViewPlugin.h"

#include <any>
#include <cstdint>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileSDK/Sources/Core/ApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTURLActionQueryItems.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"

namespace {

// A missing bundle, a missing key and a value that isn't text all give an empty string, so the
// page gets a string in each case. The pointer refers into the local value, which therefore has to
// stay alive until the text is copied.
VKTJSValue infoText(const char* key) {
    const auto bundle = Bundle::main();
    const auto value = bundle ? bundle->objectForInfoDictionaryKey(key) : std::nullopt;
    const std::string* text = value ? value->stringValue() : nullptr;
    return VKTJSValue(text ? *text : std::string());
}

// The annotation of an open request, as the page can hold it; nothing for other kinds.
VKTJSValue pageValue(const std::any& value) {
    // The pointer form of any_cast gives null on a mismatch instead of throwing, and it matches
    // the exact stored type without conversions. That is why int and std::int64_t each need their
    // own test; a float, for instance, would match none of these and fall through to the empty
    // value.
    if (const auto* page = std::any_cast<VKTJSValue>(&value))
        return *page;
    if (const auto* text = std::any_cast<std::string>(&value))
        return VKTJSValue(*text);
    if (const auto* url = std::any_cast<URL>(&value))
        return VKTJSValue(url->absoluteString());
    if (const auto* flag = std::any_cast<bool>(&value))
        return VKTJSValue(*flag);
    if (const auto* number = std::any_cast<std::int64_t>(&value))
        return VKTJSValue(*number);
    if (const auto* number = std::any_cast<int>(&value))
        return VKTJSValue(*number);
    if (const auto* number = std::any_cast<double>(&value))
        return VKTJSValue(*number);
    return {};
}

// The message doubles as the localization key, so callers pass the untranslated text.
void reject(const VKTJSPromise& promise, std::string_view message) {
    promise.reject(VKTJSError("Error", VKTLocalizedString(message)));
}

}  // namespace

ApplicationWebViewPlugin::ApplicationWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context)
    : VKTWebViewPlugin(std::move(context)),
      buildVersion_(infoText("CFBundleVersion")),
      version_(infoText("CFBundleShortVersionString")),
      logLevel_(static_cast<std::int64_t>(VKTDiagnostics::shared()->level())),
      appAlias_(VKTVeltra::shared()->applicationAlias().value_or("")) {
    // The token goes with the plug-in, so the block never outlives it.
    openURLObserver_ = NotificationCenter::defaultCenter()->addObserver(
        VeltraMobileSDK::ApplicationPlugin::didOpenURLNotification, nullptr,
        [this](const Notification& notification) {
            // On the main thread the event goes out before the notification call returns; from
            // other threads it is queued.
            if (Thread::isMainThread()) {
                dispatchOpenURLEvent(notification.userInfo);
                return;
            }
            // The queued block runs after this call has returned, so it takes its own copy of the
            // options. It holds the plug-in weakly: if the page's plug-in is gone by then, the
            // event is dropped.
            DispatchQueue::main()->async(
                [weak = weak_from_this(), options = notification.userInfo] {
                    if (auto self = weak.lock())
                        static_cast<ApplicationWebViewPlugin&>(*self).dispatchOpenURLEvent(options);
                });
        });
}

ApplicationWebViewPlugin::~ApplicationWebViewPlugin() = default;

const VKTJSExport& ApplicationWebViewPlugin::exportTable() {
    // Built on the first call and then shared by every instance. The properties are registered
    // with getters alone.
    static const VKTJSExport table =
        VKTJSExport::of<ApplicationWebViewPlugin>("__application")
            .protocol("ApplicationWebViewPluginExport")
            .property("buildVersion", "T@\"VKTJSValue\",R,N",
                      &ApplicationWebViewPlugin::buildVersion)
            .property("logLevel", "T@\"VKTJSValue\",R,N", &ApplicationWebViewPlugin::logLevel)
            .property("version", "T@\"VKTJSValue\",R,N", &ApplicationWebViewPlugin::version)
            .property("appAlias", "T@\"VKTJSValue\",R,N", &ApplicationWebViewPlugin::appAlias)
            .method<&ApplicationWebViewPlugin::openUrl>("openUrl:promise:");
    return table;
}

std::vector<VKTWebViewPluginScript> ApplicationWebViewPlugin::customScripts() const {
    // The alias copies a reference to the plug-in object, so the script has to run after
    // window.vkt.plugins.__application exists.
    return {VKTWebViewPluginScript::withSource(
        "window.vkt.application = window.vkt.plugins.__application;")};
}

void ApplicationWebViewPlugin::openUrl(const VKTJSValue& url,
                                       std::shared_ptr<VKTJSPromise> promise) {
    // Only an absolute URL names something the system can open ("null" parses as a path).
    const auto parsed = URL::make(url.stringValue());
    // A relative text such as "docs/page" may parse but has no scheme, so it is rejected here and
    // never reaches the system.
    if (!parsed || !parsed->scheme()) {
        reject(*promise, "Cannot parse URL.");
        return;
    }
    // The completion block takes over the promise and keeps it alive until the system answers; it
    // must not be used here after the move.
    UIApplication::shared()->open(removingActionQueryItems(*parsed), {},
                                  [promise = std::move(promise)](bool opened) {
                                      if (opened)
                                          promise->resolve();
                                      else
                                          reject(*promise, "Cannot open resource.");
                                  });
}

// The base class handles the listener first, so the replay comes after that. The type isn't
// examined: adding a listener for another event also replays the recorded request.
void ApplicationWebViewPlugin::didAddEventListener(const VKTJSValue& type) {
    VKTWebViewPlugin::didAddEventListener(type);
    const auto manager = VKTApplicationPluginManager::sharedIfCreated();
    const auto plugin = manager ? manager->plugin<VeltraMobileSDK::ApplicationPlugin>() : nullptr;
    if (!plugin)
        return;
    if (auto options = plugin->lastOpenURLOptions())
        dispatchOpenURLEvent(*options);
}

void ApplicationWebViewPlugin::dispatchOpenURLEvent(const UserInfo& options) {
    // The three keys are set up front, so the page finds each of them in the event's detail. An
    // option that is absent or, for the URL and the source, holds an unexpected type leaves its
    // key at the empty value.
    VKTJSValue::Dictionary detail{{"url", {}}, {"source", {}}, {"userInfo", {}}};
    if (auto found = options.find(UIApplicationOpenURLOptionsURLKey); found != options.end()) {
        if (const auto* url = std::any_cast<URL>(&found->second))
            detail["url"] = VKTJSValue(url->absoluteString());
    }
    if (auto found = options.find(UIApplicationOpenURLOptionsSourceApplicationKey);
        found != options.end()) {
        if (const auto* source = std::any_cast<std::string>(&found->second))
            detail["source"] = VKTJSValue(*source);
    }
    if (auto found = options.find(UIApplicationOpenURLOptionsAnnotationKey);
        found != options.end()) {
        detail["userInfo"] = pageValue(found->second);
    }
    dispatchEvent(VKTJSCustomEvent("openurl", VKTJSValue(std::move(detail))));
}
