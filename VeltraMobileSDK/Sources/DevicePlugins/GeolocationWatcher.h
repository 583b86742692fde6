#pragma once
// One running position request of a page, one-shot or watch: it owns a location manager, drives
// it through authorisation and updates, and reports valid fixes and errors to its handlers. A
// time-out timer on the process clock reports a time-out when no update or failure came within
// the request's time-out. Main thread.

#include <functional>
#include <memory>
#include <vector>

#include "Platform/CoreLocation/CLLocationManager.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/GeolocationPosition.h"

class VKTTimer;

class GeolocationWatcher : public CLLocationManagerDelegate,
                           public std::enable_shared_from_this<GeolocationWatcher> {
  public:
    using LocationHandler =
        std::function<void(GeolocationWatcher&, const std::vector<GeolocationPosition>&)>;
    using ErrorHandler = std::function<void(GeolocationWatcher&, const GeolocationError&)>;

    GeolocationWatcher(GeolocationOptions options,
                       std::shared_ptr<CLLocationManager> locationManager);
    // Stops the manager and the timer.
    ~GeolocationWatcher() override;

    const GeolocationOptions& options() const { return options_; }
    const std::shared_ptr<CLLocationManager>& locationManager() const { return locationManager_; }
    void setLocationHandler(LocationHandler handler) { locationHandler_ = std::move(handler); }
    void setErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

    void start();
    // Ends updates and the timer; the handlers are not called again.
    void stop();

    void locationManagerDidChangeAuthorization(CLLocationManager& manager,
                                               CLAuthorizationStatus status) override;
    void locationManagerDidUpdateLocations(CLLocationManager& manager,
                                           const std::vector<CLLocation>& locations) override;
    void locationManagerDidFailWithError(CLLocationManager& manager,
                                         const ErrorPtr& error) override;

  private:
    void restartTimer();
    void report(const GeolocationError& error);

    GeolocationOptions options_;
    std::shared_ptr<CLLocationManager> locationManager_;
    std::shared_ptr<VKTTimer> timer_;
    LocationHandler locationHandler_;
    ErrorHandler errorHandler_;
};
