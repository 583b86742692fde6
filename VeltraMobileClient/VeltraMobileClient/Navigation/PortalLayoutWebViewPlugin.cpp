/*
 * Exports the "layout" plug-in's methods to the portal page and hands each call to a weakly held
 * delegate. The export table binds selector names to the member functions. The two selection calls
 * do nothing once the delegate is gone, while the stack size query settles its promise either way.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayoutWebViewPlugin.h"

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSPromise.h"

const VKTJSExport& PortalLayoutWebViewPlugin::exportTable() {
    // Built on the first call and shared by all instances, so it holds nothing that belongs to one
    // plug-in.
    static const VKTJSExport table =
        VKTJSExport::of<PortalLayoutWebViewPlugin>("layout")
            .protocol("PortalLayoutWebViewPluginExport")
            .method<&PortalLayoutWebViewPlugin::selectNavigationItem>("selectNavigationItem:")
            .method<&PortalLayoutWebViewPlugin::selectLastVisitedNavigationItem>(
                "selectLastVisitedNavigationItem")
            .method<&PortalLayoutWebViewPlugin::getCurrentNavigationItemStackSize>(
                "getCurrentNavigationItemStackSizeWithPromise:");
    return table;
}

void PortalLayoutWebViewPlugin::selectNavigationItem(const VKTJSValue& item) {
    auto delegate = delegate_.lock();
    if (!delegate || !item.isDictionary())
        return;
    try {
        // fromDictionary() throws when "id" is missing or not text. The error is caught here, so a
        // bad item from the page costs a log line and the delegate is not called.
        delegate->pluginDidSelectNavigationItem(
            *this, PortalNavigationItem::fromDictionary(item.dictionaryValue()));
    } catch (const Error& error) {
        VKTLogWarning(
            [&] { return "Ignoring a navigation item: " + error.localizedDescription(); });
    }
}

void PortalLayoutWebViewPlugin::selectLastVisitedNavigationItem() {
    if (auto delegate = delegate_.lock())
        delegate->pluginDidSelectLastVisitedNavigationItem(*this);
}

void PortalLayoutWebViewPlugin::getCurrentNavigationItemStackSize(
    std::shared_ptr<VKTJSPromise> promise) {
    auto delegate = delegate_.lock();
    if (!delegate) {
        // An unsettled promise would leave the page waiting for ever.
        promise->reject(VKTJSError("Error", "No layout answers the navigation stack size."));
        return;
    }
    promise->resolve(VKTJSValue(delegate->pluginCurrentNavigationItemStackSize(*this)));
}
