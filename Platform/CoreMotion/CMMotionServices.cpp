/*
 * Passes simulated motion samples to the services that asked for them. A start call stores the
 * caller's handler and then enters the service in a registry kept per service type; a
 * CMMotionDevice delivery walks that registry, and each service found there queues a copy of its
 * handler with the sample. Activity queries and deviceMotion bypass the registries and read one
 * shared DeviceState. The services that register must be owned by a shared_ptr, because their
 * start calls use shared_from_this.
 */
#include "Platform/CoreMotion/CMMotionServices.h"

#include <algorithm>

#include "Platform/CoreMotion/CMMotionDevice.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Permissions/PermissionCenter.h"

namespace {

// The services that are updating, held weakly: a released one drops out.
template <class Service>
class Updating {
  public:
    void add(const std::shared_ptr<Service>& service) {
        veltra::MutexLock lock(mutex_);
        services_.push_back(service);
    }
    // Expired entries go along with the named one. A service's destructor depends on this: by then
    // its weak_ptr can no longer be locked, so its entry leaves as an expired one and not through
    // the pointer comparison.
    void remove(const Service* service) {
        veltra::MutexLock lock(mutex_);
        std::erase_if(services_, [&](const std::weak_ptr<Service>& entry) {
            auto live = entry.lock();
            return !live || live.get() == service;
        });
    }
    // Strong references are collected under the lock and returned, so the caller delivers with the
    // registry unlocked and each service stays alive until the caller drops the list.
    std::vector<std::shared_ptr<Service>> live() {
        veltra::MutexLock lock(mutex_);
        std::vector<std::shared_ptr<Service>> result;
        for (const auto& entry : services_) {
            if (auto service = entry.lock())
                result.push_back(std::move(service));
        }
        return result;
    }

  private:
    veltra::Mutex mutex_;
    std::vector<std::weak_ptr<Service>> services_ GUARDED_BY(mutex_);
};

// One registry per Service type, made on first use and not destroyed at exit, so a service
// released late can still remove itself.
template <class Service>
Updating<Service>& updating() {
    static NoDestructor<Updating<Service>> services;
    return *services;
}

struct DeviceState {
    veltra::Mutex mutex;
    std::vector<CMMotionActivity> history GUARDED_BY(mutex);
    ErrorPtr historyError GUARDED_BY(mutex);
    std::optional<CMDeviceMotion> deviceMotion GUARDED_BY(mutex);
};

DeviceState& device() {
    static NoDestructor<DeviceState> state;
    return *state;
}

// A null queue stands for the main dispatch queue.
void run(const std::shared_ptr<OperationQueue>& queue, UniqueFunction<void()> work) {
    if (queue)
        queue->addOperation(std::move(work));
    else
        DispatchQueue::main()->async(std::move(work));
}

}  // namespace

double CMMotionClockNow() {
    return std::chrono::duration<double>(Clock::current()->now().time_since_epoch()).count();
}

namespace CMMotionDevice {

CMAuthorizationStatus authorizationStatus() {
    switch (PermissionCenter::shared().status(Permission::motion)) {
        case PermissionStatus::notDetermined:
            return CMAuthorizationStatus::notDetermined;
        case PermissionStatus::restricted:
            return CMAuthorizationStatus::restricted;
        case PermissionStatus::denied:
            return CMAuthorizationStatus::denied;
        // Covers each status not listed above, so a value added to PermissionStatus reports
        // authorized until it has its own case.
        default:
            return CMAuthorizationStatus::authorized;
    }
}

void setActivityHistory(std::vector<CMMotionActivity> activities) {
    veltra::MutexLock lock(device().mutex);
    device().history = std::move(activities);
}

void setActivityHistoryError(ErrorPtr error) {
    veltra::MutexLock lock(device().mutex);
    device().historyError = std::move(error);
}

void deliverActivity(const CMMotionActivity& activity) {
    for (const auto& manager : updating<CMMotionActivityManager>().live())
        manager->deliver(activity);
}

void deliverAltitude(std::optional<CMAltitudeData> data, ErrorPtr error) {
    for (const auto& altimeter : updating<CMAltimeter>().live())
        altimeter->deliver(data, error);
}

void deliverPedometerData(std::optional<CMPedometerData> data, ErrorPtr error) {
    for (const auto& pedometer : updating<CMPedometer>().live())
        pedometer->deliver(data, error);
}

void setDeviceMotion(std::optional<CMDeviceMotion> motion) {
    veltra::MutexLock lock(device().mutex);
    device().deviceMotion = std::move(motion);
}

// Registrations are left alone: services that are updating keep their handlers.
void reset() {
    veltra::MutexLock lock(device().mutex);
    device().history.clear();
    device().historyError = nullptr;
    device().deviceMotion.reset();
}

}  // namespace CMMotionDevice

CMMotionActivityManager::~CMMotionActivityManager() {
    updating<CMMotionActivityManager>().remove(this);
}

CMAuthorizationStatus CMMotionActivityManager::authorizationStatus() {
    return CMMotionDevice::authorizationStatus();
}

void CMMotionActivityManager::queryActivityStarting(std::chrono::system_clock::time_point start,
                                                    std::chrono::system_clock::time_point end,
                                                    std::shared_ptr<OperationQueue> queue,
                                                    QueryHandler handler) {
    // Stays empty when an error is set, so the handler gets a list or an error, not both. A range
    // without matches gives an empty list, not nothing.
    std::optional<std::vector<CMMotionActivity>> found;
    ErrorPtr error;
    {
        veltra::MutexLock lock(device().mutex);
        error = device().historyError;
        if (!error) {
            found.emplace();
            for (const auto& activity : device().history) {
                // Both ends count, and only the start date is compared: for 10:00 to 11:00, an
                // activity begun at 11:00 is included and one begun at 9:59 is not.
                if (activity.startDate >= start && activity.startDate <= end)
                    found->push_back(activity);
            }
        }
    }
    run(queue,
        [handler = std::move(handler), found = std::move(found), error] { handler(found, error); });
}

// The handler is stored before the service is registered, so a delivery that finds the service
// also finds its handler. The service's lock is released before the registry's is taken.
void CMMotionActivityManager::startActivityUpdates(std::shared_ptr<OperationQueue> queue,
                                                   UpdateHandler handler) {
    {
        veltra::MutexLock lock(mutex_);
        queue_ = std::move(queue);
        handler_ = std::move(handler);
    }
    updating<CMMotionActivityManager>().add(shared_from_this());
}

// A delivery that already holds its list of live services can still reach this one after it is
// deregistered; the cleared handler then turns the sample away. Work queued earlier has its own
// copy of the handler and is not withdrawn.
void CMMotionActivityManager::stopActivityUpdates() {
    updating<CMMotionActivityManager>().remove(this);
    veltra::MutexLock lock(mutex_);
    handler_ = nullptr;
}

// Handler and queue are read under one lock, so a sample is not paired with the handler of one
// start and the queue of another.
void CMMotionActivityManager::deliver(const CMMotionActivity& activity) {
    veltra::MutexLock lock(mutex_);
    if (handler_)
        run(queue_, [handler = handler_, activity] { handler(activity); });
}

CMAltimeter::~CMAltimeter() {
    updating<CMAltimeter>().remove(this);
}

CMAuthorizationStatus CMAltimeter::authorizationStatus() {
    return CMMotionDevice::authorizationStatus();
}

void CMAltimeter::startRelativeAltitudeUpdates(std::shared_ptr<OperationQueue> queue,
                                               Handler handler) {
    {
        veltra::MutexLock lock(mutex_);
        queue_ = std::move(queue);
        handler_ = std::move(handler);
    }
    updating<CMAltimeter>().add(shared_from_this());
}

void CMAltimeter::stopRelativeAltitudeUpdates() {
    updating<CMAltimeter>().remove(this);
    veltra::MutexLock lock(mutex_);
    handler_ = nullptr;
}

// Sample and error are passed on as given, with no check that exactly one of them is set.
void CMAltimeter::deliver(std::optional<CMAltitudeData> data, ErrorPtr error) {
    veltra::MutexLock lock(mutex_);
    if (handler_)
        run(queue_, [handler = handler_, data, error] { handler(data, error); });
}

CMPedometer::~CMPedometer() {
    updating<CMPedometer>().remove(this);
}

CMAuthorizationStatus CMPedometer::authorizationStatus() {
    return CMMotionDevice::authorizationStatus();
}

void CMPedometer::startUpdates(std::chrono::system_clock::time_point /*from*/, Handler handler) {
    {
        veltra::MutexLock lock(mutex_);
        handler_ = std::move(handler);
    }
    updating<CMPedometer>().add(shared_from_this());
}

void CMPedometer::stopUpdates() {
    updating<CMPedometer>().remove(this);
    veltra::MutexLock lock(mutex_);
    handler_ = nullptr;
}

void CMPedometer::deliver(std::optional<CMPedometerData> data, ErrorPtr error) {
    veltra::MutexLock lock(mutex_);
    if (handler_) {
        // No caller's queue exists here, so the handler must not count on running on the main
        // thread.
        DispatchQueue::global()->async([handler = handler_, data, error] { handler(data, error); });
    }
}

bool CMMotionManager::showsDeviceMovementDisplay() const {
    veltra::MutexLock lock(mutex_);
    return showsDeviceMovementDisplay_;
}

void CMMotionManager::setShowsDeviceMovementDisplay(bool shows) {
    veltra::MutexLock lock(mutex_);
    showsDeviceMovementDisplay_ = shows;
}

// Only a flag changes: the motion manager is in no registry and receives no deliveries, so callers
// fetch samples through deviceMotion.
void CMMotionManager::startDeviceMotionUpdates() {
    veltra::MutexLock lock(mutex_);
    active_ = true;
}

void CMMotionManager::stopDeviceMotionUpdates() {
    veltra::MutexLock lock(mutex_);
    active_ = false;
}

bool CMMotionManager::isDeviceMotionActive() const {
    veltra::MutexLock lock(mutex_);
    return active_;
}

std::optional<CMDeviceMotion> CMMotionManager::deviceMotion() const {
    if (!isDeviceMotionActive())
        return std::nullopt;
    // The manager's own lock is already released here, so its mutex and the device's are not held
    // together.
    veltra::MutexLock lock(device().mutex);
    return device().deviceMotion;
}
