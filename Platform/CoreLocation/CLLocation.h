#pragma once
// One location fix.

#include <chrono>
#include <string>

using CLLocationDegrees = double;
using CLLocationDistance = double;
// Metres; a negative accuracy marks an invalid value.
using CLLocationAccuracy = double;
// Degrees from true north; negative when unknown.
using CLLocationDirection = double;
// Metres per second; negative when unknown.
using CLLocationSpeed = double;

inline constexpr CLLocationAccuracy kCLLocationAccuracyBestForNavigation = -2;
inline constexpr CLLocationAccuracy kCLLocationAccuracyBest = -1;
inline constexpr CLLocationAccuracy kCLLocationAccuracyNearestTenMeters = 10;
inline constexpr CLLocationAccuracy kCLLocationAccuracyHundredMeters = 100;
inline constexpr CLLocationAccuracy kCLLocationAccuracyKilometer = 1000;

struct CLLocationCoordinate2D {
    CLLocationDegrees latitude = 0;
    CLLocationDegrees longitude = 0;
    bool operator==(const CLLocationCoordinate2D&) const = default;
};

struct CLLocation {
    CLLocationCoordinate2D coordinate{};
    CLLocationDistance altitude = 0;
    CLLocationAccuracy horizontalAccuracy = 0;
    CLLocationAccuracy verticalAccuracy = -1;
    CLLocationDirection course = -1;
    CLLocationSpeed speed = -1;
    std::chrono::system_clock::time_point timestamp{};
    bool operator==(const CLLocation&) const = default;
};

// "latitude,longitude", each number as the platform writes a double ("52.0,4.3").
std::string description(const CLLocationCoordinate2D& coordinate);
