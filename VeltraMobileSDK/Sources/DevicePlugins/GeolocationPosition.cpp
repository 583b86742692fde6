#include "VeltraMobileSDK/Sources/DevicePlugins/GeolocationPosition.h"

#include <boost/json.hpp>

#include <chrono>
#include <cmath>

#include "Platform/Foundation/PropertyList.h"

namespace json = boost::json;

namespace {

std::optional<double> number(const PropertyList::Dictionary& options, std::string_view key) {
    const auto* value = options.find(key);
    if (!value)
        return std::nullopt;
    if (const auto* integer = value->integerValue())
        return static_cast<double>(*integer);
    if (const auto* real = value->realValue())
        return *real;
    return std::nullopt;
}

// Milliseconds of the page as seconds: at least 0.
double seconds(std::optional<double> milliseconds) {
    if (!milliseconds)
        return INFINITY;
    const double value = *milliseconds / 1000;
    return value > 0 ? value : 0;
}

std::optional<double> positive(double value) {
    return value > 0 ? std::optional(value) : std::nullopt;
}

json::value orNull(const std::optional<double>& value) {
    return value ? json::value(*value) : json::value(nullptr);
}

}  // namespace

GeolocationOptions GeolocationOptions::from(const PropertyList& value) {
    GeolocationOptions options;
    const auto* dictionary = value.dictionaryValue();
    if (!dictionary)
        return options;
    if (const auto* high = dictionary->find("enableHighAccuracy"); high && high->boolValue())
        options.enableHighAccuracy = *high->boolValue();
    options.timeout = seconds(number(*dictionary, "timeout"));
    options.maximumAge = seconds(number(*dictionary, "maximumAge"));
    return options;
}

GeolocationPosition GeolocationPosition::from(const CLLocation& location) {
    GeolocationPosition position;
    position.coords.latitude = location.coordinate.latitude;
    position.coords.longitude = location.coordinate.longitude;
    position.coords.altitude = location.altitude;
    position.coords.accuracy = location.horizontalAccuracy;
    position.coords.altitudeAccuracy = positive(location.verticalAccuracy);
    position.coords.heading = positive(location.course);
    position.coords.speed = positive(location.speed);
    position.timestamp =
        std::chrono::duration<double>(location.timestamp.time_since_epoch()).count();
    return position;
}

json::object GeolocationPosition::json() const {
    return {{"coords",
             {{"latitude", coords.latitude},
              {"longitude", coords.longitude},
              {"altitude", orNull(coords.altitude)},
              {"accuracy", coords.accuracy},
              {"altitudeAccuracy", orNull(coords.altitudeAccuracy)},
              {"heading", orNull(coords.heading)},
              {"speed", orNull(coords.speed)}}},
            {"timestamp", timestamp * 1000}};
}

std::string GeolocationError::message() const {
    switch (code_) {
        case Code::permissionDenied:
            return "Location Services are disabled for this application";
        case Code::positionUnavailable:
            return message_;
        case Code::timeout:
            return "Location acquisition timed out";
    }
    return message_;
}

json::object GeolocationError::json() const {
    return {{"PERMISSION_DENIED", 1},
            {"POSITION_UNAVAILABLE", 2},
            {"TIMEOUT", 3},
            {"code", static_cast<std::int64_t>(code_)},
            {"message", message()}};
}
