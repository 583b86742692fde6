/*
 * Sets up what web views offer to pages: a factory for the geolocation script and the SDK's list
 * of plug-in classes. The factory is only stored here and does its resource check when it is
 * called for a web view. The classes are compared with those already registered, and the new ones
 * are added in list order.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/BuiltInPagePlugins.h"

#include <algorithm>

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/ApplicationWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/AuthenticationWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/BarcodeScannerWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/BrowserWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/CalendarWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/ContactsWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/DeviceWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/DocumentsWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/GeolocationScript.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/MotionWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/NetworkStatusWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/UIWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

void registerBuiltInPagePlugins() {
    // Set on each call, unlike the classes, which are registered only when they are new.
    VKTWebView::setGeolocationScriptFactory(
        [](const std::shared_ptr<VKTWebView>& webView) -> std::shared_ptr<WebViewScript> {
            // Its page script ships in the SDK's resources: without them pages keep the
            // browser's own navigator.geolocation.
            if (!VKTVeltra::sdkBundle()) {
                // The missing bundle is logged because the script is otherwise left out without
                // any sign to the page.
                VKTLogError("GeolocationScript", "The SDK's resource bundle is missing.");
                return nullptr;
            }
            return std::make_shared<GeolocationScript>(webView);
        });
    // The order of this list is the order of registration, so a new plug-in's place in it matters.
    const VKTWebView::PluginClasses builtIn{
        VKTWebViewPluginClass::of<ApplicationWebViewPlugin>(),
        VKTWebViewPluginClass::of<AuthenticationWebViewPlugin>(),
        VKTWebViewPluginClass::of<DeviceWebViewPlugin>(),
        VKTWebViewPluginClass::of<UIWebViewPlugin>(),
        VKTWebViewPluginClass::of<BarcodeScannerWebViewPlugin>(),
        VKTWebViewPluginClass::of<BrowserWebViewPlugin>(),
        VKTWebViewPluginClass::of<CalendarWebViewPlugin>(),
        VKTWebViewPluginClass::of<ContactsWebViewPlugin>(),
        VKTWebViewPluginClass::of<DocumentsWebViewPlugin>(),
        VKTWebViewPluginClass::of<MotionWebViewPlugin>(),
        VKTWebViewPluginClass::of<NetworkStatusWebViewPlugin>(),
    };
    // Barcodes join after UI, documents before motion. A second launch in one process (tests launch
    // the plug-in more than once) keeps the first registrations, since registering a class twice
    // stops the process.
    const auto registered = VKTWebView::pluginClasses();
    // The check uses a copy taken before the loop, so it does not see classes added by the loop
    // itself: a class listed twice above would be registered twice. If the app has already
    // registered two of the eleven, the loop adds the other nine behind them.
    for (const auto& pluginClass : builtIn) {
        if (std::find(registered.begin(), registered.end(), pluginClass) == registered.end())
            VKTWebView::registerPluginClass(pluginClass);
    }
}
