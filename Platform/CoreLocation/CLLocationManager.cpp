#include "Platform/CoreLocation/CLLocationManager.h"

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Permissions/PermissionCenter.h"

namespace {

// Entries never lock their manager under the mutex: dropping the last reference there would
// run the destructor, which takes the mutex too.
struct UpdatingManagers {
    struct Entry {
        const CLLocationManager* manager;
        std::weak_ptr<CLLocationManager> weak;
    };
    std::mutex mutex;
    std::vector<Entry> managers;
    std::optional<CLLocation> standing;

    void remove(const CLLocationManager* manager) {
        std::lock_guard lock(mutex);
        std::erase_if(managers, [manager](const Entry& entry) { return entry.manager == manager; });
    }
};

UpdatingManagers& updatingManagers() {
    static NoDestructor<UpdatingManagers> registry;
    return *registry;
}

std::vector<std::shared_ptr<CLLocationManager>> liveUpdatingManagers() {
    auto& registry = updatingManagers();
    std::lock_guard lock(registry.mutex);
    std::vector<std::shared_ptr<CLLocationManager>> live;
    for (const auto& entry : registry.managers) {
        if (auto manager = entry.weak.lock())
            live.push_back(std::move(manager));
    }
    return live;
}

CLAuthorizationStatus toStatus(PermissionStatus status) {
    switch (status) {
        case PermissionStatus::notDetermined:
            return CLAuthorizationStatus::notDetermined;
        case PermissionStatus::restricted:
            return CLAuthorizationStatus::restricted;
        case PermissionStatus::authorized:
            return CLAuthorizationStatus::authorizedAlways;
        case PermissionStatus::authorizedWhenInUse:
            return CLAuthorizationStatus::authorizedWhenInUse;
        default:
            return CLAuthorizationStatus::denied;
    }
}

}  // namespace

ErrorPtr makeCLError(CLError code) {
    return std::make_shared<const Error>(kCLErrorDomain, static_cast<std::int64_t>(code));
}

CLLocationManager::~CLLocationManager() {
    updatingManagers().remove(this);
}

bool CLLocationManager::locationServicesEnabled() {
    return PermissionCenter::shared().locationServicesEnabled();
}

CLAuthorizationStatus CLLocationManager::authorizationStatus() {
    return toStatus(PermissionCenter::shared().status(Permission::location));
}

std::shared_ptr<CLLocationManagerDelegate> CLLocationManager::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void CLLocationManager::setDelegate(std::weak_ptr<CLLocationManagerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

CLLocationAccuracy CLLocationManager::desiredAccuracy() const {
    std::lock_guard lock(mutex_);
    return desiredAccuracy_;
}

void CLLocationManager::setDesiredAccuracy(CLLocationAccuracy accuracy) {
    std::lock_guard lock(mutex_);
    desiredAccuracy_ = accuracy;
}

CLLocationDistance CLLocationManager::distanceFilter() const {
    std::lock_guard lock(mutex_);
    return distanceFilter_;
}

void CLLocationManager::setDistanceFilter(CLLocationDistance distance) {
    std::lock_guard lock(mutex_);
    distanceFilter_ = distance;
}

void CLLocationManager::requestWhenInUseAuthorization() {
    if (authorizationStatus() == CLAuthorizationStatus::notDetermined)
        requestAuthorization();
}

void CLLocationManager::requestAlwaysAuthorization() {
    const auto status = authorizationStatus();
    if (status == CLAuthorizationStatus::notDetermined ||
        status == CLAuthorizationStatus::authorizedWhenInUse) {
        requestAuthorization();
    }
}

void CLLocationManager::requestAuthorization() {
    std::weak_ptr<CLLocationManager> weakSelf = weak_from_this();
    PermissionCenter::shared().prompt(Permission::location, [weakSelf](PermissionStatus status) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (auto delegate = self->delegate()) {
            delegate->locationManagerDidChangeAuthorization(*self, toStatus(status));
        }
    });
}

void CLLocationManager::startUpdatingLocation() {
    {
        std::lock_guard lock(mutex_);
        if (updating_)
            return;
        updating_ = true;
    }
    auto& registry = updatingManagers();
    std::optional<CLLocation> standing;
    {
        std::lock_guard lock(registry.mutex);
        registry.managers.push_back({this, weak_from_this()});
        standing = registry.standing;
    }
    if (!standing)
        return;
    DispatchQueue::main()->async([weakSelf = weak_from_this(), fix = *standing]() mutable {
        auto self = weakSelf.lock();
        if (!self || !self->isUpdatingLocation())
            return;
        fix.timestamp = Clock::current()->date();
        if (auto delegate = self->delegate())
            delegate->locationManagerDidUpdateLocations(*self, {fix});
    });
}

void CLLocationManager::setStandingLocation(std::optional<CLLocation> location) {
    auto& registry = updatingManagers();
    std::lock_guard lock(registry.mutex);
    registry.standing = std::move(location);
}

void CLLocationManager::stopUpdatingLocation() {
    {
        std::lock_guard lock(mutex_);
        if (!updating_)
            return;
        updating_ = false;
    }
    updatingManagers().remove(this);
}

bool CLLocationManager::isUpdatingLocation() const {
    std::lock_guard lock(mutex_);
    return updating_;
}

void CLLocationManager::deliverLocations(std::vector<CLLocation> locations) {
    for (auto& manager : liveUpdatingManagers()) {
        DispatchQueue::main()->async([manager, locations] {
            if (!manager->isUpdatingLocation())
                return;
            if (auto delegate = manager->delegate()) {
                delegate->locationManagerDidUpdateLocations(*manager, locations);
            }
        });
    }
}

void CLLocationManager::deliverError(ErrorPtr error) {
    for (auto& manager : liveUpdatingManagers()) {
        DispatchQueue::main()->async([manager, error] {
            if (!manager->isUpdatingLocation())
                return;
            if (auto delegate = manager->delegate()) {
                delegate->locationManagerDidFailWithError(*manager, error);
            }
        });
    }
}

std::size_t CLLocationManager::updatingManagerCount() {
    return liveUpdatingManagers().size();
}
