#pragma once
// Obtains one location fix of a requested accuracy: waits for when-in-use permission, runs one
// update run at a time across the process, hands the first fix that is accurate enough to the
// handler and finishes. A manager error ends it with that error; there is no time-out of its own.

#include <functional>
#include <memory>
#include <mutex>

#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"

class VKTLocationOperation : public VKTOperation, public CLLocationManagerDelegate {
  public:
    using LocationHandler = std::function<void(const CLLocation&)>;

    VKTLocationOperation(CLLocationAccuracy accuracy, LocationHandler locationHandler);

    CLLocationAccuracy accuracy() const { return accuracy_; }

    // Stops the update run on the main queue and finishes a running operation, then cancels.
    void cancel() override;

    void locationManagerDidUpdateLocations(CLLocationManager& manager,
                                           const std::vector<CLLocation>& locations) override;
    void locationManagerDidFailWithError(CLLocationManager& manager,
                                         const ErrorPtr& error) override;

  protected:
    void execute() override;

  private:
    // Stops and releases the manager; the one that was running, if any.
    std::shared_ptr<CLLocationManager> takeManager();

    // Set at construction, read-only after: not guarded.
    CLLocationAccuracy accuracy_;
    LocationHandler handler_;
    veltra::Mutex mutex_;
    std::shared_ptr<CLLocationManager> manager_ GUARDED_BY(mutex_);
};
