#pragma once
// The page plug-in "__device" (also window.vkt.device): the system's name and version, the model
// and the identifier for the vendor, fixed when the page's web view made the plug-in; the battery
// level and state and low-power mode on request; and "batterylevelchange",
// "batterystatechange" and "lowpower" events while the page wants battery monitoring. A page
// gives up its wish when it navigates. Main thread, apart from the device's notifications.

#include <memory>

#include "Platform/Foundation/Observation.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class DeviceWebViewPlugin : public VKTWebViewPlugin {
  public:
    explicit DeviceWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context);
    ~DeviceWebViewPlugin() override;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }
    std::vector<VKTWebViewPluginScript> customScripts() const override;

    VKTJSValue systemName() const { return systemName_; }
    VKTJSValue systemVersion() const { return systemVersion_; }
    VKTJSValue model() const { return model_; }
    VKTJSValue identifier() const { return identifier_; }
    VKTJSValue batteryMonitoringEnabled() const { return batteryMonitoringEnabled_; }
    // A value unlike the last counts this plug-in in or out of the battery monitoring.
    void setBatteryMonitoringEnabled(const VKTJSValue& enabled);

    void getBatteryLevel(std::shared_ptr<VKTJSPromise> promise);
    void getBatteryState(std::shared_ptr<VKTJSPromise> promise);
    void isLowPowerModeEnabled(std::shared_ptr<VKTJSPromise> promise);

    void didStartNavigation() override;

  private:
    // Reads on the posting thread, dispatches on the main queue.
    void observe(const char* notification, const char* event, VKTJSValue (*read)());

    VKTJSValue systemName_;
    VKTJSValue systemVersion_;
    VKTJSValue model_;
    VKTJSValue identifier_;
    VKTJSValue batteryMonitoringEnabled_{false};
    std::vector<ObservationToken> observers_;
};
