#include "VeltraMobileClient/VeltraMobileClient/Location/Tracker.h"

#include <algorithm>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/PropertyList.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationUtils.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"

namespace VeltraMobileClient {

namespace {

bool backgroundLocationModeDeclared() {
    const auto modes = Bundle::main()->objectForInfoDictionaryKey("UIBackgroundModes");
    if (!modes || !modes->arrayValue())
        return false;
    const auto& list = *modes->arrayValue();
    return std::any_of(list.begin(), list.end(), [](const PropertyList& mode) {
        return mode.stringValue() && *mode.stringValue() == "location";
    });
}

}  // namespace

Tracker::Tracker(bool highAccuracy, std::weak_ptr<DispatchQueue> syncQueue,
                 std::shared_ptr<CLLocationManager> locationManager, double distanceFilter)
    : syncQueue_(std::move(syncQueue)),
      // Made where the recorder is made: the manager calls its delegate on the main queue
      // whichever thread made it, and the registry's queue, on which recorders are made, is
      // waited for by the main thread.
      locationManager_(locationManager ? std::move(locationManager) : CLLocationManager::make()),
      operationQueue_(VKTOperationQueue::make()) {
    if (locationManager_->pausesLocationUpdatesAutomatically())
        locationManager_->setPausesLocationUpdatesAutomatically(false);
    locationManager_->setDesiredAccuracy(highAccuracy ? kCLLocationAccuracyBestForNavigation
                                                      : kCLLocationAccuracyHundredMeters);
    locationManager_->setDistanceFilter(distanceFilter);
    if (backgroundLocationModeDeclared())
        locationManager_->setAllowsBackgroundLocationUpdates(true);
}

void Tracker::start() {
    locationManager_->setDelegate(weak_from_this());
    switch (CLLocationManager::authorizationStatus()) {
        case CLAuthorizationStatus::restricted:
        case CLAuthorizationStatus::denied:
            throw RecorderError(RecorderError::ErrorType::locationServicesPermission);
        case CLAuthorizationStatus::authorizedAlways:
        case CLAuthorizationStatus::authorizedWhenInUse:
            if (!CLLocationManager::locationServicesEnabled())
                throw RecorderError(RecorderError::ErrorType::locationServicesPermission);
            if (locationManager_->accuracyAuthorization() !=
                CLAccuracyAuthorization::fullAccuracy) {
                VKTLogDebug("LocationRecorder: User disabled precise location updates");
                throw RecorderError(RecorderError::ErrorType::disabledPreciseLocations);
            }
            locationManager_->startUpdatingLocation();
            return;
        case CLAuthorizationStatus::notDetermined: {
            if (waitingForAuthorization_)
                return;
            waitingForAuthorization_ = true;
            requestWhenInUsePermission(*operationQueue_);
            return;
        }
    }
    veltra::preconditionFailure("Unhandled CLAuthorizationStatus value");
}

void Tracker::stop() {
    locationManager_->setDelegate({});
    waitingForAuthorization_ = false;
    locationManager_->stopUpdatingLocation();
}

void Tracker::onSyncQueue(std::function<void(Tracker&)> work) {
    auto queue = syncQueue_.lock();
    if (!queue)
        return;
    queue->async([self = shared_from_this(), work = std::move(work)] { work(*self); });
}

void Tracker::stopped(RecorderError::ErrorType type) {
    onSyncQueue([type](Tracker& tracker) {
        if (tracker.stoppedHandler_)
            tracker.stoppedHandler_(RecorderError(type));
    });
}

void Tracker::locationManagerDidChangeAuthorization(CLLocationManager&,
                                                    CLAuthorizationStatus status) {
    switch (status) {
        case CLAuthorizationStatus::notDetermined:
            VKTLogDebug(
                "LocationRecorder: Waiting for user decision on location access "
                "authorization.");
            return;
        case CLAuthorizationStatus::restricted:
            VKTLogDebug("LocationRecorder: Location access restricted.");
            stopped(RecorderError::ErrorType::locationServicesPermission);
            return;
        case CLAuthorizationStatus::denied:
            VKTLogDebug("LocationRecorder: Location access denied.");
            stopped(RecorderError::ErrorType::locationServicesPermission);
            return;
        case CLAuthorizationStatus::authorizedAlways:
        case CLAuthorizationStatus::authorizedWhenInUse:
            VKTLogDebug("LocationRecorder: Location access granted.");
            onSyncQueue([](Tracker& tracker) {
                if (!tracker.waitingForAuthorization_)
                    return;
                tracker.waitingForAuthorization_ = false;
                if (tracker.locationManager_->accuracyAuthorization() ==
                    CLAccuracyAuthorization::fullAccuracy) {
                    tracker.locationManager_->startUpdatingLocation();
                    return;
                }
                VKTLogDebug("LocationRecorder: User disabled precise location updates");
                if (tracker.stoppedHandler_)
                    tracker.stoppedHandler_(
                        RecorderError(RecorderError::ErrorType::disabledPreciseLocations));
            });
            return;
    }
    veltra::preconditionFailure("Unhandled CLAuthorizationStatus value");
}

void Tracker::locationManagerDidUpdateLocations(CLLocationManager&,
                                                const std::vector<CLLocation>& locations) {
    onSyncQueue([locations](Tracker& tracker) {
        if (tracker.nextLocationsHandler_)
            tracker.nextLocationsHandler_(locations);
    });
}

void Tracker::locationManagerDidFailWithError(CLLocationManager&, const ErrorPtr& error) {
    if (error && error->domain() == kCLErrorDomain &&
        error->code() == static_cast<std::int64_t>(CLError::denied)) {
        stopped(RecorderError::ErrorType::locationServicesPermission);
    }
}

}  // namespace VeltraMobileClient
