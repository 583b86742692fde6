#pragma once
// The values the page's navigator.geolocation exchanges with the native side: the options of a
// request, a position and an error, with their page (JSON) forms.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <boost/json/fwd.hpp>

#include "Platform/CoreLocation/CLLocation.h"

class PropertyList;

struct GeolocationOptions {
    bool enableHighAccuracy = false;
    // Seconds; infinite when the page gave none.
    double timeout = INFINITY;
    double maximumAge = INFINITY;

    // From the page's options object (milliseconds); anything but an object gives the defaults,
    // a value of another type its default, a negative or NaN number 0.
    static GeolocationOptions from(const PropertyList& options);
};

struct GeolocationPosition {
    struct Coordinates {
        double latitude = 0;
        double longitude = 0;
        std::optional<double> altitude;
        double accuracy = 0;
        std::optional<double> altitudeAccuracy;
        std::optional<double> heading;
        std::optional<double> speed;
    };

    Coordinates coords;
    // Seconds since 1970.
    double timestamp = 0;

    static GeolocationPosition from(const CLLocation& location);
    // {"coords": {...}, "timestamp": milliseconds}; an empty field is null.
    boost::json::object json() const;
};

class GeolocationError {
  public:
    enum class Code : std::int64_t { permissionDenied = 1, positionUnavailable = 2, timeout = 3 };

    static GeolocationError permissionDenied() { return {Code::permissionDenied, {}}; }
    static GeolocationError positionUnavailable(std::string message) {
        return {Code::positionUnavailable, std::move(message)};
    }
    static GeolocationError timeout() { return {Code::timeout, {}}; }

    Code code() const { return code_; }
    std::string message() const;
    // The W3C constants beside "code" and "message".
    boost::json::object json() const;

  private:
    GeolocationError(Code code, std::string message) : code_(code), message_(std::move(message)) {}

    Code code_;
    std::string message_;
};
