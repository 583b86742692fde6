#pragma once
// Opens a place in a navigation application: the platform's map application or Google Maps,
// asking the user with an alert when the device has both and doing nothing when it has neither.
// Main thread only.

#include <memory>
#include <string>

#include "Platform/CoreLocation/CLLocation.h"

class VKTOperationQueue;

class MapLinkHandler {
  public:
    static constexpr const char* googleMapsScheme = "comgooglemaps";

    // Made on first use; lives for the process.
    static MapLinkHandler& shared();
    MapLinkHandler();

    // The queue that shows the choice.
    const std::shared_ptr<VKTOperationQueue>& operationQueue() const { return operationQueue_; }

    void open(CLLocationCoordinate2D coordinate);
    // False for a text that is not a URL.
    static bool canOpen(const std::string& url);
    // Only while the platform's map application can still be opened.
    void openInPlatformMaps(CLLocationCoordinate2D coordinate, const std::string& name);
    // Only while Google Maps can still be opened.
    void openInGoogleMaps(CLLocationCoordinate2D coordinate);

  private:
    std::shared_ptr<VKTOperationQueue> operationQueue_;
};
