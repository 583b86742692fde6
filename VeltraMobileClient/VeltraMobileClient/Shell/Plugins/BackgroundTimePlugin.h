#pragma once
// How long the application last stayed in the background, measured on the wall clock by an
// application plug-in and read by the root view controller when the web session is lost.
// Main thread.

#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"

class BackgroundTime {
  public:
    // The process-wide instance, made on first use.
    static BackgroundTime& shared();

    double lastApplicationInBackgroundTimeInterval() const { return interval_; }
    void setLastApplicationInBackgroundTimeInterval(double seconds) { interval_ = seconds; }

  private:
    double interval_ = 0;
};

class BackgroundTimePlugin final : public VKTApplicationPlugin {
  public:
    static constexpr const char* registeredName = "BackgroundTimePlugin";

    // Seconds since 1 January 2001 at the last entry into the background; 0 before the first.
    double enterBackgroundTime() const { return enterBackgroundTime_; }

    void applicationDidEnterBackground(UIApplication& application) override;
    void applicationWillEnterForeground(UIApplication& application) override;

  private:
    double enterBackgroundTime_ = 0;
};
