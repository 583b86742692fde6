#include "VeltraMobileSDK/Sources/DevicePlugins/MotionWebViewPlugin.h"

#include <any>

#include "Platform/CoreMotion/CMMotionDevice.h"
#include "Platform/CoreMotion/CMMotionServices.h"
#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTPagePluginSupport.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/DeviceMotion.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"

namespace {

VKTJSValue::Dictionary pageRecord(const UserInfo& record) {
    VKTJSValue::Dictionary detail;
    for (const auto& [key, value] : record) {
        if (const auto* number = std::any_cast<double>(&value))
            detail[key] = VKTJSValue(*number);
        else if (const auto* count = std::any_cast<std::int64_t>(&value))
            detail[key] = VKTJSValue(*count);
    }
    return detail;
}

VKTJSValue::Dictionary activityRecord(const CMMotionActivity& activity) {
    const auto percentage =
        motionActivityConfidencePercentage(static_cast<std::int64_t>(activity.confidence));
    auto flag = [&](bool set) { return VKTJSValue(set ? percentage : 0); };
    return {{"timestamp", VKTJSValue(activity.timestamp * 1000)},
            {"stationary", flag(activity.stationary)},
            {"walking", flag(activity.walking)},
            {"running", flag(activity.running)},
            {"automotive", flag(activity.automotive)},
            {"cycling", flag(activity.cycling)}};
}

VKTJSValue vector(const CMVector& value) {
    return VKTJSValue(VKTJSValue::Dictionary{
        {"x", VKTJSValue(value.x)}, {"y", VKTJSValue(value.y)}, {"z", VKTJSValue(value.z)}});
}

const char* accuracyName(CMMagneticFieldCalibrationAccuracy accuracy) {
    switch (accuracy) {
        case CMMagneticFieldCalibrationAccuracy::low:
            return "low";
        case CMMagneticFieldCalibrationAccuracy::medium:
            return "medium";
        case CMMagneticFieldCalibrationAccuracy::high:
            return "high";
        case CMMagneticFieldCalibrationAccuracy::uncalibrated:
            break;
    }
    return "uncalibrated";
}

VKTJSValue::Dictionary motionRecord(const CMDeviceMotion& motion) {
    auto field = vector(motion.magneticField).dictionaryValue();
    field["accuracy"] = VKTJSValue(accuracyName(motion.magneticFieldAccuracy));
    return {{"timestamp", VKTJSValue(motion.timestamp * 1000)},
            {"attitude", VKTJSValue(VKTJSValue::Dictionary{{"yaw", VKTJSValue(motion.yaw)},
                                                           {"roll", VKTJSValue(motion.roll)},
                                                           {"pitch", VKTJSValue(motion.pitch)}})},
            {"rotationRate", vector(motion.rotationRate)},
            {"gravity", vector(motion.gravity)},
            {"magneticField", VKTJSValue(std::move(field))},
            {"userAcceleration", vector(motion.userAcceleration)}};
}

}  // namespace

MotionWebViewPlugin::MotionWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context)
    : VKTWebViewPlugin(std::move(context)) {}

MotionWebViewPlugin::~MotionWebViewPlugin() {
    // The platform's services keep no handler of a page that is gone.
    if (activityManager_)
        activityManager_->stopActivityUpdates();
    if (altimeter_)
        altimeter_->stopRelativeAltitudeUpdates();
    if (pedometer_)
        pedometer_->stopUpdates();
}

const VKTJSExport& MotionWebViewPlugin::exportTable() {
    static const VKTJSExport table =
        VKTJSExport::of<MotionWebViewPlugin>("motion")
            .protocol("MotionWebViewPluginExport")
            .method<&MotionWebViewPlugin::startActivityUpdates>("startActivityUpdates:")
            .method<&MotionWebViewPlugin::stopActivityUpdates>("stopActivityUpdates")
            .method<&MotionWebViewPlugin::startAltimeterUpdates>("startAltimeterUpdates")
            .method<&MotionWebViewPlugin::stopAltimeterUpdates>("stopAltimeterUpdates")
            .method<&MotionWebViewPlugin::startMotionUpdates>("startMotionUpdates:")
            .method<&MotionWebViewPlugin::stopMotionUpdates>("stopMotionUpdates")
            .method<&MotionWebViewPlugin::startPedometerUpdates>("startPedometerUpdates:")
            .method<&MotionWebViewPlugin::stopPedometerUpdates>("stopPedometerUpdates");
    return table;
}

void MotionWebViewPlugin::dispatch(const char* event, VKTJSValue::Dictionary detail) {
    DispatchQueue::main()->async(
        [self = shared_from_this(), event, detail = std::move(detail)]() mutable {
            self->dispatchEvent(VKTJSCustomEvent(event, VKTJSValue(std::move(detail))));
        });
}

void MotionWebViewPlugin::dispatchError(const char* sensor, const ErrorPtr& error) {
    dispatch("error",
             {{"sensor", VKTJSValue(sensor)},
              {"message", VKTJSValue(error ? error->localizedDescription()
                                           : VKTLocalizedString("Unknown error occurred."))}});
}

bool MotionWebViewPlugin::isAuthorized(const char* sensor) {
    const auto status = CMMotionDevice::authorizationStatus();
    if (status != CMAuthorizationStatus::restricted && status != CMAuthorizationStatus::denied)
        return true;
    dispatch("error", {{"sensor", VKTJSValue(sensor)},
                       {"message", VKTJSValue(VKTLocalizedString("Authorization failed."))}});
    return false;
}

void MotionWebViewPlugin::startActivityUpdates(const VKTJSValue& since) {
    if (!isAuthorized("activity"))
        return;
    activityManager_ = CMMotionActivityManager::make();
    const std::weak_ptr<VKTWebViewPlugin> weakSelf = weak_from_this();
    activityManager_->queryActivityStarting(
        since.dateValue(), Clock::current()->date(), operationQueue(),
        [weakSelf](std::optional<std::vector<CMMotionActivity>> activities, ErrorPtr error) {
            auto self = std::static_pointer_cast<MotionWebViewPlugin>(weakSelf.lock());
            if (!self)
                return;
            if (!activities) {
                self->dispatchError("activity", error);
                return;
            }
            for (const auto& activity : *activities)
                self->dispatch("activity", activityRecord(activity));
        });
    activityManager_->startActivityUpdates(
        operationQueue(), [weakSelf](std::optional<CMMotionActivity> activity) {
            auto self = std::static_pointer_cast<MotionWebViewPlugin>(weakSelf.lock());
            if (self && activity)
                self->dispatch("activity", activityRecord(*activity));
        });
}

void MotionWebViewPlugin::stopActivityUpdates() {
    if (activityManager_)
        activityManager_->stopActivityUpdates();
}

void MotionWebViewPlugin::startAltimeterUpdates() {
    if (!isAuthorized("altimeter"))
        return;
    altimeter_ = CMAltimeter::make();
    const std::weak_ptr<VKTWebViewPlugin> weakSelf = weak_from_this();
    altimeter_->startRelativeAltitudeUpdates(
        operationQueue(), [weakSelf](std::optional<CMAltitudeData> data, ErrorPtr error) {
            auto self = std::static_pointer_cast<MotionWebViewPlugin>(weakSelf.lock());
            if (!self)
                return;
            if (!data) {
                self->dispatchError("altimeter", error);
                return;
            }
            self->dispatch("altimeter",
                           pageRecord(altimeterRecord(data->timestamp, data->relativeAltitude,
                                                      data->pressure)));
        });
}

void MotionWebViewPlugin::stopAltimeterUpdates() {
    if (altimeter_)
        altimeter_->stopRelativeAltitudeUpdates();
}

void MotionWebViewPlugin::startMotionUpdates(const VKTJSValue& interval) {
    deviceMotion_ = std::make_unique<DeviceMotion>();
    const std::weak_ptr<VKTWebViewPlugin> weakSelf = weak_from_this();
    deviceMotion_->start(
        operationQueue(), interval.numberValue().doubleValue(),
        [weakSelf](const CMDeviceMotion& motion) {
            if (auto self = std::static_pointer_cast<MotionWebViewPlugin>(weakSelf.lock()))
                self->dispatch("motion", motionRecord(motion));
        });
}

void MotionWebViewPlugin::stopMotionUpdates() {
    if (deviceMotion_)
        deviceMotion_->stop();
}

void MotionWebViewPlugin::startPedometerUpdates(const VKTJSValue& since) {
    if (!isAuthorized("pedometer"))
        return;
    pedometer_ = CMPedometer::make();
    const std::weak_ptr<VKTWebViewPlugin> weakSelf = weak_from_this();
    pedometer_->startUpdates(
        since.dateValue(), [weakSelf](std::optional<CMPedometerData> data, ErrorPtr error) {
            auto self = std::static_pointer_cast<MotionWebViewPlugin>(weakSelf.lock());
            if (!self)
                return;
            if (!data) {
                self->dispatchError("pedometer", error);
                return;
            }
            self->dispatch("pedometer", pageRecord(pedometerRecord(data->startDate, data->endDate,
                                                                   data->numberOfSteps)));
        });
}

void MotionWebViewPlugin::stopPedometerUpdates() {
    if (pedometer_)
        pedometer_->stopUpdates();
}
