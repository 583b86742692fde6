#include "VeltraMobileSDK/Sources/DevicePlugins/MotionCoordinator.h"

#include "Platform/CoreMotion/CMMotionServices.h"
#include "Platform/Foundation/Mutex.h"

MotionCoordinator& MotionCoordinator::shared() {
    // Never destroyed: samplers may stop while the process exits.
    static auto* coordinator = new MotionCoordinator();
    return *coordinator;
}

MotionCoordinator::MotionCoordinator() : motionManager_(std::make_shared<CMMotionManager>()) {
    motionManager_->setShowsDeviceMovementDisplay(true);
}

void MotionCoordinator::samplerStarted() {
    veltra::MutexLock lock(mutex_);
    if (++counter_ == 1)
        motionManager_->startDeviceMotionUpdates();
}

void MotionCoordinator::samplerStopped() {
    veltra::MutexLock lock(mutex_);
    if (counter_ > 0 && --counter_ == 0)
        motionManager_->stopDeviceMotionUpdates();
}

std::int64_t MotionCoordinator::counter() const {
    veltra::MutexLock lock(mutex_);
    return counter_;
}
