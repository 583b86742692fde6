#pragma once
// Samples the shared motion manager's device motion at a fixed interval for one page: a
// repeating timer on its own queue hands each sample to the page's queue. While it samples it
// counts as a user of the shared manager.

#include <functional>
#include <memory>
#include <mutex>

#include "Platform/CoreMotion/CMLogItem.h"
#include "Platform/Foundation/Mutex.h"

class DispatchQueue;
class OperationQueue;
class VKTTimer;

class DeviceMotion {
  public:
    using Handler = std::function<void(const CMDeviceMotion&)>;

    static constexpr double shortestInterval = 0.01;
    static constexpr double longestInterval = 60;
    static constexpr double defaultInterval = 1;

    DeviceMotion();
    // Stops sampling.
    ~DeviceMotion();

    // The page's interval in seconds, held to [0.01 s, 60 s]; not a number gives 1 s.
    static double clampedInterval(double seconds);

    // Stops any sampling, then samples every `interval` (clamped) seconds.
    void start(std::shared_ptr<OperationQueue> queue, double interval, Handler handler);
    void stop();
    bool isSampling() const;

  private:
    // Set at construction, read-only after: not guarded.
    std::shared_ptr<DispatchQueue> timerQueue_;
    mutable veltra::Mutex mutex_;
    std::shared_ptr<VKTTimer> timer_ GUARDED_BY(mutex_);
};
