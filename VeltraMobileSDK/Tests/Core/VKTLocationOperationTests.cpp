/*
 * Runs VKTLocationOperation on a real operation queue while CLLocationManager's static functions
 * stand in for the device, delivering fixes or errors by hand. A test queues an operation, waits
 * until one manager is updating, makes a delivery or cancels, and pumps the main queue until the
 * operation finishes. Accepted fixes land in the fixture's handled list, which the operations of
 * one test share. Permission is process-wide state: the fixture grants it before a test and resets
 * it afterwards.
 */
#include <gtest/gtest.h>

#include "OperationTestSupport.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocationOperation.h"

namespace {

CLLocation fix(double accuracy) {
    return CLLocation{{52.1, 4.3}, 0, accuracy};
}

class VKTLocationOperationTest : public VeltraTest {
  protected:
    VKTLocationOperationTest() {
        PermissionCenter::shared().setStatus(Permission::location,
                                             PermissionStatus::authorizedWhenInUse);
    }
    ~VKTLocationOperationTest() override { PermissionCenter::shared().reset(); }

    std::shared_ptr<VKTLocationOperation> locate(double accuracy) {
        return std::make_shared<VKTLocationOperation>(
            accuracy, [this](const CLLocation& location) { handled.push_back(location); });
    }
    // Tests wait for this before they deliver or cancel, so that the event falls into a running
    // update and not before it.
    bool updating() {
        return pumpMainQueueUntil([] { return CLLocationManager::updatingManagerCount() == 1; });
    }

    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
    std::vector<CLLocation> handled;
};

TEST_F(VKTLocationOperationTest, TheLastFixOfABatchDecidesAndOnlyAnAccurateOneIsTaken) {
    auto operation = locate(100);
    queue->addOperation(operation);
    ASSERT_TRUE(updating());

    // The last accuracy, 150, is above the limit of 100, so the batch is dropped although its
    // first fix, 10, would have passed.
    CLLocationManager::deliverLocations({fix(10), fix(150)});  // the good one is not the last
    CLLocationManager::deliverLocations({});
    // Gives a wrongly accepted fix the chance to reach the handler before the list is checked for
    // emptiness.
    drainMainQueue();
    EXPECT_TRUE(handled.empty());
    EXPECT_FALSE(operation->isFinished());

    // The last accuracy, 100, meets the limit of 100. The handler gets that fix and not the
    // sharper 5 before it.
    CLLocationManager::deliverLocations({fix(500), fix(5), fix(100)});  // equal is good enough
    ASSERT_TRUE(finishes(operation));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].horizontalAccuracy, 100);
    EXPECT_TRUE(operation->errors().empty());
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 0u);
}

TEST_F(VKTLocationOperationTest, AManagerErrorEndsTheOperationWithIt) {
    auto operation = locate(100);
    queue->addOperation(operation);
    ASSERT_TRUE(updating());
    CLLocationManager::deliverError(makeCLError(CLError::network));
    ASSERT_TRUE(finishes(operation));
    ASSERT_EQ(operation->errors().size(), 1u);
    EXPECT_EQ(operation->errors()[0]->code(), 2);
    EXPECT_TRUE(handled.empty());
}

TEST_F(VKTLocationOperationTest, CancellingStopsTheRunAndLetsTheNextLocationOperationStart) {
    auto first = locate(100);
    auto second = locate(100);
    queue->addOperation(first);
    queue->addOperation(second);
    ASSERT_TRUE(updating());
    EXPECT_FALSE(second->isExecuting()) << "one update run at a time";

    first->cancel();
    ASSERT_TRUE(finishes(first));
    // Cancelling is no failure: the operation finishes without an error.
    EXPECT_TRUE(first->errors().empty());
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return second->isExecuting() && CLLocationManager::updatingManagerCount() == 1; }));
    CLLocationManager::deliverLocations({fix(1)});
    ASSERT_TRUE(finishes(second));
    // Both operations append to the same list, so one entry shows that the cancelled one added
    // nothing.
    EXPECT_EQ(handled.size(), 1u) << "only the second operation saw a fix";
}

TEST_F(VKTLocationOperationTest, WithoutPermissionNothingRuns) {
    // Replaces the status granted by the fixture, and must do so before the operation is queued,
    // as the condition is decided from then on.
    PermissionCenter::shared().setStatus(Permission::location, PermissionStatus::denied);
    auto operation = locate(100);
    queue->addOperation(operation);
    ASSERT_TRUE(finishes(operation));
    // A denied status ends the operation without prompting the user again.
    EXPECT_EQ(PermissionCenter::shared().promptCount(Permission::location), 0u);
    ASSERT_EQ(operation->errors().size(), 1u);
    EXPECT_EQ(operation->errors()[0]->localizedDescription(),
              "Condition VKTLocationCondition failed.");
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 0u);
}

}  // namespace
