#include "Platform/MapKit/MKLocalSearch.h"

#include <utility>

#include "Platform/CoreLocation/CLGeocoder.h"
#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/DoubleDescription.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/URLLoading/URLSession.h"
#include "Platform/URLLoading/URLSessionTask.h"

namespace {

// The gazetteer's search for a query near a point; none without a service.
std::optional<URL> mapSearchURL(const std::string& query,
                                const std::optional<MKCoordinateRegion>& region) {
    const auto base = CLGeocoder::serviceURL();
    if (!base)
        return std::nullopt;
    URLComponents components(*base);
    auto path = components.path();
    if (!path.ends_with('/'))
        path += '/';
    components.setPath(path + "search");
    std::vector<URLQueryItem> items{{"query", query}};
    if (region) {
        items.push_back({"latitude", doubleDescription(region->center.latitude)});
        items.push_back({"longitude", doubleDescription(region->center.longitude)});
    }
    components.setQueryItems(items);
    return components.url();
}

using MapSearchAnswer = std::function<void(std::vector<CLPlacemark>, ErrorPtr)>;

// Asks the gazetteer; the answer comes on the main queue. A service out of reach is the
// network error, a failing one the server failure.
std::shared_ptr<URLSessionDataTask> startMapSearch(const std::string& query,
                                                   const std::optional<MKCoordinateRegion>& region,
                                                   MapSearchAnswer answer) {
    const auto url = mapSearchURL(query, region);
    if (!url) {
        DispatchQueue::main()->async(
            [answer = std::move(answer)] { answer({}, makeCLError(CLError::network)); });
        return nullptr;
    }
    auto task = URLSession::shared()->dataTask(
        URLRequest(*url), [answer = std::move(answer)](std::optional<Bytes> body,
                                                       URLResponsePtr response, ErrorPtr error) {
            std::vector<CLPlacemark> placemarks;
            ErrorPtr failure;
            const auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
            if (error || !http) {
                failure = makeCLError(CLError::network);
            } else if (http->statusCode() != 200) {
                failure = makeMKError(MKError::serverFailure);
            } else {
                const std::string text = body ? std::string(body->begin(), body->end()) : "";
                auto decoded = CLGeocoder::decodePlacemarks(text);
                if (decoded)
                    placemarks = std::move(*decoded);
                else
                    failure = makeMKError(MKError::serverFailure);
            }
            DispatchQueue::main()->async([answer, placemarks = std::move(placemarks),
                                          failure = std::move(failure)]() mutable {
                answer(std::move(placemarks), std::move(failure));
            });
        });
    task->resume();
    return task;
}

}  // namespace

ErrorPtr makeMKError(MKError code) {
    return std::make_shared<const Error>(MKErrorDomain, static_cast<std::int64_t>(code));
}

MKLocalSearchCompleter::~MKLocalSearchCompleter() {
    if (task_)
        task_->cancel();
}

void MKLocalSearchCompleter::setQueryFragment(std::string fragment) {
    veltra::checkOnMainThread();
    queryFragment_ = std::move(fragment);
    cancel();
    const std::uint64_t query = query_;
    if (queryFragment_.empty()) {
        DispatchQueue::main()->async([weak = weak_from_this(), query] {
            if (auto self = weak.lock())
                self->finish(query, {}, nullptr);
        });
        return;
    }
    task_ = startMapSearch(
        queryFragment_, region_,
        [weak = weak_from_this(), query](std::vector<CLPlacemark> placemarks, ErrorPtr error) {
            auto self = weak.lock();
            if (!self)
                return;
            std::vector<MKLocalSearchCompletion> results;
            for (const auto& placemark : placemarks) {
                if (placemark.name)
                    results.push_back({*placemark.name, placemark.locality.value_or("")});
            }
            self->finish(query, std::move(results), std::move(error));
        });
}

void MKLocalSearchCompleter::cancel() {
    veltra::checkOnMainThread();
    ++query_;
    if (auto task = std::exchange(task_, nullptr))
        task->cancel();
}

void MKLocalSearchCompleter::finish(std::uint64_t query,
                                    std::vector<MKLocalSearchCompletion> results, ErrorPtr error) {
    if (query != query_)
        return;
    task_ = nullptr;
    auto delegate = delegate_.lock();
    if (error) {
        if (delegate)
            delegate->completerDidFailWithError(*this, error);
        return;
    }
    results_ = std::move(results);
    if (delegate)
        delegate->completerDidUpdateResults(*this);
}

bool MKMapItem::openMaps(const std::vector<MKMapItem>& items, const UserInfo& launchOptions) {
    if (items.empty())
        return false;
    const auto& item = items.front();
    URLComponents components(*URL::make(mapsWebLink));
    std::vector<URLQueryItem> query;
    if (item.placemark().location) {
        const auto& coordinate = item.placemark().location->coordinate;
        query.push_back({"ll", doubleDescription(coordinate.latitude) + "," +
                                   doubleDescription(coordinate.longitude)});
    }
    if (const auto name = item.name() ? item.name() : item.placemark().name)
        query.push_back({"q", *name});
    components.setQueryItems(query);
    const auto url = components.url();
    if (!url)
        return false;
    UIApplication::shared()->open(*url, launchOptions, [](bool) {});
    return true;
}

void MKLocalSearch::start(CompletionHandler completion) {
    veltra::checkOnMainThread();
    cancel();
    const std::uint64_t search = search_;
    task_ = startMapSearch(request_.naturalLanguageQuery, request_.region,
                           [self = shared_from_this(), search, completion = std::move(completion)](
                               std::vector<CLPlacemark> placemarks, ErrorPtr error) {
                               if (search != self->search_)
                                   return;
                               self->task_ = nullptr;
                               std::vector<MKMapItem> items;
                               for (auto& placemark : placemarks)
                                   items.emplace_back(std::move(placemark));
                               completion(std::move(items), std::move(error));
                           });
}

void MKLocalSearch::cancel() {
    veltra::checkOnMainThread();
    ++search_;
    if (auto task = std::exchange(task_, nullptr))
        task->cancel();
}
