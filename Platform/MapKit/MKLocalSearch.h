#pragma once
// Address search: a completer that offers suggestions while a query is typed, a search that
// resolves one of them into map items, and the map items that open in the platform's map
// application. The simulated device asks the geocoder's gazetteer (`CLGeocoder::serviceURL()`,
// its "search" path), so a missing network or a failing service fail as on a device. Answers
// arrive on the main queue; a newer query or a cancel drops an older answer. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/MapKit/MKMapView.h"

class URLSessionDataTask;

inline constexpr const char* MKErrorDomain = "MKErrorDomain";
enum class MKError : std::int64_t { unknown = 1, serverFailure = 2, placemarkNotFound = 4 };
ErrorPtr makeMKError(MKError code);

struct MKLocalSearchCompletion {
    std::string title;
    std::string subtitle;
    bool operator==(const MKLocalSearchCompletion&) const = default;
};

class MKLocalSearchCompleter;

class MKLocalSearchCompleterDelegate {
  public:
    virtual ~MKLocalSearchCompleterDelegate() = default;
    virtual void completerDidUpdateResults(MKLocalSearchCompleter& completer) = 0;
    virtual void completerDidFailWithError(MKLocalSearchCompleter& completer,
                                           const ErrorPtr& error) = 0;
};

class MKLocalSearchCompleter : public std::enable_shared_from_this<MKLocalSearchCompleter> {
  public:
    static std::shared_ptr<MKLocalSearchCompleter> make() {
        return std::make_shared<MKLocalSearchCompleter>();
    }
    ~MKLocalSearchCompleter();

    std::shared_ptr<MKLocalSearchCompleterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MKLocalSearchCompleterDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const MKCoordinateRegion& region() const { return region_; }
    void setRegion(MKCoordinateRegion region) { region_ = region; }

    const std::string& queryFragment() const { return queryFragment_; }
    // Asks for the suggestions of the fragment; an empty fragment answers no suggestions.
    void setQueryFragment(std::string fragment);
    const std::vector<MKLocalSearchCompletion>& results() const { return results_; }
    // The running query is dropped unanswered.
    void cancel();
    bool isSearching() const { return task_ != nullptr; }

  private:
    void finish(std::uint64_t query, std::vector<MKLocalSearchCompletion> results, ErrorPtr error);

    std::weak_ptr<MKLocalSearchCompleterDelegate> delegate_;
    MKCoordinateRegion region_ = MKMapView::worldRegion();
    std::string queryFragment_;
    std::vector<MKLocalSearchCompletion> results_;
    std::uint64_t query_ = 0;
    std::shared_ptr<URLSessionDataTask> task_;
};

// A place to open in the platform's map application.
class MKMapItem {
  public:
    explicit MKMapItem(CLPlacemark placemark) : placemark_(std::move(placemark)) {}
    const CLPlacemark& placemark() const { return placemark_; }
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }

    // The platform map application's web link, the address it opens places under.
    static constexpr const char* mapsWebLink = "https://maps.apple.com/";
    // Hands the items to the map application as a web link of the first one (its coordinate
    // under "ll", its name under "q") opened through the application; false without items.
    static bool openMaps(const std::vector<MKMapItem>& items, const UserInfo& launchOptions = {});

  private:
    CLPlacemark placemark_;
    std::optional<std::string> name_;
};

struct MKLocalSearchRequest {
    std::string naturalLanguageQuery;
    std::optional<MKCoordinateRegion> region;
    MKLocalSearchRequest() = default;
    explicit MKLocalSearchRequest(const MKLocalSearchCompletion& completion)
        : naturalLanguageQuery(completion.subtitle.empty()
                                   ? completion.title
                                   : completion.title + " " + completion.subtitle) {}
};

class MKLocalSearch : public std::enable_shared_from_this<MKLocalSearch> {
  public:
    // The map items, empty when the error is set or nothing was found.
    using CompletionHandler = std::function<void(std::vector<MKMapItem>, ErrorPtr)>;

    static std::shared_ptr<MKLocalSearch> make(MKLocalSearchRequest request) {
        return std::make_shared<MKLocalSearch>(std::move(request));
    }
    explicit MKLocalSearch(MKLocalSearchRequest request) : request_(std::move(request)) {}

    const MKLocalSearchRequest& request() const { return request_; }
    // The search keeps itself alive until it answers.
    void start(CompletionHandler completion);
    // The answer is dropped.
    void cancel();
    bool isSearching() const { return task_ != nullptr; }

  private:
    MKLocalSearchRequest request_;
    std::uint64_t search_ = 0;
    std::shared_ptr<URLSessionDataTask> task_;
};
