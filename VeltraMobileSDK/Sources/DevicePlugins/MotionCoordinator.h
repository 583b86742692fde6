#pragma once
// The one motion manager of the process, shared by the device-motion samplers of every page:
// its device-motion updates run exactly while one sampler needs them. Any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include "Platform/Foundation/Mutex.h"

class CMMotionManager;

class MotionCoordinator {
  public:
    static MotionCoordinator& shared();

    const std::shared_ptr<CMMotionManager>& motionManager() const { return motionManager_; }
    // A sampler starts or stops needing device motion.
    void samplerStarted();
    void samplerStopped();
    std::int64_t counter() const;

  private:
    MotionCoordinator();

    mutable veltra::Mutex mutex_;
    std::int64_t counter_ GUARDED_BY(mutex_) = 0;
    std::shared_ptr<CMMotionManager> motionManager_ GUARDED_BY(mutex_);
};
