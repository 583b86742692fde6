/*
 * Runs the plug-in that announces inactivity and login time-outs entirely on the test clock, so an
 * hour passes at once. The fixture joins the plug-in, a configuration manager and a counting
 * observer through a notification center of its own. Tests set the time-outs directly or through a
 * configuration, start them, move the app to the background and back, and compare how often the
 * announcement was posted.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINTimeoutsApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

using namespace std::chrono_literals;

class PINTimeoutsTest : public VeltraTest {
  protected:
    PINTimeoutsTest() {
        fired = center->addObserver(
            std::string(PINTimeoutsApplicationPlugin::didFireTimeoutNotification), nullptr,
            [this](const Notification&) { ++fireCount; });
    }

    // A timer that falls due does its work on the main queue, so the clock alone would not bring
    // the announcement about.
    void advance(Clock::Duration delta) {
        clock().advance(delta);
        drainMainQueue();
    }
    void background() { plugin->applicationDidEnterBackground(*application); }
    // Drains the queue because a time-out that passed while the app was away is announced on
    // return.
    void foreground() {
        plugin->applicationWillEnterForeground(*application);
        drainMainQueue();
    }

    // Declared ahead of the manager and the plug-in because members are initialised in declaration
    // order and both take it. Being separate from the default center, it carries just what this
    // test posts.
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<VKAConfigurationManager> manager = VKAConfigurationManager::make(
        std::make_shared<VKTVeltra>(), VKTDiagnostics::make(home().root() / "diagnostics.db"),
        center);
    std::shared_ptr<PINTimeoutsApplicationPlugin> plugin =
        std::make_shared<PINTimeoutsApplicationPlugin>(std::make_shared<MonotonicSystemClock>(),
                                                       center, manager);
    std::shared_ptr<UIApplication> application = UIApplication::shared();
    ObservationToken fired;
    int fireCount = 0;
};

}  // namespace

TEST_F(PINTimeoutsTest, BothOffNeverEnables) {
    // No time-outs have been set, so both are zero, which means off: starting them leaves the
    // plug-in disabled.
    plugin->startTimeouts();
    EXPECT_FALSE(plugin->isEnabled());
    background();
    advance(3600s);
    foreground();
    EXPECT_EQ(fireCount, 0);
}

TEST_F(PINTimeoutsTest, LoginTimeoutFiresOnTheVirtualClockAndCountsBackgroundTime) {
    // The inactivity time-out comes first and the login time-out second, both in seconds; zero
    // switches one off.
    plugin->setTimeouts(0, 300);
    plugin->startTimeouts();
    advance(299s);
    EXPECT_EQ(fireCount, 0);
    advance(1s);
    EXPECT_EQ(fireCount, 1);
    // Firing ends the run, which is why each of the following parts calls startTimeouts() again.
    EXPECT_FALSE(plugin->isEnabled());

    // 100 s in the foreground, 150 s away: about 50 s remain on return.
    plugin->startTimeouts();
    advance(100s);
    background();
    advance(150s);
    foreground();
    EXPECT_EQ(fireCount, 1);
    // 100 + 150 + 49 = 299 s, one short of the limit; the next second completes the 300. A timer
    // that stood still in the background would have 150 s left here.
    advance(49s);
    EXPECT_EQ(fireCount, 1);
    advance(1s);
    EXPECT_EQ(fireCount, 2);

    // 250 s away: passed on return.
    plugin->startTimeouts();
    advance(100s);
    background();
    advance(250s);
    // 100 + 250 = 350 s is past the limit, so coming back is enough to fire and the clock need not
    // move again.
    foreground();
    EXPECT_EQ(fireCount, 3);
}

TEST_F(PINTimeoutsTest, InactivityTimeoutPassesWhenItsWholeLengthWasAway) {
    plugin->setTimeouts(60, 0);
    plugin->startTimeouts();
    background();
    // One second short of the 60: coming back neither fires nor disables, so the second trip needs
    // no new start. That trip lasts exactly 60 s, and reaching the limit already counts as passing
    // it.
    advance(59s);
    foreground();
    EXPECT_EQ(fireCount, 0);
    EXPECT_TRUE(plugin->isEnabled());
    background();
    advance(60s);
    foreground();
    EXPECT_EQ(fireCount, 1);
}

TEST_F(PINTimeoutsTest, LogOffCancelsTheRunningTimer) {
    plugin->setTimeouts(0, 300);
    plugin->startTimeouts();
    // The announcement that the session became invalid is enough to stop the timer, with no call
    // to the plug-in. The 600 s that follow are twice the time-out, so a timer left running would
    // show.
    center->post(VKTAuthenticationSession::didBecomeInvalidNotification);
    advance(600s);
    EXPECT_EQ(fireCount, 0);
    EXPECT_FALSE(plugin->isEnabled());
}

TEST_F(PINTimeoutsTest, ConfigurationChangeCopiesTheTimeoutsWithoutRescheduling) {
    plugin->setTimeouts(0, 300);
    plugin->startTimeouts();
    // The values change at once, but the timer already running keeps its end at 300 s. Had it been
    // started anew with 900 s, nothing would have fired below.
    manager->setConfiguration(VKAConfiguration::fromJSON(
                                  R"({"applicationURL": "http://127.0.0.1:9/kx",
                "authentication": {"inactivityTimeout": 30, "loginTimeout": 900}})")
                                  .value());
    EXPECT_EQ(plugin->inactivityTimeout(), 30);
    EXPECT_EQ(plugin->loginTimeout(), 900);
    advance(300s);
    EXPECT_EQ(fireCount, 1);

    // Another sender's announcement, and a manager without configuration, leave no time-outs.
    center->post(PINTimeoutsApplicationPlugin::configurationDidChangeNotification);
    // Back to zero instead of keeping 900: an announcement that does not come from the manager
    // does not leave the old values in force.
    EXPECT_EQ(plugin->loginTimeout(), 0);
    manager->setConfiguration(
        VKAConfiguration::fromJSON(
            R"({"applicationURL": "http://127.0.0.1:9/kx", "authentication": {"loginTimeout": 5}})")
            .value());
    EXPECT_EQ(plugin->loginTimeout(), 5);
    // Taking the configuration away is handled like a configuration without time-outs, so the 5 s
    // set just before do not linger.
    manager->setConfiguration(nullptr);
    EXPECT_EQ(plugin->loginTimeout(), 0);

    // A plug-in made after the configuration copies it at once.
    manager->setConfiguration(
        VKAConfiguration::fromJSON(
            R"({"applicationURL": "http://127.0.0.1:9/kx", "authentication": {"loginTimeout": 7}})")
            .value());
    // No announcement follows its construction, so the 7 can only have been read from the manager
    // by the constructor.
    PINTimeoutsApplicationPlugin late(std::make_shared<MonotonicSystemClock>(), center, manager);
    EXPECT_EQ(late.loginTimeout(), 7);
}
