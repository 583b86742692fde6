#pragma once
// The motion services: the motion-activity manager (history and live activities), the altimeter,
// the pedometer and the motion manager, over the simulated motion hardware (CMMotionDevice.h).
// Handlers run on the operation queue the caller names (the pedometer's on a queue of its own).

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/CoreMotion/CMLogItem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"

class OperationQueue;

class CMMotionActivityManager : public std::enable_shared_from_this<CMMotionActivityManager> {
  public:
    using QueryHandler =
        std::function<void(std::optional<std::vector<CMMotionActivity>>, ErrorPtr)>;
    using UpdateHandler = std::function<void(std::optional<CMMotionActivity>)>;

    static std::shared_ptr<CMMotionActivityManager> make() {
        return std::make_shared<CMMotionActivityManager>();
    }
    ~CMMotionActivityManager();
    static CMAuthorizationStatus authorizationStatus();

    void queryActivityStarting(std::chrono::system_clock::time_point start,
                               std::chrono::system_clock::time_point end,
                               std::shared_ptr<OperationQueue> queue, QueryHandler handler);
    void startActivityUpdates(std::shared_ptr<OperationQueue> queue, UpdateHandler handler);
    void stopActivityUpdates();

    // The simulated device hands it a live activity.
    void deliver(const CMMotionActivity& activity);

  private:
    veltra::Mutex mutex_;
    std::shared_ptr<OperationQueue> queue_ GUARDED_BY(mutex_);
    UpdateHandler handler_ GUARDED_BY(mutex_);
};

class CMAltimeter : public std::enable_shared_from_this<CMAltimeter> {
  public:
    using Handler = std::function<void(std::optional<CMAltitudeData>, ErrorPtr)>;

    static std::shared_ptr<CMAltimeter> make() { return std::make_shared<CMAltimeter>(); }
    ~CMAltimeter();
    static CMAuthorizationStatus authorizationStatus();

    void startRelativeAltitudeUpdates(std::shared_ptr<OperationQueue> queue, Handler handler);
    void stopRelativeAltitudeUpdates();

    void deliver(std::optional<CMAltitudeData> data, ErrorPtr error);

  private:
    veltra::Mutex mutex_;
    std::shared_ptr<OperationQueue> queue_ GUARDED_BY(mutex_);
    Handler handler_ GUARDED_BY(mutex_);
};

class CMPedometer : public std::enable_shared_from_this<CMPedometer> {
  public:
    using Handler = std::function<void(std::optional<CMPedometerData>, ErrorPtr)>;

    static std::shared_ptr<CMPedometer> make() { return std::make_shared<CMPedometer>(); }
    ~CMPedometer();
    static CMAuthorizationStatus authorizationStatus();

    // The handler runs on a queue of the platform's.
    void startUpdates(std::chrono::system_clock::time_point from, Handler handler);
    void stopUpdates();

    void deliver(std::optional<CMPedometerData> data, ErrorPtr error);

  private:
    veltra::Mutex mutex_;
    Handler handler_ GUARDED_BY(mutex_);
};

// The process's motion manager: the latest device-motion sample while its updates run.
class CMMotionManager {
  public:
    CMMotionManager() = default;

    bool showsDeviceMovementDisplay() const;
    void setShowsDeviceMovementDisplay(bool shows);
    void startDeviceMotionUpdates();
    void stopDeviceMotionUpdates();
    bool isDeviceMotionActive() const;
    // Nothing while updates are off or the device has no sample.
    std::optional<CMDeviceMotion> deviceMotion() const;

  private:
    mutable veltra::Mutex mutex_;
    bool showsDeviceMovementDisplay_ GUARDED_BY(mutex_) = false;
    bool active_ GUARDED_BY(mutex_) = false;
};
