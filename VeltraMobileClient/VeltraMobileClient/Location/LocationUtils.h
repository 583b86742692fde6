#pragma once
// What the location fields stand on: the coordinate text in which coordinates travel between the
// native views and the engine's location widget, the device's current position (asking for
// permission when needed), and reverse geocoding into an address text. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/CoreLocation/CLGeocoder.h"
#include "Platform/CoreLocation/CLLocationManager.h"

class VKTOperationQueue;

// "latitude,longitude": empty pieces dropped, spaces and tabs trimmed, exactly two numbers, each
// read whole in the C locale. No range check.
std::optional<CLLocationCoordinate2D> parseCoordinates(std::string_view text);
// The coordinate's text, or the empty text for none.
std::string coordinateText(const std::optional<CLLocationCoordinate2D>& coordinate);

// Asks the user for when-in-use location permission through the queue's conditions; the answer
// reaches every location manager's delegate.
void requestWhenInUsePermission(VKTOperationQueue& queue);

class LocationUtils final : public CLLocationManagerDelegate,
                            public std::enable_shared_from_this<LocationUtils> {
  public:
    struct GeocodeSuccess {
        std::string address;
        CLPlacemark placemark;
    };
    struct GeocodeFailure {
        ErrorPtr error;
    };
    using GeocodeResult = std::variant<GeocodeSuccess, GeocodeFailure>;
    using CurrentLocationHandler = std::function<void(std::optional<CLLocation>)>;

    static std::shared_ptr<LocationUtils> make();
    LocationUtils();

    // Answers `handler` once; a request still pending is dropped unanswered.
    void requestCurrentLocation(CurrentLocationHandler handler);
    // The completion is not called when the first placemark is missing or has no name.
    void reverseGeocode(const CLLocation& location, std::function<void(GeocodeResult)> completion);
    // The error, else "name" or "name, locality" of the first placemark; none when it has no
    // name.
    static std::optional<GeocodeResult> geocodeResult(const std::vector<CLPlacemark>& placemarks,
                                                      const ErrorPtr& error);

    const std::shared_ptr<CLLocationManager>& locationManager() const { return locationManager_; }
    const std::shared_ptr<CLGeocoder>& geocoder() const { return geocoder_; }
    bool waitingForAuthorization() const { return waitingForAuthorization_; }

    void locationManagerDidUpdateLocations(CLLocationManager& manager,
                                           const std::vector<CLLocation>& locations) override;
    void locationManagerDidFailWithError(CLLocationManager& manager,
                                         const ErrorPtr& error) override;
    void locationManagerDidChangeAuthorization(CLLocationManager& manager,
                                               CLAuthorizationStatus status) override;

  private:
    void startUpdates();
    void answer(std::optional<CLLocation> location);

    std::shared_ptr<CLLocationManager> locationManager_;
    std::shared_ptr<CLGeocoder> geocoder_;
    CurrentLocationHandler currentLocationHandler_;
    bool waitingForAuthorization_ = false;
    std::shared_ptr<VKTOperationQueue> operationQueue_;
};
