/*
 * Sends one coordinate at a time to the gazetteer and turns its HTTP answer into placemarks or a
 * CLError. A running request is a number, a stored completion and a task, guarded by mutex_.
 * Whichever of finish() and cancelGeocode() moves the completion out is the one that answers it,
 * so a completion can't be answered twice. The service URL is shared by the whole process and has
 * a mutex of its own.
 */
#include "Platform/CoreLocation/CLGeocoder.h"

#include <boost/json.hpp>
#include <cstdlib>

#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/DoubleDescription.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/URLLoading/URLSession.h"
#include "Platform/URLLoading/URLSessionTask.h"

namespace {

struct GeocoderService {
    veltra::Mutex mutex;
    bool set GUARDED_BY(mutex) = false;
    std::optional<URL> url GUARDED_BY(mutex);
};

GeocoderService& geocoderService() {
    static NoDestructor<GeocoderService> instance;
    return *instance;
}

// A missing key and a value of another type both give nullopt, so an entry whose "name" is a
// number is kept without a name, not rejected.
std::optional<std::string> placemarkText(const boost::json::object& object, const char* key) {
    const auto* value = object.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string(value->get_string());
}

std::optional<double> placemarkNumber(const boost::json::object& object, const char* key) {
    const auto* value = object.if_contains(key);
    // is_number() accepts integers too, so 52 and 52.0 give the same double.
    if (!value || !value->is_number())
        return std::nullopt;
    return value->to_number<double>();
}

}  // namespace

std::shared_ptr<CLGeocoder> CLGeocoder::make() {
    return std::make_shared<CLGeocoder>();
}

std::optional<URL> CLGeocoder::serviceURL() {
    auto& shared = geocoderService();
    veltra::MutexLock lock(shared.mutex);
    if (shared.set)
        return shared.url;
    // The environment is read on each call while no URL is set, and an empty variable counts as
    // none.
    const char* text = std::getenv(serviceURLVariable);
    if (!text || !*text)
        return std::nullopt;
    return URL::make(text);
}

void CLGeocoder::setServiceURL(std::optional<URL> url) {
    auto& shared = geocoderService();
    veltra::MutexLock lock(shared.mutex);
    // Passing nullopt clears the override, and serviceURL() goes back to the environment.
    shared.set = url.has_value();
    shared.url = std::move(url);
}

// nullopt means a malformed body, which the caller reports as a network error; an empty list is a
// valid answer that becomes geocodeFoundNoResult. So {"placemarks":[]} gives an empty list, while
// {"placemarks":[1]} gives nullopt.
std::optional<std::vector<CLPlacemark>> CLGeocoder::decodePlacemarks(std::string_view body) {
    boost::json::error_code error;
    const auto json = boost::json::parse(body, error);
    if (error || !json.is_object())
        return std::nullopt;
    const auto* list = json.as_object().if_contains("placemarks");
    if (!list || !list->is_array())
        return std::nullopt;
    std::vector<CLPlacemark> placemarks;
    for (const auto& entry : list->as_array()) {
        if (!entry.is_object())
            return std::nullopt;
        const auto& object = entry.as_object();
        CLPlacemark placemark{placemarkText(object, "name"), placemarkText(object, "locality"),
                              std::nullopt};
        const auto latitude = placemarkNumber(object, "latitude");
        const auto longitude = placemarkNumber(object, "longitude");
        // One coordinate without the other leaves the location empty; the placemark itself is
        // still added.
        if (latitude && longitude) {
            CLLocation location;
            location.coordinate = {*latitude, *longitude};
            placemark.location = location;
        }
        placemarks.push_back(std::move(placemark));
    }
    return placemarks;
}

void CLGeocoder::reverseGeocodeLocation(const CLLocation& location, CompletionHandler completion) {
    // The previous completion must be answered before the slot below is overwritten, or its caller
    // would never hear back.
    cancelGeocode();
    std::uint64_t request = 0;
    {
        veltra::MutexLock lock(mutex_);
        request = ++request_;
        completion_ = std::move(completion);
    }
    const auto base = serviceURL();
    auto components = base ? std::optional<URLComponents>(URLComponents(*base)) : std::nullopt;
    if (components) {
        auto path = components->path();
        // Base paths "/geo" and "/geo/" both end up as "/geo/reverse".
        if (!path.ends_with('/'))
            path += '/';
        components->setPath(path + "reverse");
        components->setQueryItems(std::vector<URLQueryItem>{
            {"latitude", doubleDescription(location.coordinate.latitude)},
            {"longitude", doubleDescription(location.coordinate.longitude)}});
    }
    const auto url = components ? components->url() : std::nullopt;
    if (!url) {
        finish(request, {}, makeCLError(CLError::network));
        return;
    }
    // The task's handler doesn't keep the geocoder alive. If the geocoder goes first, the stored
    // completion is destroyed without being called.
    std::weak_ptr<CLGeocoder> weak = weak_from_this();
    auto task = URLSession::shared()->dataTask(
        URLRequest(*url),
        [weak, request](std::optional<Bytes> body, URLResponsePtr response, ErrorPtr error) {
            auto self = weak.lock();
            if (!self)
                return;
            const auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
            if (error || !http || http->statusCode() != 200) {
                self->finish(request, {}, makeCLError(CLError::network));
                return;
            }
            // A missing body becomes empty text, which fails to parse and ends as a network error.
            const std::string text = body ? std::string(body->begin(), body->end()) : "";
            auto placemarks = decodePlacemarks(text);
            if (!placemarks) {
                self->finish(request, {}, makeCLError(CLError::network));
            } else if (placemarks->empty()) {
                self->finish(request, {}, makeCLError(CLError::geocodeFoundNoResult));
            } else {
                self->finish(request, std::move(*placemarks), nullptr);
            }
        });
    {
        veltra::MutexLock lock(mutex_);
        // Another thread may have started a newer request since the lock was released, and its
        // task must not be overwritten.
        if (request_ == request)
            task_ = task;
    }
    task->resume();
}

void CLGeocoder::cancelGeocode() {
    CompletionHandler completion;
    std::shared_ptr<URLSessionDataTask> task;
    {
        // Taken before the task is cancelled: the task's own failure then finds nothing to answer.
        veltra::MutexLock lock(mutex_);
        if (!completion_)
            return;
        completion = std::exchange(completion_, nullptr);
        task = std::exchange(task_, nullptr);
    }
    // Done without the lock, because the task's handler takes mutex_ in finish().
    if (task)
        task->cancel();
    answer(std::move(completion), {}, makeCLError(CLError::geocodeCanceled));
}

bool CLGeocoder::isGeocoding() const {
    veltra::MutexLock lock(mutex_);
    return completion_ != nullptr;
}

void CLGeocoder::finish(std::uint64_t request, std::vector<CLPlacemark> placemarks,
                        ErrorPtr error) {
    CompletionHandler completion;
    {
        veltra::MutexLock lock(mutex_);
        // The number rejects a late reply to an older request; the empty completion rejects one
        // that was cancelled with no successor.
        if (request != request_ || !completion_)
            return;
        completion = std::exchange(completion_, nullptr);
        task_ = nullptr;
    }
    answer(std::move(completion), std::move(placemarks), std::move(error));
}

void CLGeocoder::answer(CompletionHandler completion, std::vector<CLPlacemark> placemarks,
                        ErrorPtr error) {
    // Queued even when no URL could be built, so the completion doesn't run inside
    // reverseGeocodeLocation().
    DispatchQueue::main()->async([completion = std::move(completion),
                                  placemarks = std::move(placemarks),
                                  error = std::move(error)]() mutable {
        completion(std::move(placemarks), std::move(error));
    });
}
