/*
 * Answers reverse and forward geocoding requests from an in-memory list of places. Both handlers
 * first note the request, then wait out a hold, then apply the scripted failure status, and only
 * then read the coordinates and places. One mutex guards the list, the script and the records, so
 * a test thread can change them while the server runs. A handler keeps the mutex until its answer
 * is built, except while it waits, so pointers into the list stay valid.
 */
#include "LoopbackServer/GeocodingServerModule.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>
#include <numbers>
#include <utility>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NumberText.h"

namespace {

// Nothing for a parameter that is missing, not a number or not finite. A reverse request then gets
// 400, while a search merely goes unsorted.
std::optional<double> coordinate(const LocalServer::Request& request, const char* name) {
    if (!request.has_param(name))
        return std::nullopt;
    const auto value = parseDouble(request.get_param_value(name));
    // A NaN would compare false with every distance and break the strict ordering that the
    // search's sort needs.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// Metres; the equirectangular approximation is exact enough at a few hundred metres.
double distance(double latitude1, double longitude1, double latitude2, double longitude2) {
    constexpr double earthRadius = 6'371'000;
    constexpr double toRadians = std::numbers::pi / 180;
    // A degree of longitude shrinks with the cosine of the latitude: near 52.37 degrees, 0.0049
    // degrees are about 333 m, not the 545 m they span at the equator.
    const double x =
        (longitude2 - longitude1) * toRadians * std::cos((latitude1 + latitude2) / 2 * toRadians);
    const double y = (latitude2 - latitude1) * toRadians;
    return std::sqrt(x * x + y * y) * earthRadius;
}

// Splits at spaces and commas and lowers the case: "Damrak 1, Amsterdam" gives "damrak", "1",
// "amsterdam". Runs of separators give no empty words.
std::vector<std::string> gazetteerWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise never be pushed.
    for (const char c : text + " ") {
        if (c == ' ' || c == ',') {
            if (!word.empty())
                words.push_back(std::exchange(word, {}));
        } else {
            word += asciiLower(c);
        }
    }
    return words;
}

// Word order does not matter, and one word of the place may serve several of the query. "dam 1"
// finds both Dam 1 and Damrak 1, but "dam" does not find Rotterdam, since only beginnings count.
bool gazetteerMatches(const std::vector<std::string>& query,
                      const GeocodingServerModule::Place& place) {
    const auto words = gazetteerWords(place.name + " " + place.locality);
    return std::all_of(query.begin(), query.end(), [&](const std::string& wanted) {
        return std::any_of(words.begin(), words.end(),
                           [&](const std::string& word) { return word.starts_with(wanted); });
    });
}

boost::json::object gazetteerPlacemark(const GeocodingServerModule::Place& place) {
    boost::json::object placemark{
        {"name", place.name}, {"latitude", place.latitude}, {"longitude", place.longitude}};
    // A place without locality, such as Pier 7, gets no such key rather than an empty string.
    if (!place.locality.empty())
        placemark["locality"] = place.locality;
    return placemark;
}

}  // namespace

std::vector<GeocodingServerModule::Place> GeocodingServerModule::defaultGazetteer() {
    return {
        {"Damrak 1", "Amsterdam", 52.3759, 4.8975},
        {"Dam 1", "Amsterdam", 52.3731, 4.8926},
        {"Coolsingel 40", "Rotterdam", 51.9225, 4.4792},
        {"Pier 7", "", 51.9000, 4.3000},
    };
}

void GeocodingServerModule::addPlace(Place place) {
    veltra::MutexLock lock(mutex_);
    places_.push_back(std::move(place));
}

void GeocodingServerModule::setFailureStatus(std::optional<int> status) {
    veltra::MutexLock lock(mutex_);
    failureStatus_ = status;
}

void GeocodingServerModule::hold() {
    veltra::MutexLock lock(mutex_);
    held_ = true;
}

void GeocodingServerModule::release() {
    {
        veltra::MutexLock lock(mutex_);
        held_ = false;
    }
    // Several requests may be waiting, so all are woken, and after the mutex is free, since each
    // needs it to go on.
    released_.notify_all();
}

// Counts requests on arrival, so held, failed and rejected ones are included.
std::size_t GeocodingServerModule::reverseRequestCount() const {
    veltra::MutexLock lock(mutex_);
    return reverseRequests_;
}

// The handlers capture this module, so it must live as long as they can run; the server's
// install() taking a shared pointer keeps it.
void GeocodingServerModule::install(LocalServer& server) {
    server.on("GET", path_ + "/reverse",
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  veltra::MutexLock lock(mutex_);
                  // Counted before the wait, so a test can see that a held request has arrived.
                  ++reverseRequests_;
                  lock.waitFor(released_, std::chrono::seconds(10),
                               [this]() REQUIRES(mutex_) { return !held_; });
                  // Read after the wait, so a status set during a hold applies to the requests
                  // held.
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
                  // Starting at the radius rules out anything farther without a separate check.
                  double nearestDistance = radius;
                  for (const auto& place : places_) {
                      const double d =
                          distance(*latitude, *longitude, place.latitude, place.longitude);
                      // A place exactly at the radius still counts, and of two equally near the
                      // later one wins. Damrak 1 and Dam 1 lie about 456 m apart, so a point
                      // midway is within reach of both and the comparison decides.
                      if (d <= nearestDistance) {
                          nearest = &place;
                          nearestDistance = d;
                      }
                  }
                  boost::json::array placemarks;
                  if (nearest)
                      placemarks.push_back(gazetteerPlacemark(*nearest));
                  response.status = 200;
                  response.set_content(
                      boost::json::serialize(boost::json::object{{"placemarks", placemarks}}),
                      "application/json");
              });
    server.on("GET", path_ + "/search",
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  veltra::MutexLock lock(mutex_);
                  const auto query = request.get_param_value("query");
                  searchQueries_.push_back(query);
                  lock.waitFor(released_, std::chrono::seconds(10),
                               [this]() REQUIRES(mutex_) { return !held_; });
                  if (failureStatus_) {
                      response.status = *failureStatus_;
                      return;
                  }
                  const auto words = gazetteerWords(query);
                  std::vector<const Place*> found;
                  for (const auto& place : places_) {
                      // A query without words would match every place, as a test of all its words
                      // holds for none; it finds nothing instead.
                      if (!words.empty() && gazetteerMatches(words, place))
                          found.push_back(&place);
                  }
                  const auto latitude = coordinate(request, "latitude");
                  const auto longitude = coordinate(request, "longitude");
                  // Without a usable point, matches keep the gazetteer's order; the stable sort
                  // also keeps it among equally distant places.
                  if (latitude && longitude) {
                      std::stable_sort(found.begin(), found.end(), [&](auto* a, auto* b) {
                          return distance(*latitude, *longitude, a->latitude, a->longitude) <
                                 distance(*latitude, *longitude, b->latitude, b->longitude);
                      });
                  }
                  boost::json::array placemarks;
                  for (const auto* place : found)
                      placemarks.push_back(gazetteerPlacemark(*place));
                  response.status = 200;
                  response.set_content(
                      boost::json::serialize(boost::json::object{{"placemarks", placemarks}}),
                      "application/json");
              });
}

std::vector<std::string> GeocodingServerModule::searchQueries() const {
    veltra::MutexLock lock(mutex_);
    return searchQueries_;
}
