#pragma once
// The page's analytics, `window.vkt.plugins.analytics`. Its methods come with the analytics
// logbooks; until then the page finds the object without members.

#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class AnalyticsWebViewPlugin : public VKTWebViewPlugin {
  public:
    using VKTWebViewPlugin::VKTWebViewPlugin;

    static const VKTJSExport& exportTable() {
        static const VKTJSExport table = VKTJSExport::of<AnalyticsWebViewPlugin>("analytics")
                                             .protocol("AnalyticsWebViewPluginExport");
        return table;
    }
    const VKTJSExport* jsExport() const override { return &exportTable(); }
};
