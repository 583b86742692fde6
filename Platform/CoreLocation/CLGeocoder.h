#pragma once
// Reverse geocoding: turns a coordinate into the places there. The simulated device asks a
// gazetteer service over HTTP (the URL from "VELTRA_GEOCODER_URL", or set by the program), so a
// missing network or an unknown place fail as they do on a device: kCLErrorDomain's network
// error, or "found no result". Completions arrive on the main queue.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLLocation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URL.h"

class URLSessionDataTask;

struct CLPlacemark {
    std::optional<std::string> name;
    std::optional<std::string> locality;
    std::optional<CLLocation> location;
    bool operator==(const CLPlacemark&) const = default;
};

class CLGeocoder : public std::enable_shared_from_this<CLGeocoder> {
  public:
    static constexpr const char* serviceURLVariable = "VELTRA_GEOCODER_URL";
    // An empty list exactly when the error is set.
    using CompletionHandler = std::function<void(std::vector<CLPlacemark>, ErrorPtr)>;

    static std::shared_ptr<CLGeocoder> make();

    // One request at a time: a new one cancels the running one, whose completion then gets
    // geocodeCanceled.
    void reverseGeocodeLocation(const CLLocation& location, CompletionHandler completion);
    // The running request's completion gets geocodeCanceled.
    void cancelGeocode();
    bool isGeocoding() const;

    // The gazetteer every geocoder asks; the environment's URL until set.
    static std::optional<URL> serviceURL();
    static void setServiceURL(std::optional<URL> url);

    // The answer body of the service: {"placemarks":[{"name","locality","latitude","longitude"}]}.
    static std::optional<std::vector<CLPlacemark>> decodePlacemarks(std::string_view body);

  private:
    // Answers the request if it is still the running one.
    void finish(std::uint64_t request, std::vector<CLPlacemark> placemarks, ErrorPtr error);
    static void answer(CompletionHandler completion, std::vector<CLPlacemark> placemarks,
                       ErrorPtr error);

    mutable veltra::Mutex mutex_;
    std::uint64_t request_ GUARDED_BY(mutex_) = 0;
    CompletionHandler completion_ GUARDED_BY(mutex_);
    std::shared_ptr<URLSessionDataTask> task_ GUARDED_BY(mutex_);
};
