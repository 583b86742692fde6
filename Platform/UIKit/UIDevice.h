#pragma once
// The device the application runs on: model, system version, the identifier for the vendor and
// the battery. The model, version and battery are settings of the stand-in (tests and the run
// command choose them); battery changes are announced from a device thread, as on the platform.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

class UIDevice {
  public:
    enum class UserInterfaceIdiom { phone = 0, pad = 1 };
    enum class BatteryState : std::int64_t { unknown = 0, unplugged = 1, charging = 2, full = 3 };

    // Posted with the device as object, on a device thread, while battery monitoring is on.
    static constexpr const char* batteryLevelDidChangeNotification =
        "UIDeviceBatteryLevelDidChangeNotification";
    static constexpr const char* batteryStateDidChangeNotification =
        "UIDeviceBatteryStateDidChangeNotification";

    static UIDevice& current();

    // "iPhone" or "iPad".
    std::string model() const;
    void setModel(std::string model);
    std::string systemName() const { return "iOS"; }
    // Dotted, for example "17.2.1".
    std::string systemVersion() const;
    void setSystemVersion(std::string version);
    UserInterfaceIdiom userInterfaceIdiom() const;

    // An upper-case UUID, kept in the application home so that it survives restarts of the
    // application; absent when it can neither be read nor stored.
    std::optional<std::string> identifierForVendor() const;

    bool isBatteryMonitoringEnabled() const;
    void setBatteryMonitoringEnabled(bool enabled);
    // From 0 to 1; -1 while battery monitoring is off.
    float batteryLevel() const;
    // Unknown while battery monitoring is off.
    BatteryState batteryState() const;
    // What the simulated battery reads from now on; a level outside [0, 1] or a state outside
    // the four is ignored. Each changed value is announced while monitoring is on.
    void setSimulatedBattery(float level, BatteryState state);

    UIDevice(const UIDevice&) = delete;
    UIDevice& operator=(const UIDevice&) = delete;

  private:
    friend class NoDestructor<UIDevice>;
    UIDevice() = default;

    mutable veltra::Mutex mutex_;
    std::string model_ GUARDED_BY(mutex_) = "iPhone";
    std::string systemVersion_ GUARDED_BY(mutex_) = "17.0";
    bool batteryMonitoringEnabled_ GUARDED_BY(mutex_) = false;
    float batteryLevel_ GUARDED_BY(mutex_) = 1;
    BatteryState batteryState_ GUARDED_BY(mutex_) = BatteryState::full;
};
