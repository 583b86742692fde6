// What the documents flow shows, as pictures: the documents menu, the file browser, the camera,
// the photo picker and the audio recorder while recording and paused.

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/PhotosUI/PHPickerViewController.h"
#include "Platform/UIKit/UIDocumentPickerViewController.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "TestSupport/TestPictures.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/AudioRecorderController.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/AudioRecorderOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTPickOperation.h"
#include "VeltraMobileSDK/Tests/DevicePlugins/MediaTestSupport.h"

namespace {

// Compares the screens of the pick and record operations with stored pictures. Each test queues an
// operation, waits for its controller, taps it into the state to be shown, calls looksLike, then
// cancels or swipes it away and waits for the operation to finish. That last wait matters where
// one test runs several operations, since they share one queue and one root controller. The
// picture folder is a relative path, so it is found from the working directory of the test run.
const std::filesystem::path pictures = "VeltraMobileSDK/Tests/DevicePlugins/Pictures";

class DocumentsPicturesTest : public MediaOperationTest {
  protected:
    // Gives whatever shows behind a presented screen one fixed colour, so it cannot change a
    // comparison.
    DocumentsPicturesTest() { root->view()->setBackgroundColor(UIColor::whiteColor()); }
    ::testing::AssertionResult looksLike(const std::string& name) {
        // Layout still pending is applied first; otherwise the picture could show views at their
        // former places.
        window->layoutIfNeeded();
        return TestPictures::matchesGolden(TestPictures::picture(*window),
                                           pictures / (name + ".png"), {16, 0.003});
    }
    // The operation is returned so that the test can wait for its end with finished. multi decides
    // whether a tap in a picker selects an item or completes the pick.
    std::shared_ptr<VKTPickOperation> startPick(bool multi) {
        auto pick = std::make_shared<VKTPickOperation>(
            PickOptions(), root, VKTPickOperation::PresentationMode::defaultMode, multi);
        queue->addOperation(pick);
        return pick;
    }
};

}  // namespace

TEST_F(DocumentsPicturesTest, TheMenuAndThePickersItLeadsTo) {
    PermissionCenter::shared().setStatus(Permission::camera, PermissionStatus::authorized);
    PermissionCenter::shared().setStatus(Permission::photos, PermissionStatus::authorized);
    auto& library = PHPhotoLibrary::shared();
    library.addPhoto(TestMedia::jpeg(400, 300), "IMG_0001.JPG");
    library.addPhoto(TestMedia::png(300, 400), "IMG_0002.PNG");
    const auto files = UIDocumentPickerViewController::deviceFilesFolder();
    std::ofstream(files / "qx-claim-form.pdf") << std::string(2400, 'p');
    std::ofstream(files / "qx-notes.txt") << "notes";

    auto pick = startPick(true);
    ASSERT_TRUE(presented<UIAlertController>());
    EXPECT_TRUE(looksLike("documents-menu"));
    ASSERT_TRUE(tap("Browse"));
    ASSERT_TRUE(presented<UIDocumentPickerViewController>());
    // In a multiple pick a tap only selects, so the browser stays open with the row marked for the
    // picture. It is left through Cancel.
    ASSERT_TRUE(tap("qx-notes.txt"));
    EXPECT_TRUE(looksLike("file-browser"));
    ASSERT_TRUE(tap(UIDocumentPickerViewController::cancelTitle));
    // The next pick presents from the same root controller, so this one has to be over first.
    ASSERT_TRUE(finished(*pick));

    auto photos = startPick(true);
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap("Select Photo"));
    ASSERT_TRUE(presented<PHPickerViewController>());
    ASSERT_TRUE(tap("IMG_0002.PNG"));
    EXPECT_TRUE(looksLike("photo-picker"));
    ASSERT_TRUE(tap(PHPickerViewController::cancelTitle));
    ASSERT_TRUE(finished(*photos));

    auto camera = startPick(false);
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap("Take Photo or Video"));
    ASSERT_TRUE(presented<UIImagePickerController>());
    EXPECT_TRUE(looksLike("camera"));
    ASSERT_TRUE(tap(UIImagePickerController::cancelTitle));
    ASSERT_TRUE(finished(*camera));
}

TEST_F(DocumentsPicturesTest, TheRecorderWhileRecordingAndPaused) {
    PermissionCenter::shared().setStatus(Permission::microphone, PermissionStatus::authorized);
    auto recorder = std::make_shared<AudioRecorderOperation>(root);
    // Far above the four seconds recorded here, so the limit cannot stop the recording before the
    // picture.
    recorder->setMaximumDuration(600);
    queue->addOperation(recorder);
    auto screen = presented<AudioRecorderController>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(tap(AudioRecorderController::recordIdentifier));
    // 250 ticks of 16 ms are exactly 4 s. Running the queue after each tick lets the recorder
    // follow the time step by step instead of seeing one jump, so the picture is the same on every
    // run.
    for (int tick = 0; tick < 250; ++tick) {
        clock().advance(std::chrono::milliseconds(16));
        drainMainQueue();
    }
    EXPECT_TRUE(looksLike("recorder-recording"));
    // The clock does not move after this tap, so the paused picture stands at the same four
    // seconds.
    ASSERT_TRUE(tap(AudioRecorderController::recordIdentifier));
    EXPECT_TRUE(looksLike("recorder-paused"));
    // Swiping the recorder away must end the operation too, without Done or a choice in an alert.
    screen->presentationController()->dismissBySwipe();
    ASSERT_TRUE(finished(*recorder));
}
