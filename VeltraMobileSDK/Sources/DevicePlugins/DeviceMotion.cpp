#include "VeltraMobileSDK/Sources/DevicePlugins/DeviceMotion.h"

#include <chrono>
#include <cmath>

#include "Platform/CoreMotion/CMMotionServices.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/OperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTTimer.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/MotionCoordinator.h"

DeviceMotion::DeviceMotion() : timerQueue_(DispatchQueue::make("com.veltra.DeviceMotion")) {}

DeviceMotion::~DeviceMotion() {
    stop();
}

double DeviceMotion::clampedInterval(double seconds) {
    if (std::isnan(seconds))
        return defaultInterval;
    return std::clamp(seconds, shortestInterval, longestInterval);
}

void DeviceMotion::start(std::shared_ptr<OperationQueue> queue, double interval, Handler handler) {
    stop();
    const auto period = std::chrono::round<std::chrono::microseconds>(
        std::chrono::duration<double>(clampedInterval(interval)));
    auto timer = VKTTimer::make(
        period, Clock::Duration::zero(), true, timerQueue_,
        [queue = std::move(queue), handler = std::move(handler)](VKTTimer&) {
            auto sample = MotionCoordinator::shared().motionManager()->deviceMotion();
            if (!sample)
                return;
            queue->addOperation([handler, sample = *sample] { handler(sample); });
        });
    {
        veltra::MutexLock lock(mutex_);
        timer_ = timer;
    }
    MotionCoordinator::shared().samplerStarted();
    timer->start();
}

void DeviceMotion::stop() {
    std::shared_ptr<VKTTimer> timer;
    {
        veltra::MutexLock lock(mutex_);
        timer = std::move(timer_);
    }
    if (!timer)
        return;
    timer->invalidate();
    MotionCoordinator::shared().samplerStopped();
}

bool DeviceMotion::isSampling() const {
    veltra::MutexLock lock(mutex_);
    return timer_ != nullptr;
}
