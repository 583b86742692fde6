#include "VeltraMobileSDK/Sources/DevicePlugins/DeviceWebViewPlugin.h"

#include <cstdint>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/UIKit/UIDevice.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/BatteryMonitringTracker.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"

namespace {

VKTJSValue batteryLevel() {
    return VKTJSValue(static_cast<double>(UIDevice::current().batteryLevel()));
}

VKTJSValue batteryState() {
    return VKTJSValue(static_cast<std::int64_t>(UIDevice::current().batteryState()));
}

VKTJSValue lowPowerMode() {
    return VKTJSValue(ProcessInfo::isLowPowerModeEnabled());
}

}  // namespace

DeviceWebViewPlugin::DeviceWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context)
    : VKTWebViewPlugin(std::move(context)),
      systemName_(UIDevice::current().systemName()),
      systemVersion_(UIDevice::current().systemVersion()),
      model_(UIDevice::current().model()),
      identifier_(UIDevice::current().identifierForVendor().value_or("")) {
    observe(UIDevice::batteryLevelDidChangeNotification, "batterylevelchange", batteryLevel);
    observe(UIDevice::batteryStateDidChangeNotification, "batterystatechange", batteryState);
    observe(ProcessInfo::powerStateDidChangeNotification, "lowpower", lowPowerMode);
}

DeviceWebViewPlugin::~DeviceWebViewPlugin() {
    // A notification in progress on a device thread ends before the plug-in does.
    observers_.clear();
    setBatteryMonitoringEnabled(VKTJSValue(false));
}

const VKTJSExport& DeviceWebViewPlugin::exportTable() {
    static const VKTJSExport table =
        VKTJSExport::of<DeviceWebViewPlugin>("__device")
            .protocol("DeviceWebViewPluginExport")
            .property("systemName", "T@\"VKTJSValue\",R,N", &DeviceWebViewPlugin::systemName)
            .property("systemVersion", "T@\"VKTJSValue\",R,N", &DeviceWebViewPlugin::systemVersion)
            .property("model", "T@\"VKTJSValue\",R,N", &DeviceWebViewPlugin::model)
            .property("identifier", "T@\"VKTJSValue\",R,N", &DeviceWebViewPlugin::identifier)
            .property("batteryMonitoringEnabled", "T@\"VKTJSValue\",&,N",
                      &DeviceWebViewPlugin::batteryMonitoringEnabled,
                      &DeviceWebViewPlugin::setBatteryMonitoringEnabled)
            .method<&DeviceWebViewPlugin::getBatteryLevel>("getBatteryLevelWithPromise:")
            .method<&DeviceWebViewPlugin::getBatteryState>("getBatteryStateWithPromise:")
            .method<&DeviceWebViewPlugin::isLowPowerModeEnabled>(
                "isLowPowerModeEnabledWithPromise:");
    return table;
}

std::vector<VKTWebViewPluginScript> DeviceWebViewPlugin::customScripts() const {
    return {VKTWebViewPluginScript::withSource("window.vkt.device = window.vkt.plugins.__device;")};
}

void DeviceWebViewPlugin::setBatteryMonitoringEnabled(const VKTJSValue& enabled) {
    if (enabled == batteryMonitoringEnabled_)
        return;
    const bool wasWanted = batteryMonitoringEnabled_.boolValue();
    batteryMonitoringEnabled_ = enabled;
    // Only a change of the wish counts: "yes" after true is still one share.
    if (enabled.boolValue() != wasWanted)
        BatteryMonitringTracker::shared().wantsMonitoring(enabled.boolValue());
    didChangeValue("batteryMonitoringEnabled", batteryMonitoringEnabled_);
}

void DeviceWebViewPlugin::getBatteryLevel(std::shared_ptr<VKTJSPromise> promise) {
    promise->resolve(batteryLevel());
}

void DeviceWebViewPlugin::getBatteryState(std::shared_ptr<VKTJSPromise> promise) {
    promise->resolve(batteryState());
}

void DeviceWebViewPlugin::isLowPowerModeEnabled(std::shared_ptr<VKTJSPromise> promise) {
    promise->resolve(lowPowerMode());
}

void DeviceWebViewPlugin::didStartNavigation() {
    VKTWebViewPlugin::didStartNavigation();
    setBatteryMonitoringEnabled(VKTJSValue(false));
}

void DeviceWebViewPlugin::observe(const char* notification, const char* event,
                                  VKTJSValue (*read)()) {
    observers_.push_back(NotificationCenter::defaultCenter()->addObserver(
        notification, nullptr, [this, event, read](const Notification&) {
            DispatchQueue::main()->async([weak = weak_from_this(), event, value = read()] {
                if (auto self = weak.lock())
                    self->dispatchEvent(VKTJSCustomEvent(event, value));
            });
        }));
}
