// What stops a recorder's tracker when its location manager fails: only the platform's "denied"
// of the location errors, as a permission error; every other failure leaves the tracking on.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/Foundation/Dispatch.h"
#include "TestSupport/FastForward.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/Tracker.h"

namespace {

using VeltraMobileClient::RecorderError;
using VeltraMobileClient::Tracker;

using TrackerTest = VeltraTest;

TEST_F(TrackerTest, OnlyTheDeniedLocationErrorStopsTheTracking) {
    struct Case {
        const char* name;
        ErrorPtr error;
        std::vector<std::string> stops;
    };
    const Case cases[] = {
        {"denied", makeCLError(CLError::denied), {"LocationServicesPermission"}},
        {"location unknown", makeCLError(CLError::locationUnknown), {}},
        {"network", makeCLError(CLError::network), {}},
        {"the denied code of another domain",
         makeError("qx.OtherDomain", static_cast<std::int64_t>(CLError::denied), "qx"),
         {}},
        {"no error", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = DispatchQueue::make("qx.recorder");
        auto manager = CLLocationManager::make();
        auto tracker = std::make_shared<Tracker>(true, queue, manager, 0);
        std::mutex mutex;
        std::vector<std::string> stops;
        queue->sync([&] {
            tracker->setStoppedHandler([&](const RecorderError& error) {
                std::lock_guard lock(mutex);
                stops.push_back(error.name());
            });
        });
        tracker->locationManagerDidFailWithError(*manager, c.error);
        ASSERT_TRUE(fastForwardBy(std::chrono::seconds(1)));
        std::lock_guard lock(mutex);
        EXPECT_EQ(stops, c.stops);
    }
}

}  // namespace
