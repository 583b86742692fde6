/*
 * Checks a location manager against scripted permission answers and against fixes and errors sent
 * to all updating managers. Answers and deliveries reach the recording delegate through the main
 * queue, so the tests pump it before reading the lists. The permission center is shared state and
 * is reset after each test.
 */
#include <gtest/gtest.h>

#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

struct RecordingDelegate : CLLocationManagerDelegate {
    std::vector<CLAuthorizationStatus> statuses;
    std::vector<CLLocation> locations;
    std::vector<ErrorPtr> errors;
    void locationManagerDidChangeAuthorization(CLLocationManager&,
                                               CLAuthorizationStatus status) override {
        statuses.push_back(status);
    }
    void locationManagerDidUpdateLocations(CLLocationManager&,
                                           const std::vector<CLLocation>& fixes) override {
        // Fixes are joined across callbacks, so the list counts locations and not deliveries.
        locations.insert(locations.end(), fixes.begin(), fixes.end());
    }
    void locationManagerDidFailWithError(CLLocationManager&, const ErrorPtr& error) override {
        errors.push_back(error);
    }
};

class CLLocationManagerTest : public ::testing::Test {
  protected:
    ~CLLocationManagerTest() override { PermissionCenter::shared().reset(); }
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<CLLocationManager> manager = CLLocationManager::make();
    // Members are set up in the order of their declaration, so the delegate and the manager both
    // exist when this body connects them. The fixture's pointer is what owns the delegate
    // throughout the test.
    CLLocationManagerTest() { manager->setDelegate(delegate); }
};

TEST_F(CLLocationManagerTest, AuthorisationRequestsPromptOnlyWhenTheyMayAndReportTheAnswer) {
    auto& center = PermissionCenter::shared();
    manager->requestWhenInUseAuthorization();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !delegate->statuses.empty(); }));
    // No answer was scripted, so this is the center's default: a grant for use of the app.
    EXPECT_EQ(delegate->statuses.back(), CLAuthorizationStatus::authorizedWhenInUse);

    manager->requestWhenInUseAuthorization();
    EXPECT_EQ(center.promptCount(Permission::location), 1u) << "decided: nothing to ask";

    // A when-in-use grant can still be raised. The scripted "authorized" answer to the second kind
    // of request becomes authorizedAlways.
    center.setAnswer(Permission::location, PermissionStatus::authorized);
    manager->requestAlwaysAuthorization();  // the upgrade
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate->statuses.size() == 2; }));
    EXPECT_EQ(CLLocationManager::authorizationStatus(), CLAuthorizationStatus::authorizedAlways);
}

TEST_F(CLLocationManagerTest, OnlyUpdatingManagersReceiveFixesAndErrors) {
    // Sent before updating starts, this fix is dropped and not kept for later: the count further
    // down is 1, not 2.
    CLLocationManager::deliverLocations({CLLocation{{1, 2}, 0, 5}});
    drainMainQueue();
    EXPECT_TRUE(delegate->locations.empty());

    manager->startUpdatingLocation();
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 1u);
    CLLocationManager::deliverLocations({CLLocation{{1, 2}, 0, 5}});
    CLLocationManager::deliverError(makeCLError(CLError::locationUnknown));
    // The error was sent after the fix, so waiting for the error leaves time for both to arrive.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !delegate->errors.empty(); }));
    EXPECT_EQ(delegate->locations.size(), 1u);
    EXPECT_EQ(delegate->errors[0]->domain(), kCLErrorDomain);

    manager->stopUpdatingLocation();
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 0u);
    // Updating starts again so that the manager is registered when it is released; otherwise the
    // count would be 0 already.
    manager->startUpdatingLocation();
    manager.reset();
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 0u)
        << "a released manager leaves the registry";
}

}  // namespace
