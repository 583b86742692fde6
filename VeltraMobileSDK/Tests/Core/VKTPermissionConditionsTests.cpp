#include <gtest/gtest.h>

#include "OperationTestSupport.h"
#include "Platform/Permissions/AVAudioSession.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTPermissionConditions.h"

namespace {

class VKTPermissionConditionsTest : public VeltraTest {
  protected:
    ~VKTPermissionConditionsTest() override {
        PermissionCenter::shared().reset();
        VKTPermissionRequest::setTimeout(120);
    }
    PermissionCenter& center = PermissionCenter::shared();
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();

    std::shared_ptr<TestOperation> guarded(VKTOperationConditionPtr condition) {
        auto operation = TestOperation::make();
        operation->addCondition(std::move(condition));
        return operation;
    }
};

TEST_F(VKTPermissionConditionsTest, ACameraGuardedOperationPromptsOnceThenRuns) {
    auto operation = guarded(std::make_shared<VKTCameraCondition>(AVMediaTypeVideo));
    queue->addOperation(operation);
    ASSERT_TRUE(finishes(operation));
    EXPECT_EQ(center.promptCount(Permission::camera), 1u);
    EXPECT_EQ(operation->executions, 1);
    EXPECT_TRUE(operation->errors().empty());
}

TEST_F(VKTPermissionConditionsTest, ADeniedCameraFailsTheConditionWithoutAPrompt) {
    center.setStatus(Permission::camera, PermissionStatus::denied);
    auto operation = guarded(std::make_shared<VKTCameraCondition>(AVMediaTypeVideo));
    queue->addOperation(operation);
    ASSERT_TRUE(finishes(operation));
    EXPECT_EQ(center.promptCount(Permission::camera), 0u);
    EXPECT_EQ(operation->executions, 0);
    ASSERT_EQ(operation->errors().size(), 1u);
    const auto& error = *operation->errors()[0];
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(error.localizedDescription(), "Condition VKTCameraCondition failed.");
    EXPECT_EQ(error.userInfo().size(), 1u) << "nothing but the description";
}

TEST_F(VKTPermissionConditionsTest, AnUndecidedCameraThatTheUserDeniesFails) {
    center.setAnswer(Permission::camera, PermissionStatus::denied);
    auto operation = guarded(std::make_shared<VKTCameraCondition>(AVMediaTypeVideo));
    queue->addOperation(operation);
    ASSERT_TRUE(finishes(operation));
    EXPECT_EQ(center.promptCount(Permission::camera), 1u);
    ASSERT_EQ(operation->errors().size(), 1u);
    EXPECT_EQ(operation->errors()[0]->localizedDescription(),
              "Condition VKTCameraCondition failed.");
}

TEST_F(VKTPermissionConditionsTest, TwoCameraGuardedOperationsShareOnePrompt) {
    auto first = guarded(std::make_shared<VKTCameraCondition>(AVMediaTypeVideo));
    auto second = guarded(std::make_shared<VKTCameraCondition>(AVMediaTypeVideo));
    queue->addOperation(first);
    queue->addOperation(second);
    ASSERT_TRUE(finishes(first));
    ASSERT_TRUE(finishes(second));
    EXPECT_EQ(center.promptCount(Permission::camera), 1u);
    EXPECT_EQ(first->executions + second->executions, 2);
}

TEST_F(VKTPermissionConditionsTest, EachPermissionReadsItsOwnStatusAndReportsItsEntries) {
    center.setStatus(Permission::contacts, PermissionStatus::denied);
    center.setStatus(Permission::calendarReminders, PermissionStatus::restricted);
    center.setStatus(Permission::photos, PermissionStatus::limited);
    center.setStatus(Permission::microphone, PermissionStatus::authorized);
    auto contacts = guarded(std::make_shared<VKTContactsCondition>(CNEntityType::contacts));
    auto calendar = guarded(std::make_shared<VKTCalendarCondition>(EKEntityType::reminder));
    auto photos = guarded(std::make_shared<VKTPhotosCondition>());
    auto microphone = guarded(std::make_shared<VKTMicrophoneCondition>());
    for (auto operation : {contacts, calendar, photos, microphone})
        queue->addOperation(operation);
    for (auto operation : {contacts, calendar, photos, microphone})
        ASSERT_TRUE(finishes(operation));

    ASSERT_EQ(contacts->errors().size(), 1u);
    EXPECT_EQ(std::any_cast<std::int64_t>(contacts->errors()[0]->userInfo().at("CNEntityType")), 0);
    ASSERT_EQ(calendar->errors().size(), 1u);
    EXPECT_EQ(std::any_cast<std::uint64_t>(calendar->errors()[0]->userInfo().at("EKEntityType")),
              1u);
    EXPECT_EQ(calendar->errors()[0]->localizedDescription(),
              "Condition VKTCalendarCondition failed.");
    ASSERT_EQ(photos->errors().size(), 1u) << "limited access is not enough";
    EXPECT_EQ(microphone->executions, 1);
    EXPECT_EQ(center.promptCount(Permission::microphone), 0u);
}

TEST_F(VKTPermissionConditionsTest, LocationAlwaysAsksForTheUpgradeAndFailsWhenItIsRefused) {
    center.setStatus(Permission::location, PermissionStatus::authorizedWhenInUse);
    center.setAnswer(Permission::location, PermissionStatus::authorizedWhenInUse);
    auto always =
        guarded(std::make_shared<VKTLocationCondition>(VKTLocationCondition::UsageType::always));
    queue->addOperation(always);
    ASSERT_TRUE(finishes(always));
    EXPECT_EQ(center.promptCount(Permission::location), 1u);
    ASSERT_EQ(always->errors().size(), 1u);
    const auto& userInfo = always->errors()[0]->userInfo();
    EXPECT_EQ(std::any_cast<std::int64_t>(userInfo.at("CLAuthorizationStatus")), 4);
    EXPECT_TRUE(std::any_cast<bool>(userInfo.at("CLLocationServicesEnabled")));
}

TEST_F(VKTPermissionConditionsTest,
       LocationWhenInUseIsSatisfiedWithoutAPromptOnlyWhileServicesAreOn) {
    center.setStatus(Permission::location, PermissionStatus::authorizedWhenInUse);
    auto inUse =
        guarded(std::make_shared<VKTLocationCondition>(VKTLocationCondition::UsageType::whenInUse));
    queue->addOperation(inUse);
    ASSERT_TRUE(finishes(inUse));
    EXPECT_EQ(inUse->executions, 1);
    EXPECT_EQ(center.promptCount(Permission::location), 0u);

    center.setLocationServicesEnabled(false);
    auto servicesOff =
        guarded(std::make_shared<VKTLocationCondition>(VKTLocationCondition::UsageType::whenInUse));
    queue->addOperation(servicesOff);
    ASSERT_TRUE(finishes(servicesOff));
    ASSERT_EQ(servicesOff->errors().size(), 1u);
    EXPECT_FALSE(
        std::any_cast<bool>(servicesOff->errors()[0]->userInfo().at("CLLocationServicesEnabled")));
}

TEST_F(VKTPermissionConditionsTest, AnAlertQueuedBehindAPendingPromptWaitsForIt) {
    auto window = UIWindow::make();
    window->setRootViewController(UIViewController::make());
    window->makeKeyAndVisible();
    center.setHoldsPrompts(true);
    auto operation = guarded(std::make_shared<VKTContactsCondition>(CNEntityType::contacts));
    queue->addOperation(operation);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return center.heldPromptCount() == 1; }));

    auto alert = VKTAlertOperation::make("Later", std::nullopt);
    queue->addOperation(alert);
    drainMainQueue();
    // Held back by a dependency on the prompt, made when it was added.
    EXPECT_FALSE(alert->dependencies().empty()) << "one prompt or alert at a time";
    EXPECT_FALSE(alert->isExecuting()) << "one prompt or alert at a time";

    center.answerHeldPrompts();
    ASSERT_TRUE(finishes(operation));
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return alert->alertController()->presentingViewController() != nullptr; }));
}

TEST_F(VKTPermissionConditionsTest, APromptNobodyAnswersGivesUpSoThatLaterAlertsCanShow) {
    VKTPermissionRequest::setTimeout(30);
    center.setHoldsPrompts(true);
    auto operation = guarded(std::make_shared<VKTCameraCondition>(AVMediaTypeVideo));
    queue->addOperation(operation);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return center.heldPromptCount() == 1; }));

    clock().advance(std::chrono::seconds(30));
    ASSERT_TRUE(finishes(operation));
    EXPECT_EQ(operation->executions, 0);
    ASSERT_EQ(operation->errors().size(), 1u);
    EXPECT_EQ(operation->errors()[0]->localizedDescription(),
              "Condition VKTCameraCondition failed.");
    const auto permissionRequest = operation->dependencies().at(0);
    EXPECT_TRUE(permissionRequest->isFinished());
    const auto requestErrors = std::dynamic_pointer_cast<VKTOperation>(permissionRequest)->errors();
    ASSERT_EQ(requestErrors.size(), 1u);
    EXPECT_EQ(requestErrors[0]->localizedDescription(), "Timeout (30.0s) reached.");

    // A late answer changes nothing for the finished request.
    center.answerHeldPrompts();
    drainMainQueue();
    EXPECT_EQ(std::dynamic_pointer_cast<VKTOperation>(permissionRequest)->errors().size(), 1u);
    EXPECT_EQ(operation->errors().size(), 1u);
    EXPECT_EQ(operation->executions, 0);
}

}  // namespace
