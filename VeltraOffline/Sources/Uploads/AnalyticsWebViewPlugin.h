#pragma once
// The page's analytics, `window.vkt.plugins.analytics`: it makes the analytics service known to
// the page and offers it no method or property, so the page sees an object without members.

#include <memory>

#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalytics.h"

class AnalyticsWebViewPlugin : public VKTWebViewPlugin {
  public:
    explicit AnalyticsWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context)
        : VKTWebViewPlugin(std::move(context)), analytics_(VKDAnalytics::shared()) {}

    static const VKTJSExport& exportTable() {
        static const VKTJSExport table = VKTJSExport::of<AnalyticsWebViewPlugin>("analytics")
                                             .protocol("AnalyticsWebViewPluginExport");
        return table;
    }
    const VKTJSExport* jsExport() const override { return &exportTable(); }

    const std::shared_ptr<VKDAnalytics>& analytics() const { return analytics_; }

  private:
    std::shared_ptr<VKDAnalytics> analytics_;
};
