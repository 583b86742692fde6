/*
 * Times each stay in the background by noting the clock on entry and storing the difference in the
 * shared `BackgroundTime` on return. The entry must come first, as the return subtracts the time
 * it noted.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/BackgroundTimePlugin.h"

#include <chrono>

#include "Platform/Foundation/Clock.h"

VKT_REGISTER_APPLICATION_PLUGIN(BackgroundTimePlugin, BackgroundTimePlugin::registeredName);

namespace {

// 2001-01-01T00:00:00Z in seconds since the Unix epoch.
constexpr double referenceDateOffset = 978'307'200;

// For example, a clock at Unix time 978,307,260 gives 60.
double secondsSinceReferenceDate() {
    const auto sinceEpoch = Clock::current()->date().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count() - referenceDateOffset;
}

}  // namespace

BackgroundTime& BackgroundTime::shared() {
    static BackgroundTime instance;
    return instance;
}

void BackgroundTimePlugin::applicationDidEnterBackground(UIApplication& application) {
    VKTApplicationPlugin::applicationDidEnterBackground(application);
    enterBackgroundTime_ = secondsSinceReferenceDate();
}

void BackgroundTimePlugin::applicationWillEnterForeground(UIApplication& application) {
    VKTApplicationPlugin::applicationWillEnterForeground(application);
    // Entering at 700,000,000 and returning at 700,000,090 stores 90 seconds, replacing the
    // previous stay's value.
    BackgroundTime::shared().setLastApplicationInBackgroundTimeInterval(
        secondsSinceReferenceDate() - enterBackgroundTime_);
}
