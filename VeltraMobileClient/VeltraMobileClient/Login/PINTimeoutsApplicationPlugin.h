#pragma once
// Locks the application again after a stay in the background longer than the inactivity time-out,
// or once the login time-out has passed since the last sign-in or unlock, background time
// included. It only announces a passed time-out
// ("PINTimeoutsApplicationPluginDidFireTimeoutNotification", object: the plug-in); the root view
// controller shows the lock. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Observation.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"

class VKAConfigurationManager;

// Whole seconds on a clock that keeps counting while the device sleeps and ignores changes of the
// wall-clock time; -1 when it cannot be read.
class SystemClockTimestampProvider {
  public:
    virtual ~SystemClockTimestampProvider() = default;
    virtual double currentTimestamp() const = 0;
};

// The boot-time clock, or the process's virtual clock when one is installed.
class MonotonicSystemClock final : public SystemClockTimestampProvider {
  public:
    double currentTimestamp() const override;
};

class PINTimeoutsApplicationPlugin final : public VKTApplicationPlugin {
  public:
    static constexpr const char* didFireTimeoutNotification =
        "PINTimeoutsApplicationPluginDidFireTimeoutNotification";
    static constexpr const char* configurationDidChangeNotification =
        "VKAConfigurationManagerDidChangeConfigurationNotification";

    // Over the default configuration manager, whose configuration's time-outs it copies when the
    // manager announces a change (and at once, when it holds one already).
    PINTimeoutsApplicationPlugin();
    PINTimeoutsApplicationPlugin(std::shared_ptr<SystemClockTimestampProvider> timestampProvider,
                                 std::shared_ptr<NotificationCenter> notificationCenter,
                                 std::shared_ptr<VKAConfigurationManager> configurationManager);

    // Copies both time-outs (also what a configuration change does).
    void setTimeouts(double inactivityTimeout, double loginTimeout);

    // After a sign-in and after every unlock, while the PIN mode is not none.
    void startTimeouts();

    bool isEnabled() const { return isEnabled_; }
    double inactivityTimeout() const { return inactivityTimeout_; }
    double loginTimeout() const { return loginTimeout_; }

    void applicationDidEnterBackground(UIApplication&) override;
    void applicationWillEnterForeground(UIApplication&) override;

  private:
    void configurationDidChange(const Notification& notification);
    void copyTimeouts();
    void authSessionDidBecomeInvalid();
    void scheduleTimer(double seconds);
    void cancelTimer();
    void fireTimeout();
    void timeoutPassed();

    std::shared_ptr<SystemClockTimestampProvider> timestampProvider_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    std::shared_ptr<VKAConfigurationManager> configurationManager_;
    double inactivityTimeout_ = 0;
    double loginTimeout_ = 0;
    std::optional<double> unlockStartTime_;
    std::optional<double> inactivityStartTime_;
    std::shared_ptr<DispatchWorkItem> timer_;
    bool isEnabled_ = false;
    std::vector<ObservationToken> observations_;
};
