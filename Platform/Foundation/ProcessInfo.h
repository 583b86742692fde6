#pragma once
// What the process was started with: its arguments, unchanged, as the kernel holds them; and
// the simulated device's low-power mode, whose changes are announced from a device thread.

#include <string>
#include <string_view>
#include <vector>

class ProcessInfo {
  public:
    // The program's name first; read once.
    static const std::vector<std::string>& arguments();
    // True when one argument is exactly `argument`.
    static bool hasArgument(std::string_view argument);

    // Posted without object, on a device thread, when low-power mode changes.
    static constexpr const char* powerStateDidChangeNotification =
        "NSProcessInfoPowerStateDidChangeNotification";
    static bool isLowPowerModeEnabled();
    // The simulated device's setting; a change is announced.
    static void setLowPowerModeEnabled(bool enabled);
};
