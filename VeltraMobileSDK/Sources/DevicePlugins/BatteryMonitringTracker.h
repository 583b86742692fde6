#pragma once
// Counts the device plug-ins, across all web views, that want battery monitoring; the device's
// battery monitoring is on exactly while one does. One per process, main thread.

#include <cstdint>

class BatteryMonitringTracker {
  public:
    static BatteryMonitringTracker& shared();

    // A plug-in's wish changed: counts it up or down, then switches the device's monitoring.
    void wantsMonitoring(bool wants);
    std::int64_t counter() const;

  private:
    BatteryMonitringTracker() = default;

    std::int64_t counter_ = 0;
};
