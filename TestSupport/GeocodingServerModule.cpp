/*
 * Answers reverse geocoding from a list of places: the nearest one within `radius` metres of the
 * requested point becomes the single placemark. A test can add places, script a failure status, or
 * hold requests back with hold() until release(). The handler keeps mutex_ for its whole run
 * except while it waits, so the other methods can get in during a hold.
 */
#include "TestSupport/GeocodingServerModule.h"

#include <boost/json.hpp>
#include <charconv>
#include <cmath>
#include <numbers>

namespace {

std::optional<double> coordinate(const LocalServer::Request& request, const char* name) {
    if (!request.has_param(name))
        return std::nullopt;
    const auto text = request.get_param_value(name);
    double value = 0;
    // The whole text must be one number: "52.37abc" and an empty value are refused. from_chars()
    // also accepts "nan" and "inf", which the isfinite() check turns away.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Metres; the equirectangular approximation is exact enough at a few hundred metres.
double distance(double latitude1, double longitude1, double latitude2, double longitude2) {
    constexpr double earthRadius = 6'371'000;
    constexpr double toRadians = std::numbers::pi / 180;
    // Meridians draw together away from the equator, so the longitude difference shrinks by the
    // cosine of the mean latitude. Near 52.37 degrees, 0.001 degrees is about 111 m northwards but
    // only about 68 m eastwards.
    const double x =
        (longitude2 - longitude1) * toRadians * std::cos((latitude1 + latitude2) / 2 * toRadians);
    const double y = (latitude2 - latitude1) * toRadians;
    return std::sqrt(x * x + y * y) * earthRadius;
}

}  // namespace

// The first two places lie about 456 m apart, and the last has no locality, which leaves that
// field out of its placemark.
std::vector<GeocodingServerModule::Place> GeocodingServerModule::defaultGazetteer() {
    return {
        {"Damrak 1", "Amsterdam", 52.3759, 4.8975},
        {"Dam 1", "Amsterdam", 52.3731, 4.8926},
        {"Coolsingel 40", "Rotterdam", 51.9225, 4.4792},
        {"Pier 7", "", 51.9000, 4.3000},
    };
}

void GeocodingServerModule::addPlace(Place place) {
    std::lock_guard lock(mutex_);
    places_.push_back(std::move(place));
}

void GeocodingServerModule::setFailureStatus(std::optional<int> status) {
    std::lock_guard lock(mutex_);
    failureStatus_ = status;
}

void GeocodingServerModule::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void GeocodingServerModule::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    // Several requests may be waiting at once, so all of them are woken.
    released_.notify_all();
}

std::size_t GeocodingServerModule::reverseRequestCount() const {
    std::lock_guard lock(mutex_);
    return reverseRequests_;
}

void GeocodingServerModule::install(LocalServer& server) {
    server.on("GET", path_ + "/reverse",
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  std::unique_lock lock(mutex_);
                  // Counted before the wait, so a test can see that a held request has arrived.
                  ++reverseRequests_;
                  // Waiting gives up the mutex, without which release() could not get in. After 10
                  // s the request goes on even if still held, so a forgotten release() does not
                  // block it for good.
                  released_.wait_for(lock, std::chrono::seconds(10), [this] { return !held_; });
                  // Read after the wait, so a status set during a hold applies to the held
                  // requests; it also takes precedence over the coordinate check.
                  if (failureStatus_) {
                      response.status = *failureStatus_;
                      return;
                  }
                  const auto latitude = coordinate(request, "latitude");
                  const auto longitude = coordinate(request, "longitude");
                  if (!latitude || !longitude) {
                      response.status = 400;
                      response.set_content("latitude and longitude are required", "text/plain");
                      return;
                  }
                  const Place* nearest = nullptr;
                  // Starting at `radius` makes one variable both the range limit and the best
                  // distance so far. With places at 80 m and then 30 m in range, it drops to 80
                  // and then 30; on a tie the later place wins.
                  double nearestDistance = radius;
                  for (const auto& place : places_) {
                      const double d =
                          distance(*latitude, *longitude, place.latitude, place.longitude);
                      if (d <= nearestDistance) {
                          nearest = &place;
                          nearestDistance = d;
                      }
                  }
                  boost::json::array placemarks;
                  // With no place in range the answer is still 200, with an empty "placemarks"
                  // array. `nearest` points into places_, which cannot change while the lock is
                  // held.
                  if (nearest) {
                      boost::json::object placemark{{"name", nearest->name},
                                                    {"latitude", nearest->latitude},
                                                    {"longitude", nearest->longitude}};
                      if (!nearest->locality.empty())
                          placemark["locality"] = nearest->locality;
                      placemarks.push_back(std::move(placemark));
                  }
                  response.status = 200;
                  response.set_content(
                      boost::json::serialize(boost::json::object{{"placemarks", placemarks}}),
                      "application/json");
              });
}
