/*
 * Finds the device's position once per request, turns positions into addresses, and reads
 * coordinates from text. A position request keeps its handler in currentLocationHandler_ and goes
 * either straight to startUpdates or first through a permission request, after which the
 * authorization callback starts the updates. The location manager's callbacks end in answer, which
 * hands the handler one result and forgets it. Reverse geocoding is separate and shares none of
 * this state.
 */
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationUtils.h"

#include <charconv>

#include "VeltraMobileSDK/Sources/Core/VKTBlockOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTPermissionConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

namespace {

std::string_view trimmed(std::string_view piece) {
    const auto first = piece.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = piece.find_last_not_of(" \t");
    return piece.substr(first, last - first + 1);
}

// The whole text has to be a number, though fractions are accepted: "52.5" gives 52.5, while
// "52.5m" fails because parsing stops before the end.
std::optional<double> wholeNumber(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    // from_chars takes no leading "+", which the platform's conversion accepts.
    const char* begin = text.data();
    // "+5" is read as 5. In "+-5" the plus is kept, so that from_chars rejects the text instead of
    // reading -5.
    if (*begin == '+' && text.size() > 1 && text[1] != '-')
        ++begin;
    double value = 0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Together with isRefused this leaves one case open, a permission not yet decided, which is the
// one that leads to a request.
bool isAuthorized(CLAuthorizationStatus status) {
    return status == CLAuthorizationStatus::authorizedAlways ||
           status == CLAuthorizationStatus::authorizedWhenInUse;
}

bool isRefused(CLAuthorizationStatus status) {
    return status == CLAuthorizationStatus::restricted || status == CLAuthorizationStatus::denied;
}

}  // namespace

std::optional<CLLocationCoordinate2D> parseCoordinates(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // For "52.5, 13.4" the first comma is at 4, giving "52.5"; the search then starts at 5, finds
    // none and takes the rest, trimmed to "13.4". Empty pieces are skipped, so "1,,2" still has
    // two, but a piece of blanks is kept as empty and makes "1, ,2" fail with three.
    while (start <= text.size()) {
        const auto comma = std::min(text.find(',', start), text.size());
        if (comma > start)
            pieces.push_back(trimmed(text.substr(start, comma - start)));
        start = comma + 1;
    }
    if (pieces.size() != 2)
        return std::nullopt;
    const auto latitude = wholeNumber(pieces[0]);
    const auto longitude = wholeNumber(pieces[1]);
    if (!latitude || !longitude)
        return std::nullopt;
    return CLLocationCoordinate2D{*latitude, *longitude};
}

// The block has no work of its own and finishes at once; the request rests on the conditions,
// which are added before the operation is queued.
void requestWhenInUsePermission(VKTOperationQueue& queue) {
    auto request = std::make_shared<VKTBlockOperation>(
        [](VKTBlockOperation::Continuation finish) { finish(); });
    request->addCondition(
        std::make_shared<VKTLocationCondition>(VKTLocationCondition::UsageType::whenInUse));
    request->addCondition(std::make_shared<VKTMutuallyExclusive<CLLocationManager>>());
    queue.addOperation(request);
}

std::string coordinateText(const std::optional<CLLocationCoordinate2D>& coordinate) {
    return coordinate ? description(*coordinate) : std::string();
}

std::shared_ptr<LocationUtils> LocationUtils::make() {
    auto utils = std::make_shared<LocationUtils>();
    // Set here and not in the constructor, where no shared pointer to the object exists yet.
    utils->locationManager_->setDelegate(utils);
    return utils;
}

LocationUtils::LocationUtils()
    : locationManager_(CLLocationManager::make()),
      geocoder_(CLGeocoder::make()),
      operationQueue_(std::make_shared<VKTOperationQueue>()) {}

void LocationUtils::requestCurrentLocation(CurrentLocationHandler handler) {
    VKTPreconditionIsMainThread();
    const auto status = CLLocationManager::authorizationStatus();
    if (isRefused(status)) {
        currentLocationHandler_ = nullptr;
        handler(std::nullopt);
        return;
    }
    // One handler is held at a time: a new request replaces a waiting one, whose handler is then
    // not called.
    currentLocationHandler_ = std::move(handler);
    if (isAuthorized(status)) {
        startUpdates();
        return;
    }
    // A permission request is already under way, and its answer will serve the handler just
    // stored.
    if (waitingForAuthorization_)
        return;
    waitingForAuthorization_ = true;
    requestWhenInUsePermission(*operationQueue_);
}

void LocationUtils::reverseGeocode(const CLLocation& location,
                                   std::function<void(GeocodeResult)> completion) {
    VKTPreconditionIsMainThread();
    geocoder_->reverseGeocodeLocation(
        location,
        [completion = std::move(completion)](std::vector<CLPlacemark> placemarks, ErrorPtr error) {
            // Without a result the completion isn't called, so callers can't count on an answer to
            // each request.
            if (auto result = geocodeResult(placemarks, error))
                completion(std::move(*result));
        });
}

std::optional<LocationUtils::GeocodeResult> LocationUtils::geocodeResult(
    const std::vector<CLPlacemark>& placemarks, const ErrorPtr& error) {
    if (error)
        return GeocodeFailure{error};
    // Only the first placemark counts, and it needs a name, since the address is built from it: "1
    // Main St" in "Springfield" becomes "1 Main St, Springfield".
    if (placemarks.empty() || !placemarks.front().name)
        return std::nullopt;
    const auto& placemark = placemarks.front();
    auto address = *placemark.name;
    if (placemark.locality)
        address += ", " + *placemark.locality;
    return GeocodeSuccess{std::move(address), placemark};
}

void LocationUtils::locationManagerDidUpdateLocations(CLLocationManager& manager,
                                                      const std::vector<CLLocation>& locations) {
    VKTPreconditionIsMainThread();
    if (locations.empty())
        return;
    // One position is enough for a request, so updates stop at the first delivery. CoreLocation
    // puts the newest position last.
    manager.stopUpdatingLocation();
    answer(locations.back());
}

void LocationUtils::locationManagerDidFailWithError(CLLocationManager&, const ErrorPtr&) {
    VKTPreconditionIsMainThread();
    answer(std::nullopt);
}

void LocationUtils::locationManagerDidChangeAuthorization(CLLocationManager&,
                                                          CLAuthorizationStatus status) {
    VKTPreconditionIsMainThread();
    if (isRefused(status)) {
        answer(std::nullopt);
    } else if (isAuthorized(status) && waitingForAuthorization_) {
        waitingForAuthorization_ = false;
        startUpdates();
    }
}

void LocationUtils::startUpdates() {
    locationManager_->setDesiredAccuracy(kCLLocationAccuracyBest);
    // -1 is CoreLocation's value for no distance filter, so a device that isn't moving gets its
    // position too.
    locationManager_->setDistanceFilter(-1);
    locationManager_->startUpdatingLocation();
}

void LocationUtils::answer(std::optional<CLLocation> location) {
    // The member is emptied before the call, so a handler that asks again at once keeps its new
    // request, and a late callback finds nothing to answer.
    if (auto handler = std::exchange(currentLocationHandler_, nullptr))
        handler(std::move(location));
}
