#pragma once
// A small gazetteer behind the simulated device's geocoder: GET <path>/reverse?latitude=&longitude=
// answers {"placemarks":[...]} with the named place nearest the point within its radius, or none;
// GET <path>/search?query=[&latitude=&longitude=] answers the places every word of whose query
// begins a word of their name or locality (ignoring case), the nearest to the point first.
// Scripted faults: a status for every answer, and a hold that keeps answers back until released.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Mutex.h"

class GeocodingServerModule : public LocalServerModule {
  public:
    struct Place {
        std::string name;
        std::string locality;  // empty: none
        double latitude = 0;
        double longitude = 0;
    };

    explicit GeocodingServerModule(std::string path = "/geocoding") : path_(std::move(path)) {}
    // Damrak 1 and Dam 1 in Amsterdam, Coolsingel 40 in Rotterdam, a harbour pier without
    // locality.
    static std::vector<Place> defaultGazetteer();

    void addPlace(Place place);
    // Every answer gets `status` with an empty body; nothing restores normal answers.
    void setFailureStatus(std::optional<int> status);
    // While held, answers wait (at most ten seconds) until released.
    void hold();
    void release();

    // The service URL for the geocoder: the server's URL of the path.
    const std::string& path() const { return path_; }
    std::size_t reverseRequestCount() const;
    // The queries of the searches, in order.
    std::vector<std::string> searchQueries() const;

    void install(LocalServer& server) override;

    // How near (metres) a point must be to a place to name it.
    static constexpr double radius = 250;

  private:
    // Set at construction, read-only after: not guarded.
    std::string path_;
    mutable veltra::Mutex mutex_;
    std::condition_variable released_;
    std::vector<Place> places_ GUARDED_BY(mutex_) = defaultGazetteer();
    std::optional<int> failureStatus_ GUARDED_BY(mutex_);
    bool held_ GUARDED_BY(mutex_) = false;
    std::size_t reverseRequests_ GUARDED_BY(mutex_) = 0;
    std::vector<std::string> searchQueries_ GUARDED_BY(mutex_);
};
