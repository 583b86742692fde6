/*
 * Checks that the platform-style permission interfaces report and prompt through one shared
 * PermissionCenter. A test scripts a status or an answer on the center, calls an interface such as
 * AVCaptureDevice or PHPhotoLibrary, and compares what comes back. Prompt answers arrive through
 * the main queue, so tests pump it until their callback has run. The center outlives a single
 * test, so the fixture resets it afterwards.
 */
#include <gtest/gtest.h>

#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/Permissions/AVAudioSession.h"
#include "Platform/Permissions/CNContactStore.h"
#include "Platform/Permissions/EKEventStore.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

class PermissionCenterTest : public ::testing::Test {
  protected:
    ~PermissionCenterTest() override { PermissionCenter::shared().reset(); }
    PermissionCenter& center = PermissionCenter::shared();
};

TEST_F(PermissionCenterTest, APromptAnswersOnTheMainQueueWithTheScriptedAnswer) {
    center.setAnswer(Permission::camera, PermissionStatus::denied);
    std::optional<bool> granted;
    AVCaptureDevice::requestAccess(AVMediaTypeVideo, [&](bool answer) { granted = answer; });
    EXPECT_EQ(center.promptCount(Permission::camera), 1u);
    // Nothing has run the main queue since the request, so the callback cannot have been called
    // yet.
    EXPECT_FALSE(granted) << "the user answers later";
    ASSERT_TRUE(pumpMainQueueUntil([&] { return granted.has_value(); }));
    EXPECT_FALSE(*granted);
    EXPECT_EQ(AVCaptureDevice::authorizationStatus(AVMediaTypeVideo),
              AVAuthorizationStatus::denied);

    // Decided: no second prompt.
    granted.reset();
    AVCaptureDevice::requestAccess(AVMediaTypeVideo, [&](bool answer) { granted = answer; });
    // No pumping here: a decided permission answers before requestAccess returns. An empty
    // optional is not equal to false, so a missing answer fails too.
    EXPECT_EQ(granted, false);
    EXPECT_EQ(center.promptCount(Permission::camera), 1u);
}

TEST_F(PermissionCenterTest, EachInterfaceMapsTheStatusToItsOwnValues) {
    center.setStatus(Permission::microphone, PermissionStatus::authorized);
    center.setStatus(Permission::photos, PermissionStatus::limited);
    center.setStatus(Permission::calendarReminders, PermissionStatus::restricted);
    center.setStatus(Permission::contacts, PermissionStatus::denied);

    EXPECT_EQ(AVCaptureDevice::authorizationStatus(AVMediaTypeAudio),
              AVAuthorizationStatus::authorized);
    // Compares the raw number, so renumbering the enumerators fails even if their names stay.
    EXPECT_EQ(static_cast<std::uint32_t>(AVAudioSession::sharedInstance().recordPermission()),
              1735552628u);
    EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), PHAuthorizationStatus::limited);
    EXPECT_EQ(EKEventStore::authorizationStatus(EKEntityType::reminder),
              EKAuthorizationStatus::restricted);
    // Reminders were restricted above, yet events stay undetermined: the two entity types have
    // separate permissions.
    EXPECT_EQ(EKEventStore::authorizationStatus(EKEntityType::event),
              EKAuthorizationStatus::notDetermined);
    EXPECT_EQ(CNContactStore::authorizationStatus(CNEntityType::contacts),
              CNAuthorizationStatus::denied);
    EXPECT_EQ(static_cast<std::uint32_t>(AVAudioSession::RecordPermission::undetermined),
              1970168948u);
}

TEST_F(PermissionCenterTest, HeldPromptsWaitForTheTestToAnswer) {
    center.setHoldsPrompts(true);
    std::optional<PHAuthorizationStatus> status;
    PHPhotoLibrary::requestAuthorization([&](PHAuthorizationStatus answer) { status = answer; });
    EXPECT_EQ(center.heldPromptCount(), 1u);
    // Runs whatever is queued, to show that the prompt is really held and not just slow.
    drainMainQueue();
    EXPECT_FALSE(status);

    center.answerHeldPrompts();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return status.has_value(); }));
    // No answer was scripted, so this is the center's default one.
    EXPECT_EQ(*status, PHAuthorizationStatus::authorized);
}

}  // namespace
