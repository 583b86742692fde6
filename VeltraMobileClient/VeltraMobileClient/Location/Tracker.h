#pragma once
// One recorder's location manager: configures it from the recorder's settings, obtains or checks
// the location permission, insists on precise fixes, and hands every batch of fixes, and every
// reason to stop, to the recorder on the recorder's queue.

#include <functional>
#include <memory>
#include <vector>

#include "Platform/CoreLocation/CLLocationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderError.h"

class DispatchQueue;
class VKTOperationQueue;

namespace VeltraMobileClient {

class Tracker final : public CLLocationManagerDelegate,
                      public std::enable_shared_from_this<Tracker> {
  public:
    using StoppedHandler = std::function<void(const RecorderError&)>;
    using NextLocationsHandler = std::function<void(const std::vector<CLLocation>&)>;

    // Without a manager a new one is made on the main thread.
    Tracker(bool highAccuracy, std::weak_ptr<DispatchQueue> syncQueue,
            std::shared_ptr<CLLocationManager> locationManager, double distanceFilter);

    // On the recorder's queue.
    void setStoppedHandler(StoppedHandler handler) { stoppedHandler_ = std::move(handler); }
    void setNextLocationsHandler(NextLocationsHandler handler) {
        nextLocationsHandler_ = std::move(handler);
    }

    // Tracking, or a queued permission request while nothing is decided. Throws RecorderError.
    void start();
    void stop();

    const std::shared_ptr<CLLocationManager>& locationManager() const { return locationManager_; }
    bool waitingForAuthorization() const { return waitingForAuthorization_; }

    void locationManagerDidChangeAuthorization(CLLocationManager& manager,
                                               CLAuthorizationStatus status) override;
    void locationManagerDidUpdateLocations(CLLocationManager& manager,
                                           const std::vector<CLLocation>& locations) override;
    void locationManagerDidFailWithError(CLLocationManager& manager,
                                         const ErrorPtr& error) override;

  private:
    // Runs `work` on the recorder's queue, unless the queue is gone.
    void onSyncQueue(std::function<void(Tracker&)> work);
    void stopped(RecorderError::ErrorType type);

    StoppedHandler stoppedHandler_;
    NextLocationsHandler nextLocationsHandler_;
    std::weak_ptr<DispatchQueue> syncQueue_;
    std::shared_ptr<CLLocationManager> locationManager_;
    std::shared_ptr<VKTOperationQueue> operationQueue_;
    bool waitingForAuthorization_ = false;
};

}  // namespace VeltraMobileClient
