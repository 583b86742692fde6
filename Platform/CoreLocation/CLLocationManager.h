#pragma once
// Location updates and location authorisation. Authorisation lives in the permission centre;
// fixes and errors come from the simulated device, which tests feed through deliverLocations()
// and deliverError(). Delegate callbacks arrive on the main queue.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/CoreLocation/CLLocation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"

class CLLocationManager;

enum class CLAuthorizationStatus : std::int32_t {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorizedAlways = 3,
    authorizedWhenInUse = 4,
};

enum class CLAccuracyAuthorization : std::int32_t { fullAccuracy = 0, reducedAccuracy = 1 };

inline constexpr const char* kCLErrorDomain = "kCLErrorDomain";
enum class CLError : std::int64_t {
    locationUnknown = 0,
    denied = 1,
    network = 2,
    geocodeFoundNoResult = 8,
    geocodeCanceled = 10,
};
ErrorPtr makeCLError(CLError code);

class CLLocationManagerDelegate {
  public:
    virtual ~CLLocationManagerDelegate() = default;
    virtual void locationManagerDidChangeAuthorization(CLLocationManager&, CLAuthorizationStatus) {}
    virtual void locationManagerDidUpdateLocations(CLLocationManager&,
                                                   const std::vector<CLLocation>&) {}
    virtual void locationManagerDidFailWithError(CLLocationManager&, const ErrorPtr&) {}
};

class CLLocationManager : public std::enable_shared_from_this<CLLocationManager> {
  public:
    static std::shared_ptr<CLLocationManager> make();
    CLLocationManager();
    ~CLLocationManager();

    static bool locationServicesEnabled();
    static CLAuthorizationStatus authorizationStatus();

    std::shared_ptr<CLLocationManagerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<CLLocationManagerDelegate> delegate);
    CLLocationAccuracy desiredAccuracy() const;
    void setDesiredAccuracy(CLLocationAccuracy accuracy);
    // Metres a fix must move before the next is delivered; the simulated device delivers every
    // fix handed to it.
    CLLocationDistance distanceFilter() const;
    void setDistanceFilter(CLLocationDistance distance);

    // Whether the user allows precise fixes; the simulated device's setting.
    CLAccuracyAuthorization accuracyAuthorization() const;
    static void setAccuracyAuthorization(CLAccuracyAuthorization accuracy);
    bool pausesLocationUpdatesAutomatically() const;
    void setPausesLocationUpdatesAutomatically(bool pauses);
    bool allowsBackgroundLocationUpdates() const;
    void setAllowsBackgroundLocationUpdates(bool allows);

    // Prompts when nothing is decided; every manager's delegate then hears the user's answer.
    void requestWhenInUseAuthorization();
    // Prompts when nothing is decided or only when-in-use is granted.
    void requestAlwaysAuthorization();

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const;

    // The simulated device: hands fixes, or an error, to every manager that is updating.
    static void deliverLocations(std::vector<CLLocation> locations);
    static void deliverError(ErrorPtr error);
    static std::size_t updatingManagerCount();
    // The user changed the location setting (the permission centre holds the new status): every
    // manager with a delegate hears the current status on the main queue.
    static void authorizationDidChange();
    // Where the simulated device stands: a manager that starts updating gets it as its first
    // fix, stamped with the current time. None: only delivered fixes.
    static void setStandingLocation(std::optional<CLLocation> location);

  private:
    void requestAuthorization();

    mutable veltra::Mutex mutex_;
    std::weak_ptr<CLLocationManagerDelegate> delegate_ GUARDED_BY(mutex_);
    CLLocationAccuracy desiredAccuracy_ GUARDED_BY(mutex_) = kCLLocationAccuracyBest;
    CLLocationDistance distanceFilter_ GUARDED_BY(mutex_) = -1;
    bool updating_ GUARDED_BY(mutex_) = false;
    bool pausesAutomatically_ GUARDED_BY(mutex_) = true;
    bool allowsBackgroundUpdates_ GUARDED_BY(mutex_) = false;
};
