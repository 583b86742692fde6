// The system's pickers and document presentation, driven by taps as a user would: the camera and
// photo picker, the file browser, sheets taken down by a swipe, alerts tapped on screen, and the
// document interaction controller's preview and options menu.

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDocumentInteractionController.h"
#include "Platform/UIKit/UIDocumentPickerViewController.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/WKWebView.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/TestMedia.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TouchDriver.h"

namespace {

namespace fs = std::filesystem;

// Each test presents its controllers from root in a visible window and waits on the main queue for
// transitions to finish. The photo library and the list of device actions are shared beyond one
// test, so the fixture puts them back.
class SystemPickersTest : public VeltraTest {
  protected:
    SystemPickersTest() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        PHPhotoLibrary::shared().reset();
    }
    ~SystemPickersTest() override {
        // A test that stops at a failed assertion can leave a controller on screen. It is taken
        // down without animation, and the queue is drained while root and window still exist, so
        // that no pending work runs after them.
        if (root->presentedViewController()) {
            root->dismiss(false);
            drainMainQueue();
        }
        window->setRootViewController(nullptr);
        PHPhotoLibrary::shared().reset();
        // The list is static and one test replaces it, first with nothing and then with "Copy".
        // Restoring it keeps the tests independent of the order they run in.
        UIDocumentInteractionController::setDeviceActions(
            {UIDocumentInteractionController::saveToFilesActionTitle});
    }

    // Returns once the presentation has finished, so that the taps which follow meet a settled
    // screen. A failed assertion here leaves only this helper; the calling test carries on.
    void show(const std::shared_ptr<UIViewController>& controller) {
        root->present(controller, false);
        ASSERT_TRUE(pumpMainQueueUntil([&] { return !controller->isBeingPresented(); }));
    }
    // True as soon as root presents nothing, false if the wait gives up first. Callers assert it
    // before they present again from the same root.
    bool gone() {
        return pumpMainQueueUntil([&] { return !root->presentedViewController(); });
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> root = UIViewController::make();
};

// The delegate takes the picker down itself, after a pick as after a cancel. The tests that wait
// for gone() rely on this.
class ImagePicking : public UIImagePickerControllerDelegate {
  public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UserInfo& picked) override {
        // Copied, so the test can still read the values after the picker has gone. A later pick
        // overwrites it.
        info = picked;
        picker.dismiss(true);
    }
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override {
        ++cancels;
        picker.dismiss(true);
    }
    std::optional<UserInfo> info;
    int cancels = 0;
};

// Unlike the image delegate, this one dismisses nothing. The tests still wait for gone(), so the
// browser has to take itself down.
class DocumentPicking : public UIDocumentPickerDelegate {
  public:
    void documentPickerDidPickDocumentsAtURLs(UIDocumentPickerViewController&,
                                              const std::vector<fs::path>& picked) override {
        // Replaces the earlier list instead of adding to it, so a size of 2 after a second pick
        // counts that pick alone.
        urls = picked;
    }
    void documentPickerWasCancelled(UIDocumentPickerViewController&) override { ++cancels; }
    std::vector<fs::path> urls;
    int cancels = 0;
};

class Dismissals : public UIAdaptivePresentationControllerDelegate {
  public:
    void presentationControllerDidDismiss(UIPresentationController&) override { ++count; }
    int count = 0;
};

// Hands out the controller from which a preview is presented, and writes down the callbacks in the
// order they come. One list for all three kinds lets a test check that the menu goes before the
// preview begins.
class Interaction : public UIDocumentInteractionControllerDelegate {
  public:
    explicit Interaction(std::shared_ptr<UIViewController> parent) : parent_(std::move(parent)) {}
    std::shared_ptr<UIViewController> documentInteractionControllerViewControllerForPreview(
        UIDocumentInteractionController&) override {
        return parent_;
    }
    void documentInteractionControllerWillBeginPreview(UIDocumentInteractionController&) override {
        events.push_back("begin");
    }
    void documentInteractionControllerDidEndPreview(UIDocumentInteractionController&) override {
        events.push_back("end");
    }
    void documentInteractionControllerDidDismissOptionsMenu(
        UIDocumentInteractionController&) override {
        events.push_back("menu gone");
    }
    std::vector<std::string> events;

  private:
    std::shared_ptr<UIViewController> parent_;
};

}  // namespace

// One delegate serves three pickers in turn. Its info always holds the latest pick, and only the
// last picker is cancelled, so the count ends at 1.
TEST_F(SystemPickersTest, TheCameraTakesItsPictureAndThePhotoPickerAnAsset) {
    auto delegate = std::make_shared<ImagePicking>();
    auto camera = UIImagePickerController::make();
    camera->setSourceType(UIImagePickerController::SourceType::camera);
    camera->setDelegate(delegate);
    show(camera);
    // The info is checked directly after the tap, with no further wait, so the delegate must have
    // been told by the time the tap returns.
    ASSERT_TRUE(TouchDriver::tap(*window, UIImagePickerController::shutterIdentifier));
    ASSERT_TRUE(delegate->info);
    EXPECT_EQ(std::any_cast<std::string>(delegate->info->at(UIImagePickerControllerMediaType)),
              "public.image");
    // A cast from std::any must name the exact stored type, here a shared pointer to a UIImage, or
    // it throws.
    const auto photo = std::any_cast<std::shared_ptr<UIImage>>(
        delegate->info->at(UIImagePickerControllerOriginalImage));
    EXPECT_EQ(photo->size(), (CGSize{4032, 3024}));
    // A picture just taken is not an entry of the photo library, so the key is absent altogether
    // rather than present with a null value.
    EXPECT_FALSE(delegate->info->contains(UIImagePickerControllerPHAsset));
    ASSERT_TRUE(gone());

    // Added before the picker is shown. The file name given here is also what the tap below looks
    // for on screen.
    const auto asset = PHPhotoLibrary::shared().addPhoto(TestMedia::jpeg(80, 60), "IMG_0020.JPG");
    auto library = UIImagePickerController::make();
    library->setMediaTypes({"public.image", "public.movie"});
    library->setDelegate(delegate);
    show(library);
    ASSERT_TRUE(TouchDriver::tap(*window, "IMG_0020.JPG"));
    // Compares pointers, so the picker must hand back the very asset that was added and not an
    // equal one.
    EXPECT_EQ(
        std::any_cast<std::shared_ptr<PHAsset>>(delegate->info->at(UIImagePickerControllerPHAsset)),
        asset);
    const auto copy = std::any_cast<fs::path>(delegate->info->at(UIImagePickerControllerImageURL));
    EXPECT_EQ(copy.filename(), "IMG_0020.JPG");
    // The comparison is byte for byte, so the picked file must not be encoded again on its way to
    // the delegate.
    EXPECT_EQ(TestMedia::readFile(copy), TestMedia::jpeg(80, 60));
    ASSERT_TRUE(gone());

    auto cancelled = UIImagePickerController::make();
    cancelled->setDelegate(delegate);
    show(cancelled);
    ASSERT_TRUE(TouchDriver::tap(*window, UIImagePickerController::cancelTitle));
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_TRUE(gone());
}

TEST_F(SystemPickersTest, TheFileBrowserImportsCopiesOfTheChosenFiles) {
    const auto files = UIDocumentPickerViewController::deviceFilesFolder();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // browser is shown.
    std::ofstream(files / "qx-report.pdf") << "%PDF-1";
    // The user's file, readable by anybody; its copy is the application's alone.
    fs::permissions(files / "qx-report.pdf", fs::perms(0644));
    std::ofstream(files / "qx-notes.txt") << "notes";
    auto delegate = std::make_shared<DocumentPicking>();
    auto browser =
        UIDocumentPickerViewController::make({"public.data"}, UIDocumentPickerMode::import);
    // With several files allowed, a tap on a name only selects it, and the Open button finishes
    // the pick.
    browser->setAllowsMultipleSelection(true);
    browser->setDelegate(delegate);
    show(browser);
    ASSERT_TRUE(TouchDriver::tap(*window, "qx-report.pdf"));
    ASSERT_TRUE(TouchDriver::tap(*window, "qx-notes.txt"));
    ASSERT_TRUE(TouchDriver::tap(*window, UIDocumentPickerViewController::openTitle));
    ASSERT_TRUE(gone());
    ASSERT_EQ(delegate->urls.size(), 2u);
    // The files come back in the order they were tapped, the report first.
    EXPECT_EQ(delegate->urls[0].filename(), "qx-report.pdf");
    // A different parent folder shows that the delegate received a copy. The check below that the
    // original still exists shows it was not moved.
    EXPECT_NE(delegate->urls[0].parent_path(), files);
    EXPECT_EQ(notPrivate(delegate->urls[0].parent_path()), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(files / "qx-report.pdf"));

    // Two files of one name keep apart.
    TemporaryDirectory elsewhere("elsewhere");
    std::ofstream(elsewhere.path() / "qx-notes.txt") << "other notes";
    auto again =
        UIDocumentPickerViewController::make({"public.text"}, UIDocumentPickerMode::import);
    again->setDelegate(delegate);
    show(again);
    // Calls pick directly instead of tapping, because the second file lies in a temporary folder
    // outside the device's Files.
    ASSERT_TRUE(again->pick({files / "qx-notes.txt", elsewhere.path() / "qx-notes.txt"}));
    ASSERT_TRUE(gone());
    ASSERT_EQ(delegate->urls.size(), 2u);
    EXPECT_NE(delegate->urls[0], delegate->urls[1]);
    // The text "other notes" is 11 bytes long and "notes" only 5, so the size proves that the
    // second copy was neither lost to the first nor swapped with it.
    EXPECT_EQ(TestMedia::readFile(delegate->urls[1]).size(), 11u);

    auto cancelled =
        UIDocumentPickerViewController::make({"public.data"}, UIDocumentPickerMode::import);
    cancelled->setDelegate(delegate);
    show(cancelled);
    // No file of this name was created, so the browser must not list it.
    EXPECT_FALSE(TouchDriver::findView(*window, "qx-missing.pdf"));
    ASSERT_TRUE(TouchDriver::tap(*window, UIDocumentPickerViewController::cancelTitle));
    ASSERT_TRUE(gone());
    EXPECT_EQ(delegate->cancels, 1);
}

// The same delegate watches both presentations. Its count has to reach 1 with the sheet and stay
// there when the full screen refuses the swipe.
TEST_F(SystemPickersTest, ASwipeTakesASheetDownButNotAFullScreenOne) {
    auto delegate = std::make_shared<Dismissals>();
    auto sheet = UIViewController::make();
    sheet->presentationController()->setDelegate(delegate);
    show(sheet);
    // A sheet leaves a gap at the top of the window, while the full-screen view below matches the
    // window's bounds exactly.
    EXPECT_GT(sheet->view()->frame().origin.y, 0);
    ASSERT_TRUE(sheet->presentationController()->dismissBySwipe());
    ASSERT_TRUE(gone());
    EXPECT_EQ(delegate->count, 1);

    auto full = UIViewController::make();
    full->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
    full->presentationController()->setDelegate(delegate);
    show(full);
    EXPECT_EQ(full->view()->frame(), window->bounds());
    EXPECT_FALSE(full->presentationController()->dismissBySwipe());
    // A controller that was never presented has nothing to take down, so its swipe reports false
    // too.
    EXPECT_FALSE(UIViewController::make()->presentationController()->dismissBySwipe());
    EXPECT_EQ(delegate->count, 1);
}

TEST_F(SystemPickersTest, AlertButtonsAreTappedOnScreen) {
    std::vector<std::string> chosen;
    auto sheet =
        UIAlertController::make(std::nullopt, std::nullopt, UIAlertController::Style::actionSheet);
    // Every handler records its action's own title, so the list tells which button ran and how
    // often.
    for (const char* title : {"Take Photo or Video", "Browse"})
        sheet->addAction(
            UIAlertAction::make(title, UIAlertAction::Style::defaultStyle,
                                [&](const auto& action) { chosen.push_back(*action->title()); }));
    sheet->addAction(
        UIAlertAction::make("Cancel", UIAlertAction::Style::cancel,
                            [&](const auto& action) { chosen.push_back(*action->title()); }));
    show(sheet);
    EXPECT_EQ(sheet->view()->frame(), window->bounds());
    const auto cancel = TouchDriver::findView(*window, "Cancel");
    const auto browse = TouchDriver::findView(*window, "Browse");
    ASSERT_TRUE(cancel && browse);
    // The two buttons may have different parents, so their origins are converted to window
    // coordinates first. The larger y is the lower one, which puts Cancel beneath Browse.
    EXPECT_GT(cancel->convertPoint({0, 0}, nullptr).y, browse->convertPoint({0, 0}, nullptr).y);
    ASSERT_TRUE(TouchDriver::tap(*window, "Browse"));
    ASSERT_TRUE(gone());
    EXPECT_EQ(chosen, std::vector<std::string>{"Browse"});
}

// The device's "Save to Files" keeps a copy in its Files, under a name of its own when one is
// taken, and says so in an alert; the original stays where it was.
TEST_F(SystemPickersTest, SaveToFilesKeepsACopyInFilesAndSaysSo) {
    TemporaryDirectory folder("interaction");
    std::ofstream(folder.path() / "qx-open-cases.csv") << "id,title\n";
    auto file = UIDocumentInteractionController::make(folder.path() / "qx-open-cases.csv");
    const auto files = UIDocumentInteractionController::filesFolder();
    // The same file is saved twice. The first pass finds its name free; the second meets the first
    // pass's copy and gets " (2)" before the extension. This needs a Files folder that holds
    // neither name at the start.
    for (const char* saved : {"qx-open-cases.csv", "qx-open-cases (2).csv"}) {
        SCOPED_TRACE(saved);
        // A rectangle of no height at y 844 lies along the bottom edge of the window.
        ASSERT_TRUE(file->presentOptionsMenu(CGRect::make(0, 844, 390, 0), root->view(), true));
        ASSERT_TRUE(pumpMainQueueUntil(
            [&] { return file->optionsMenu() && !file->optionsMenu()->isBeingPresented(); }));
        ASSERT_TRUE(file->optionsMenu()->tapAction(
            UIDocumentInteractionController::saveToFilesActionTitle));
        // Declared outside the wait so that the alert found there stays available to the checks.
        // The options menu is an alert controller as well and would pass the cast, so the
        // condition has to exclude it.
        std::shared_ptr<UIAlertController> said;
        ASSERT_TRUE(pumpMainQueueUntil([&] {
            said = std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController());
            return said && said != file->optionsMenu() && !said->isBeingPresented();
        }));
        EXPECT_EQ(said->title(), std::optional<std::string>("Saved to Files"));
        EXPECT_EQ(said->message(),
                  std::optional<std::string>(std::string(saved) + " is in Files."));
        std::ifstream copy(files / saved);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "id,title\n");
        // The alert has to be gone before the next pass, which presents a new menu from the same
        // root.
        ASSERT_TRUE(said->tapAction("OK"));
        ASSERT_TRUE(gone());
    }
    EXPECT_TRUE(fs::exists(folder.path() / "qx-open-cases.csv"));
}

// The preview shows the file in a browser page.
class SystemPickersBrowserTest : public SystemPickersTest {};

TEST_F(SystemPickersBrowserTest, TheOptionsMenuOffersWhatTheDeviceDoesAndAPreviewForPictures) {
    TemporaryDirectory folder("interaction");
    // An extension with no known type, so the file cannot be previewed and only the device's
    // actions could fill a menu.
    std::ofstream(folder.path() / "data.qzx") << "?";
    auto delegate = std::make_shared<Interaction>(root);
    auto unknown = UIDocumentInteractionController::make(folder.path() / "data.qzx");
    unknown->setDelegate(delegate);
    EXPECT_FALSE(unknown->canPreview());
    EXPECT_FALSE(unknown->presentPreview(true));
    // With no device actions and no preview the menu would be empty. Presenting it must return
    // false and leave nothing on screen.
    UIDocumentInteractionController::setDeviceActions({});
    EXPECT_FALSE(unknown->presentOptionsMenu(CGRect::make(0, 844, 390, 0), root->view(), true));
    EXPECT_FALSE(root->presentedViewController());

    UIDocumentInteractionController::setDeviceActions({"Copy"});
    ASSERT_TRUE(unknown->presentOptionsMenu(CGRect::make(0, 844, 390, 0), root->view(), true));
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return root->presentedViewController() &&
               !root->presentedViewController()->isBeingPresented();
    }));
    // The rectangle passed when presenting must reach the popover unchanged.
    EXPECT_EQ(unknown->optionsMenu()->popoverPresentationController()->sourceRect(),
              CGRect::make(0, 844, 390, 0));
    EXPECT_FALSE(
        TouchDriver::findView(*window, UIDocumentInteractionController::previewActionTitle));
    ASSERT_TRUE(TouchDriver::tap(*window, "Copy"));
    ASSERT_TRUE(gone());
    // The one entry also shows that choosing "Copy" began no preview.
    EXPECT_EQ(delegate->events, std::vector<std::string>{"menu gone"});

    // The same device offers a preview of a picture, which replaces the menu.
    TestMedia::writeFile(folder.path() / "photo.png", TestMedia::png(20, 20));
    // The device still offers only "Copy" from above, so the preview entry comes from the file
    // being a picture.
    auto picture = UIDocumentInteractionController::make(folder.path() / "photo.png");
    picture->setDelegate(delegate);
    // The delegate is reused, so its earlier "menu gone" has to be cleared before the order is
    // checked again.
    delegate->events.clear();
    ASSERT_TRUE(picture->presentOptionsMenu(CGRect::make(0, 844, 390, 0), root->view(), true));
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return picture->optionsMenu() && !picture->optionsMenu()->isBeingPresented(); }));
    ASSERT_TRUE(
        picture->optionsMenu()->tapAction(UIDocumentInteractionController::previewActionTitle));
    // The preview appears only after the menu has gone, so its controller is awaited first. The
    // next wait dereferences it and needs it to be non-null.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return picture->previewController() != nullptr; }));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"menu gone", "begin"}));
    EXPECT_EQ(picture->previewController()->modalPresentationStyle(),
              UIModalPresentationStyle::fullScreen);
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return !picture->previewController()->isBeingPresented(); }));
    const auto shown = picture->previewController()->webView()->url();
    ASSERT_TRUE(shown);
    // The expected path is made canonical because a temporary folder may be reached through a
    // symbolic link, and the two spellings would then differ.
    EXPECT_EQ(shown->path(), std::filesystem::weakly_canonical(folder.path() / "photo.png"));
    ASSERT_TRUE(TouchDriver::tap(*window, UIDocumentPreviewController::doneTitle));
    ASSERT_TRUE(gone());
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"menu gone", "begin", "end"}));
}

// The list is read without running the main queue, so observers must be told before each setter
// returns.
TEST_F(SystemPickersTest, TurningTheDeviceTellsObserversFirst) {
    std::vector<UIInterfaceOrientation> told;
    auto observer = NotificationCenter::defaultCenter()->addObserver(
        UIApplicationWillChangeStatusBarOrientationNotification, nullptr, nullptr,
        [&](const Notification& notification) {
            told.push_back(std::any_cast<UIInterfaceOrientation>(
                notification.userInfo.at(UIApplicationStatusBarOrientationUserInfoKey)));
        });
    auto& application = *UIApplication::shared();
    application.setStatusBarOrientation(UIInterfaceOrientation::landscapeLeft);
    // Setting the orientation it already has is no turn and tells nobody, so three calls leave two
    // entries. The last call leaves the shared application in portrait for later tests.
    application.setStatusBarOrientation(UIInterfaceOrientation::landscapeLeft);
    application.setStatusBarOrientation(UIInterfaceOrientation::portrait);
    EXPECT_EQ(told, (std::vector<UIInterfaceOrientation>{UIInterfaceOrientation::landscapeLeft,
                                                         UIInterfaceOrientation::portrait}));
}
