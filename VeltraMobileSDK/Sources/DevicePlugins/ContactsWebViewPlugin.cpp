#include "VeltraMobileSDK/Sources/DevicePlugins/ContactsWebViewPlugin.h"

#include "VeltraMobileSDK/Sources/Core/VKTPagePluginSupport.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/NotImplementedPageMethod.h"

const VKTJSExport& ContactsWebViewPlugin::exportTable() {
    static const VKTJSExport table =
        VKTJSExport::of<ContactsWebViewPlugin>(VKTContactsPagePluginName)
            .protocol("ContactsWebViewPluginExport")
            .method(notImplementedPageMethod("fetch::promise:"))
            .method(notImplementedPageMethod("add:promise:"))
            .method(notImplementedPageMethod("update:promise:"))
            .method(notImplementedPageMethod("delete:promise:"));
    return table;
}
