#pragma once
// The page plug-in "motion": the page starts and stops four streams of the motion services —
// activity (with its history), relative altitude, device motion sampled at an interval, and
// pedometer counts — and hears every sample and failure as an "activity", "altimeter",
// "motion", "pedometer" or "error" event. Main thread; samples arrive on any thread.

#include <memory>

#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class CMAltimeter;
class CMMotionActivityManager;
class CMPedometer;
class DeviceMotion;

class MotionWebViewPlugin : public VKTWebViewPlugin {
  public:
    explicit MotionWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context);
    ~MotionWebViewPlugin() override;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }

    void startActivityUpdates(const VKTJSValue& since);
    void stopActivityUpdates();
    void startAltimeterUpdates();
    void stopAltimeterUpdates();
    // Seconds, held to [0.01, 60]; not a number samples every second.
    void startMotionUpdates(const VKTJSValue& interval);
    void stopMotionUpdates();
    void startPedometerUpdates(const VKTJSValue& since);
    void stopPedometerUpdates();

  private:
    // Any thread: the event goes to the page from the main queue.
    void dispatch(const char* event, VKTJSValue::Dictionary detail);
    void dispatchError(const char* sensor, const ErrorPtr& error);
    // False, with an "error" event, when the user refused the motion services.
    bool isAuthorized(const char* sensor);

    std::shared_ptr<CMMotionActivityManager> activityManager_;
    std::shared_ptr<CMAltimeter> altimeter_;
    std::unique_ptr<DeviceMotion> deviceMotion_;
    std::shared_ptr<CMPedometer> pedometer_;
};
