/*
 * Passes the simulated device's fixes, errors and setting changes to the delegates of the managers
 * concerned. A process-wide registry lists the managers made by make() and, separately, those now
 * updating; its mutex is never held together with a manager's own mutex_. A delivery takes a
 * snapshot of strong references, releases the registry and queues one block per manager on the
 * main queue. The block looks up the delegate when it runs, so a delegate replaced in the meantime
 * gets nothing. Authorisation isn't stored here but read from the permission centre.
 */
#include "Platform/CoreLocation/CLLocationManager.h"

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Permissions/PermissionCenter.h"

namespace {

// Entries never lock their manager under the mutex: dropping the last reference there would
// run the destructor, which takes the mutex too.
struct UpdatingManagers {
    // The raw pointer is there for comparison. In the destructor the weak reference has already
    // expired, so the address is what still identifies the entry.
    struct Entry {
        const CLLocationManager* manager;
        std::weak_ptr<CLLocationManager> weak;
    };
    veltra::Mutex mutex;
    std::vector<Entry> managers GUARDED_BY(mutex);
    std::optional<CLLocation> standing GUARDED_BY(mutex);
    // Every live manager, for settings changes; the same rule as above.
    std::vector<Entry> all GUARDED_BY(mutex);
    CLAccuracyAuthorization accuracy GUARDED_BY(mutex) = CLAccuracyAuthorization::fullAccuracy;

    // Takes the mutex itself, so callers must not hold it. Removing a manager that isn't listed
    // does nothing.
    void remove(const CLLocationManager* manager) {
        veltra::MutexLock lock(mutex);
        std::erase_if(managers, [manager](const Entry& entry) { return entry.manager == manager; });
    }
};

UpdatingManagers& updatingManagers() {
    static NoDestructor<UpdatingManagers> registry;
    return *registry;
}

// Each locked reference is moved into the result, so none is dropped while the mutex is held; the
// caller releases them later, when a destructor can take the mutex.
std::vector<std::shared_ptr<CLLocationManager>> liveUpdatingManagers() {
    auto& registry = updatingManagers();
    veltra::MutexLock lock(registry.mutex);
    std::vector<std::shared_ptr<CLLocationManager>> live;
    for (const auto& entry : registry.managers) {
        if (auto manager = entry.weak.lock())
            live.push_back(std::move(manager));
    }
    return live;
}

std::vector<std::shared_ptr<CLLocationManager>> allLiveManagers() {
    auto& registry = updatingManagers();
    veltra::MutexLock lock(registry.mutex);
    std::vector<std::shared_ptr<CLLocationManager>> live;
    for (const auto& entry : registry.all) {
        if (auto manager = entry.weak.lock())
            live.push_back(std::move(manager));
    }
    return live;
}

// A status not named here counts as denied, and plain authorized is reported as authorizedAlways.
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

std::shared_ptr<CLLocationManager> CLLocationManager::make() {
    auto manager = std::make_shared<CLLocationManager>();
    auto& registry = updatingManagers();
    veltra::MutexLock lock(registry.mutex);
    // A manager built directly through the public constructor doesn't get into this list, so
    // authorizationDidChange() doesn't reach it.
    registry.all.push_back({manager.get(), manager});
    return manager;
}

CLLocationManager::CLLocationManager() = default;

CLLocationManager::~CLLocationManager() {
    updatingManagers().remove(this);
    auto& registry = updatingManagers();
    veltra::MutexLock lock(registry.mutex);
    std::erase_if(registry.all, [this](const auto& entry) { return entry.manager == this; });
}

CLAccuracyAuthorization CLLocationManager::accuracyAuthorization() const {
    auto& registry = updatingManagers();
    veltra::MutexLock lock(registry.mutex);
    // One setting for the whole device: setting it changes what each manager returns here.
    return registry.accuracy;
}

void CLLocationManager::setAccuracyAuthorization(CLAccuracyAuthorization accuracy) {
    auto& registry = updatingManagers();
    veltra::MutexLock lock(registry.mutex);
    registry.accuracy = accuracy;
}

bool CLLocationManager::pausesLocationUpdatesAutomatically() const {
    veltra::MutexLock lock(mutex_);
    return pausesAutomatically_;
}

void CLLocationManager::setPausesLocationUpdatesAutomatically(bool pauses) {
    veltra::MutexLock lock(mutex_);
    pausesAutomatically_ = pauses;
}

bool CLLocationManager::allowsBackgroundLocationUpdates() const {
    veltra::MutexLock lock(mutex_);
    return allowsBackgroundUpdates_;
}

void CLLocationManager::setAllowsBackgroundLocationUpdates(bool allows) {
    veltra::MutexLock lock(mutex_);
    allowsBackgroundUpdates_ = allows;
}

void CLLocationManager::authorizationDidChange() {
    for (auto& manager : allLiveManagers()) {
        // The block holds the manager strongly until it has run, and reads the status at that
        // moment. If the setting goes to denied and then to authorised before the main queue gets
        // to run, both callbacks report authorised.
        DispatchQueue::main()->async([manager] {
            if (auto delegate = manager->delegate())
                delegate->locationManagerDidChangeAuthorization(*manager, authorizationStatus());
        });
    }
}

bool CLLocationManager::locationServicesEnabled() {
    return PermissionCenter::shared().locationServicesEnabled();
}

CLAuthorizationStatus CLLocationManager::authorizationStatus() {
    return toStatus(PermissionCenter::shared().status(Permission::location));
}

std::shared_ptr<CLLocationManagerDelegate> CLLocationManager::delegate() const {
    veltra::MutexLock lock(mutex_);
    return delegate_.lock();
}

void CLLocationManager::setDelegate(std::weak_ptr<CLLocationManagerDelegate> delegate) {
    veltra::MutexLock lock(mutex_);
    delegate_ = std::move(delegate);
}

CLLocationAccuracy CLLocationManager::desiredAccuracy() const {
    veltra::MutexLock lock(mutex_);
    return desiredAccuracy_;
}

void CLLocationManager::setDesiredAccuracy(CLLocationAccuracy accuracy) {
    veltra::MutexLock lock(mutex_);
    desiredAccuracy_ = accuracy;
}

CLLocationDistance CLLocationManager::distanceFilter() const {
    veltra::MutexLock lock(mutex_);
    return distanceFilter_;
}

void CLLocationManager::setDistanceFilter(CLLocationDistance distance) {
    veltra::MutexLock lock(mutex_);
    distanceFilter_ = distance;
}

void CLLocationManager::requestWhenInUseAuthorization() {
    // Once anything is decided this does nothing, and the delegate gets no callback for the call.
    if (authorizationStatus() == CLAuthorizationStatus::notDetermined)
        requestAuthorization();
}

void CLLocationManager::requestAlwaysAuthorization() {
    const auto status = authorizationStatus();
    // When-in-use can still be raised to always, so it prompts again; denied and restricted don't.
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
        // The manager that asked hears the answer directly in the prompt's callback, before the
        // blocks for the others are queued.
        if (auto delegate = self->delegate()) {
            delegate->locationManagerDidChangeAuthorization(*self, toStatus(status));
        }
        // The answer is a change of the setting that every other manager hears as well.
        for (auto& manager : allLiveManagers()) {
            // Skipped because its delegate was told above; it would otherwise hear the same answer
            // twice.
            if (manager == self)
                continue;
            // Carries the status that was answered, where authorizationDidChange() reads the
            // current one on delivery.
            DispatchQueue::main()->async([manager, status] {
                if (auto delegate = manager->delegate())
                    delegate->locationManagerDidChangeAuthorization(*manager, toStatus(status));
            });
        }
    });
}

void CLLocationManager::startUpdatingLocation() {
    {
        veltra::MutexLock lock(mutex_);
        // Testing and setting the flag under one lock makes a second start a no-op, so it adds no
        // second registry entry and no fix is delivered twice.
        if (updating_)
            return;
        updating_ = true;
    }
    auto& registry = updatingManagers();
    std::optional<CLLocation> standing;
    {
        veltra::MutexLock lock(registry.mutex);
        registry.managers.push_back({this, weak_from_this()});
        // Copied under the lock, so the block below works on its own fix whatever
        // setStandingLocation() does later.
        standing = registry.standing;
    }
    if (!standing)
        return;
    DispatchQueue::main()->async([weakSelf = weak_from_this(), fix = *standing]() mutable {
        auto self = weakSelf.lock();
        // A manager stopped before the block runs gets no first fix.
        if (!self || !self->isUpdatingLocation())
            return;
        // Stamped on delivery, replacing whatever timestamp the standing location was stored with.
        fix.timestamp = Clock::current()->date();
        if (auto delegate = self->delegate())
            delegate->locationManagerDidUpdateLocations(*self, {fix});
    });
}

void CLLocationManager::setStandingLocation(std::optional<CLLocation> location) {
    auto& registry = updatingManagers();
    veltra::MutexLock lock(registry.mutex);
    // Read when a manager starts, so managers already updating aren't told of the new place.
    registry.standing = std::move(location);
}

void CLLocationManager::stopUpdatingLocation() {
    {
        veltra::MutexLock lock(mutex_);
        if (!updating_)
            return;
        // Queued deliveries test this flag when they run, so a fix queued before the stop is
        // dropped unless updating has started again by then.
        updating_ = false;
    }
    updatingManagers().remove(this);
}

bool CLLocationManager::isUpdatingLocation() const {
    veltra::MutexLock lock(mutex_);
    return updating_;
}

void CLLocationManager::deliverLocations(std::vector<CLLocation> locations) {
    for (auto& manager : liveUpdatingManagers()) {
        // Each block has its own copy of the fixes. The list is passed on as it is, so an empty
        // one still reaches the delegate.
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
        // An error doesn't end updating: the flag and the registry entry stay, and later fixes
        // still arrive.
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
    // Counts a snapshot of managers that are still alive, so one being destroyed is left out even
    // before its entry is removed.
    return liveUpdatingManagers().size();
}
