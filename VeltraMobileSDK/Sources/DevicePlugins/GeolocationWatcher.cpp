#include "VeltraMobileSDK/Sources/DevicePlugins/GeolocationWatcher.h"

#include <chrono>
#include <cmath>

#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTTimer.h"

namespace {

// Beyond this a time-out never comes in practice (and would overflow the clock): no timer.
constexpr double longestTimeout = 1e9;

}  // namespace

GeolocationWatcher::GeolocationWatcher(GeolocationOptions options,
                                       std::shared_ptr<CLLocationManager> locationManager)
    : options_(options), locationManager_(std::move(locationManager)) {
    locationManager_->setDesiredAccuracy(
        options_.enableHighAccuracy ? kCLLocationAccuracyBest : kCLLocationAccuracyKilometer);
    locationManager_->setDistanceFilter(1.0);
}

GeolocationWatcher::~GeolocationWatcher() {
    stop();
}

void GeolocationWatcher::start() {
    VKTPreconditionIsMainThread();
    if (!CLLocationManager::locationServicesEnabled()) {
        report(GeolocationError::permissionDenied());
        return;
    }
    locationManager_->setDelegate(weak_from_this());
    if (CLLocationManager::authorizationStatus() == CLAuthorizationStatus::notDetermined) {
        locationManager_->requestWhenInUseAuthorization();
        return;
    }
    locationManager_->startUpdatingLocation();
    restartTimer();
}

void GeolocationWatcher::stop() {
    locationManager_->setDelegate({});
    locationManager_->stopUpdatingLocation();
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void GeolocationWatcher::restartTimer() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    if (!(options_.timeout <= longestTimeout))
        return;
    const auto interval = std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(options_.timeout));
    timer_ = VKTTimer::make(interval, Clock::Duration::zero(), false, DispatchQueue::main(),
                            [weak = weak_from_this()](VKTTimer&) {
                                if (auto self = weak.lock())
                                    self->report(GeolocationError::timeout());
                            });
    timer_->start();
}

void GeolocationWatcher::report(const GeolocationError& error) {
    // The handler may end the request and so release this watcher.
    auto keepAlive = shared_from_this();
    if (errorHandler_)
        errorHandler_(*this, error);
}

void GeolocationWatcher::locationManagerDidChangeAuthorization(CLLocationManager& manager,
                                                               CLAuthorizationStatus status) {
    switch (status) {
        case CLAuthorizationStatus::restricted:
        case CLAuthorizationStatus::denied:
            report(GeolocationError::permissionDenied());
            break;
        case CLAuthorizationStatus::authorizedAlways:
        case CLAuthorizationStatus::authorizedWhenInUse:
            manager.startUpdatingLocation();
            restartTimer();
            break;
        default:
            break;
    }
}

void GeolocationWatcher::locationManagerDidUpdateLocations(
    CLLocationManager& /*manager*/, const std::vector<CLLocation>& locations) {
    restartTimer();
    if (!locationHandler_)
        return;
    std::vector<GeolocationPosition> positions;
    for (const auto& location : locations) {
        if (location.horizontalAccuracy > 0)
            positions.push_back(GeolocationPosition::from(location));
    }
    auto keepAlive = shared_from_this();
    locationHandler_(*this, positions);
}

void GeolocationWatcher::locationManagerDidFailWithError(CLLocationManager& /*manager*/,
                                                         const ErrorPtr& error) {
    restartTimer();
    if (error && error->domain() == kCLErrorDomain &&
        error->code() == static_cast<std::int64_t>(CLError::denied)) {
        report(GeolocationError::permissionDenied());
        return;
    }
    report(GeolocationError::positionUnavailable(error ? error->localizedDescription()
                                                       : std::string()));
}
