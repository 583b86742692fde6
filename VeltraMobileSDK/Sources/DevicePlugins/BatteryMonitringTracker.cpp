/*
 * Keeps one count of monitoring wishes for the process and sets the device's switch from it on
 * each change.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/BatteryMonitringTracker.h"

#include "Platform/UIKit/UIDevice.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

BatteryMonitringTracker& BatteryMonitringTracker::shared() {
    // Never destroyed: plug-ins may give up their share while the process exits.
    static auto* tracker = new BatteryMonitringTracker();
    return *tracker;
}

void BatteryMonitringTracker::wantsMonitoring(bool wants) {
    VKTPreconditionIsMainThread();
    // Calls must balance: two wishes and one withdrawal leave 1, so monitoring stays on until the
    // count is 0.
    counter_ += wants ? 1 : -1;
    UIDevice::current().setBatteryMonitoringEnabled(counter_ > 0);
}

std::int64_t BatteryMonitringTracker::counter() const {
    VKTPreconditionIsMainThread();
    return counter_;
}
