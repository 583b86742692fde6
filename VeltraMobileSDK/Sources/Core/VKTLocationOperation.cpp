#include "VeltraMobileSDK/Sources/Core/VKTLocationOperation.h"

#include <cmath>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTPermissionConditions.h"

VKTLocationOperation::VKTLocationOperation(CLLocationAccuracy accuracy,
                                           LocationHandler locationHandler)
    : accuracy_(accuracy), handler_(std::move(locationHandler)) {
    addCondition(
        std::make_shared<VKTLocationCondition>(VKTLocationCondition::UsageType::whenInUse));
    addCondition(std::make_shared<VKTMutuallyExclusive<CLLocationManager>>());
}

void VKTLocationOperation::execute() {
    auto operation = std::static_pointer_cast<VKTLocationOperation>(self());
    DispatchQueue::main()->async([operation] {
        auto manager = CLLocationManager::make();
        manager->setDesiredAccuracy(operation->accuracy_);
        manager->setDelegate(std::static_pointer_cast<CLLocationManagerDelegate>(operation));
        manager->startUpdatingLocation();
        std::shared_ptr<CLLocationManager> previous;
        {
            veltra::MutexLock lock(operation->mutex_);
            previous = std::exchange(operation->manager_, std::move(manager));
        }
        if (previous)
            previous->stopUpdatingLocation();
    });
}

std::shared_ptr<CLLocationManager> VKTLocationOperation::takeManager() {
    std::shared_ptr<CLLocationManager> manager;
    {
        veltra::MutexLock lock(mutex_);
        manager = std::move(manager_);
    }
    if (manager)
        manager->stopUpdatingLocation();
    return manager;
}

void VKTLocationOperation::locationManagerDidUpdateLocations(
    CLLocationManager& manager, const std::vector<CLLocation>& locations) {
    if (locations.empty())
        return;
    const CLLocation& location = locations.back();
    // Not a number never passes; a negative accuracy (an invalid fix) does.
    if (!(location.horizontalAccuracy <= accuracy_))
        return;
    {
        veltra::MutexLock lock(mutex_);
        if (manager_.get() != &manager)
            return;
    }
    takeManager();
    if (handler_)
        handler_(location);
    finish();
}

void VKTLocationOperation::locationManagerDidFailWithError(CLLocationManager& manager,
                                                           const ErrorPtr& error) {
    {
        veltra::MutexLock lock(mutex_);
        if (manager_.get() != &manager)
            return;
    }
    takeManager();
    finishWithError(error);
}

void VKTLocationOperation::cancel() {
    auto operation = std::static_pointer_cast<VKTLocationOperation>(self());
    DispatchQueue::main()->async([operation] {
        operation->takeManager();
        if (operation->isExecuting())
            operation->finish();
        operation->VKTOperation::cancel();
    });
}
