// The "motion" page plug-in of a real page over the simulated motion hardware and the virtual
// clock.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "Platform/CoreMotion/CMMotionDevice.h"
#include "Platform/CoreMotion/CMMotionServices.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/DeviceMotion.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/MotionCoordinator.h"
#include "VeltraMobileSDK/Tests/DevicePlugins/DevicePluginsTestSupport.h"

namespace {

using namespace std::chrono_literals;

class MotionBrowserTest : public PagePluginBrowserTest {
  protected:
    MotionBrowserTest() {
        PermissionCenter::shared().reset();
        CMMotionDevice::reset();
    }
    // The pages go first, so that no plug-in is still listening when the hardware and the
    // permissions are reset beneath it.
    ~MotionBrowserTest() override {
        views.clear();
        CMMotionDevice::reset();
        PermissionCenter::shared().reset();
    }

    // The page, recording every motion event as "<type>:<JSON detail>".
    VKTWebView& page() {
        auto& view = open();
        runInPage(view,
                  "window.heard = []; { const m = window.vkt.plugins.motion;"
                  "for (const type of ['activity', 'altimeter', 'motion', 'pedometer', 'error'])"
                  "  m.addEventListener(type, e =>"
                  "    window.heard.push(type + ':' + JSON.stringify(e.detail))); }");
        return view;
    }
    // The page's earlier calls have reached the plug-ins: calls arrive in order.
    static void barrier(VKTWebView& view) {
        // The call's answer is of no interest beyond being the expected one; its round trip is
        // what counts. Tests use it before they claim that nothing more has arrived.
        EXPECT_EQ(settle(view, "window.vkt.device.isLowPowerModeEnabled()"), "ok:false");
    }
    // Waits for at least this many events and returns the first ones. Surplus events go unnoticed
    // here, which is why tests also compare the length of the list.
    static std::vector<std::string> heard(VKTWebView& view, std::size_t count) {
        EXPECT_TRUE(waitForScript(view, "window.heard.length >= " + std::to_string(count)))
            << text(view, "window.heard.join('\\n')");
        std::vector<std::string> result;
        for (std::size_t i = 0; i < count; ++i)
            result.push_back(text(view, "window.heard[" + std::to_string(i) + "]"));
        return result;
    }
};

TEST_F(MotionBrowserTest, ARefusedDeviceAnswersEachSensorWithOneError) {
    PermissionCenter::shared().setStatus(Permission::motion, PermissionStatus::denied);
    auto& view = page();
    // The stops come before any start and must stay silent. Three starts then give three errors,
    // one for each sensor, in the order of the calls.
    runInPage(view,
              "const m = window.vkt.plugins.motion; m.stopActivityUpdates();"
              "m.stopAltimeterUpdates(); m.stopPedometerUpdates(); m.stopMotionUpdates();"
              "m.startActivityUpdates(0); m.startAltimeterUpdates();"
              "m.startPedometerUpdates(new Date());");
    barrier(view);
    EXPECT_EQ(heard(view, 3),
              (std::vector<std::string>{
                  R"(error:{"message":"Authorization failed.","sensor":"activity"})",
                  R"(error:{"message":"Authorization failed.","sensor":"altimeter"})",
                  R"(error:{"message":"Authorization failed.","sensor":"pedometer"})"}));
    // A refused start must not leave a listener behind. The drain handles the native side, the
    // barrier the way to the page, and the count stays at 3.
    CMMotionDevice::deliverActivity({});
    EXPECT_TRUE(drainMainQueue());
    barrier(view);
    EXPECT_EQ(text(view, "window.heard.length"), "3");
}

TEST_F(MotionBrowserTest, ActivityHistoryThenLiveChangesAltitudeAndSteps) {
    const auto date = clock().date();
    CMMotionActivity both;
    both.timestamp = 12.5;
    both.confidence = CMMotionActivityConfidence::medium;
    both.stationary = true;
    both.automotive = true;
    both.startDate = date - 1h;
    // Differs from the other record in its start date alone, and that date is not part of the
    // event.
    CMMotionActivity old = both;
    old.startDate = date - 48h;
    CMMotionDevice::setActivityHistory({old, both});
    auto& view = page();
    // The first start asks for history from the present moment on, where nothing is recorded. The
    // second passes a number, in seconds since the epoch, that reaches back two hours: the
    // activity of an hour ago qualifies, the one of 48 hours ago does not.
    runInPage(view, "window.vkt.plugins.motion.startActivityUpdates(new Date(Date.now() - 0));");
    runInPage(view, "window.vkt.plugins.motion.startActivityUpdates(" +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                           (date - 2h).time_since_epoch())
                                           .count()) +
                        ");");
    // The confidence becomes a percentage given to every kind that is set: medium is 50, for both
    // stationary and automotive. The timestamp turns from seconds to milliseconds, 12.5 to 12500.
    const std::string record =
        R"({"automotive":50,"cycling":0,"running":0,"stationary":50,"timestamp":12500,"walking":0})";
    EXPECT_EQ(heard(view, 1), std::vector<std::string>{"activity:" + record});
    barrier(view);

    CMMotionActivity walking;
    walking.timestamp = 20;
    walking.confidence = CMMotionActivityConfidence::high;
    walking.walking = true;
    CMMotionDevice::deliverActivity(walking);
    // High confidence becomes 75. Index 1 also guards the history: had the older activity been
    // sent as well, its record would stand here.
    EXPECT_EQ(heard(view, 2)[1], R"(activity:{"automotive":0,"cycling":0,"running":0,)"
                                 R"("stationary":0,"timestamp":20000,"walking":75})");

    runInPage(view,
              "window.vkt.plugins.motion.startAltimeterUpdates();"
              "window.vkt.plugins.motion.startPedometerUpdates(0);");
    barrier(view);
    CMMotionDevice::deliverAltitude(CMAltitudeData{30.25, -1.5, 101.3});
    // A delivery with neither data nor a reason becomes an error event with a general text, tagged
    // with its sensor.
    CMMotionDevice::deliverAltitude(std::nullopt);
    const auto all = heard(view, 4);
    EXPECT_EQ(all[2], R"(altimeter:{"pressure":101.3,"relativeAltitude":-1.5,"timestamp":30250})");
    EXPECT_EQ(all[3], R"(error:{"message":"Unknown error occurred.","sensor":"altimeter"})");

    // Start and end reach the page as milliseconds since the epoch, here 60.5 seconds apart, with
    // no rounding to whole seconds.
    CMMotionDevice::deliverPedometerData(
        CMPedometerData{std::chrono::system_clock::time_point(1'767'225'600'000ms),
                        std::chrono::system_clock::time_point(1'767'225'660'500ms), 42});
    EXPECT_EQ(heard(view, 5)[4],
              R"(pedometer:{"end":1767225660500,"start":1767225600000,"steps":42})");

    runInPage(view,
              "window.vkt.plugins.motion.stopActivityUpdates();"
              "window.vkt.plugins.motion.stopAltimeterUpdates();"
              "window.vkt.plugins.motion.stopPedometerUpdates();");
    // The stops must have reached the plug-ins before the device delivers again, otherwise a late
    // event would be legitimate. The count stays at the five events seen so far.
    barrier(view);
    CMMotionDevice::deliverActivity(walking);
    CMMotionDevice::deliverAltitude(CMAltitudeData{});
    CMMotionDevice::deliverPedometerData(CMPedometerData{});
    EXPECT_TRUE(drainMainQueue());
    barrier(view);
    EXPECT_EQ(text(view, "window.heard.length"), "5");
}

TEST_F(MotionBrowserTest, DeviceMotionIsSampledAtTheClampedIntervalUntilStopped) {
    // The interval is in seconds and held between 0.01 and 60. NaN compares false with both
    // bounds, so it needs a case of its own and becomes 1.
    EXPECT_EQ(DeviceMotion::clampedInterval(0), 0.01);
    EXPECT_EQ(DeviceMotion::clampedInterval(-3), 0.01);
    EXPECT_EQ(DeviceMotion::clampedInterval(1e300), 60);
    EXPECT_EQ(DeviceMotion::clampedInterval(std::nan("")), 1);
    EXPECT_EQ(DeviceMotion::clampedInterval(0.5), 0.5);

    CMDeviceMotion sample;
    sample.timestamp = 3.5;
    sample.yaw = 0.25;
    sample.gravity = {0, 0, -1};
    sample.magneticFieldAccuracy = CMMagneticFieldCalibrationAccuracy::medium;
    CMMotionDevice::setDeviceMotion(sample);
    auto& view = page();
    // A text is no interval; it acts like 0 and gives the shortest one, 10 ms, as the clock steps
    // below show.
    runInPage(view, "window.vkt.plugins.motion.startMotionUpdates('a text');");
    // The clock may move only once the start is registered, or the 9 ms below would not be
    // measured from it.
    ASSERT_TRUE(pumpMainQueueUntil([] { return MotionCoordinator::shared().counter() == 1; }));
    EXPECT_TRUE(MotionCoordinator::shared().motionManager()->isDeviceMotionActive());
    clock().advance(9ms);
    barrier(view);
    EXPECT_EQ(text(view, "window.heard.length"), "0");
    // After 9 ms there was no sample; this step completes the 10 ms and brings the first.
    clock().advance(1ms);
    // The timestamp is in milliseconds, 3.5 to 3500, and the accuracy is spelled out as a word;
    // the remaining values pass unchanged.
    EXPECT_EQ(
        heard(view, 1)[0],
        R"(motion:{"attitude":{"pitch":0,"roll":0,"yaw":0.25},"gravity":{"x":0,"y":0,"z":-1},)"
        R"("magneticField":{"accuracy":"medium","x":0,"y":0,"z":0},)"
        R"("rotationRate":{"x":0,"y":0,"z":0},"timestamp":3500,)"
        R"("userAcceleration":{"x":0,"y":0,"z":0}})");
    clock().advance(10ms);
    // The wait itself is the check here: a second interval must bring a second event.
    heard(view, 2);

    runInPage(view, "window.vkt.plugins.motion.stopMotionUpdates();");
    // With its last user gone the coordinator also stops the shared manager, not just the events
    // to this page.
    ASSERT_TRUE(pumpMainQueueUntil([] { return MotionCoordinator::shared().counter() == 0; }));
    EXPECT_FALSE(MotionCoordinator::shared().motionManager()->isDeviceMotionActive());
    // A second would hold 100 intervals of 10 ms, so a sampler still running could not go
    // unnoticed.
    clock().advance(1s);
    barrier(view);
    EXPECT_EQ(text(view, "window.heard.length"), "2");
}

}  // namespace
