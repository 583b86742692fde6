// The pick dialogue as a user goes through it: the documents menu, the camera, the photo
// pickers, the file browser, permissions refused, and what ends up stored.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/PhotosUI/NSItemProvider.h"
#include "Platform/PhotosUI/PHPickerViewController.h"
#include "Platform/UIKit/ImageCodecs.h"
#include "Platform/UIKit/UIDocumentPickerViewController.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/TemporaryDocumentStore.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTPickOperation.h"
#include "VeltraMobileSDK/Tests/DevicePlugins/MediaTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Drives one pick from the menu to the stored file. A test queues a pick with startPick, taps a
// menu entry with choose, answers the camera, picker or browser that follows, and waits with
// finished before it reads the result. handlesOf then gives the stored documents, and opened turns
// a document's id into a path, so a test can compare a handle with the bytes behind it.
class PickFlowTest : public MediaOperationTest {
  protected:
    std::shared_ptr<VKTPickOperation> startPick(PickOptions options = {}, bool multi = false) {
        // The options come by value and are moved on, so a test can start several picks from one
        // PickOptions.
        auto pick = std::make_shared<VKTPickOperation>(
            std::move(options), root, VKTPickOperation::PresentationMode::defaultMode, multi);
        queue->addOperation(pick);
        return pick;
    }
    // Shows the menu and taps an entry.
    void choose(const std::string& entry) {
        auto menu = presented<UIAlertController>();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(tap(entry));
    }
    std::vector<VKTDocumentHandle> handlesOf(const VKTPickOperation& pick) {
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value. On a
        // missing or failed result the test gets an empty list, so its size check fails and
        // nothing is read from a result that is not there.
        const auto result = pick.result();
        EXPECT_TRUE(result && result->isSuccess());
        return result && result->isSuccess() ? result->value() : std::vector<VKTDocumentHandle>{};
    }
    fs::path opened(const std::string& id) {
        std::promise<Result<fs::path>> answer;
        // The callback writes into a promise on this stack frame. future.get() below blocks until
        // that has happened, so the frame outlives the write. A document that cannot be opened
        // comes back as an empty path.
        VKTDocumentStoreCoordinator::defaultCoordinator()->openDocument(
            id, [&](Result<fs::path> result) { answer.set_value(std::move(result)); });
        auto future = answer.get_future();
        EXPECT_TRUE(waitForReady(future));
        auto result = future.get();
        return result ? result.value() : fs::path();
    }
};

}  // namespace

TEST(PickOptions, PageOptionsOfTheRightTypeAreReadAndHeldToTheirRange) {
    struct Case {
        const char* name;
        VKTJSValue::Dictionary page;
        PickOptions expected;
    };
    // Starts from the defaults and changes the named fields alone, so a case also says that the
    // other options keep their defaults.
    auto with = [](auto change) {
        PickOptions options;
        change(options);
        return options;
    };
    // A value of the wrong type or outside its range raises no error. It ends up as the default or
    // at the nearest limit: an imageSize of -5 and a maximumDuration of -1 give the defaults,
    // while an imageQuality of 7 becomes 1.
    const std::vector<Case> cases{
        {"empty", {}, PickOptions()},
        {"texts are no numbers", {{"imageQuality", "0.5"}, {"imageSize", "800"}}, PickOptions()},
        {"numbers",
         {{"saveToLibrary", 1}, {"imageSize", 800}, {"imageQuality", 0.8}, {"maximumDuration", 30}},
         with([](PickOptions& o) {
             o.saveToLibrary = true;
             o.imageSize = 800;
             o.imageQuality = 0.8;
             o.maximumDuration = 30;
         })},
        {"a boolean saves", {{"saveToLibrary", true}}, with([](PickOptions& o) {
             o.saveToLibrary = true;
         })},
        {"a text does not", {{"saveToLibrary", "yes"}}, PickOptions()},
        {"out of range",
         {{"imageSize", -5}, {"imageQuality", 7}, {"maximumDuration", -1}},
         with([](PickOptions& o) { o.imageQuality = 1; })},
        {"fractions and huge sizes", {{"imageSize", 99.9}}, with([](PickOptions& o) {
             // The fraction is cut off, not rounded: 99.9 gives 99. In the next case 1e300 does
             // not fit in 64 bits, and since C++ leaves such a conversion undefined, the limit has
             // to be applied before the cast to get UINT64_MAX.
             o.imageSize = 99;
         })},
        {"huge", {{"imageSize", 1e300}}, with([](PickOptions& o) { o.imageSize = UINT64_MAX; })},
        {"not a number",
         {{"imageSize", std::nan("")},
          {"imageQuality", std::nan("")},
          {"maximumDuration", std::nan("")}},
         PickOptions()},
        {"an endless take", {{"maximumDuration", HUGE_VAL}}, PickOptions()},
        {"720p", {{"videoPreset", "720p"}}, with([](PickOptions& o) {
             o.videoPreset = "AVAssetExportPreset1280x720";
         })},
        {"4k", {{"videoPreset", "4k"}}, PickOptions()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickOptions(c.page), c.expected) << c.name;
    // The match is exact: an upper-case P or a leading space makes the name unknown, and an
    // unknown name means pass-through, which exports without re-encoding.
    EXPECT_EQ(PickOptions::exportPreset("720P"), "AVAssetExportPresetPassthrough");
    EXPECT_EQ(PickOptions::exportPreset(" 720p"), "AVAssetExportPresetPassthrough");
    EXPECT_EQ(PickOptions::exportPreset("1080p"), "AVAssetExportPreset1920x1080");
    EXPECT_EQ(PickOptions::exportPreset("540p"), "AVAssetExportPreset960x540");
    EXPECT_EQ(PickOptions::exportPreset("360p"), "AVAssetExportPreset640x480");
}

TEST_F(PickFlowTest, TheMenuOffersFourEntriesAndCancelEndsWithoutResult) {
    auto pick = startPick();
    auto menu = presented<UIAlertController>();
    ASSERT_TRUE(menu);
    std::vector<std::string> titles;
    for (const auto& action : menu->actions())
        titles.push_back(*action->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"Take Photo or Video", "Select Photo",
                                                "Record Audio", "Browse", "Cancel"}));
    EXPECT_EQ(menu->preferredStyle(), UIAlertController::Style::actionSheet);
    EXPECT_EQ(menu->popoverPresentationController()->sourceRect(), CGRect::make(0, 844, 390, 0));
    ASSERT_TRUE(tap("Cancel"));
    ASSERT_TRUE(finished(*pick));
    // Cancelling leaves the result unset. That differs from a failed result, which a refused
    // multiple pick has, so a caller can tell a user's choice from an error.
    EXPECT_FALSE(pick->result());

    // A presenter that went away shows nothing.
    auto gone = UIViewController::make();
    auto orphan =
        std::make_shared<VKTPickOperation>(gone, VKTPickOperation::PresentationMode::fullScreen);
    // The test lets go of the controller before the operation is queued, so the presenter is
    // already gone when the operation starts. This depends on the operation keeping no owning
    // reference of its own.
    gone.reset();
    queue->addOperation(orphan);
    ASSERT_TRUE(finished(*orphan));
    EXPECT_FALSE(orphan->result());
    EXPECT_TRUE(
        logged("Cannot execute DocumentsMenuOperation since it's UIViewController context is "
               "already deallocated."));
}

TEST_F(PickFlowTest, ACameraPhotoIsStoredAsAnUprightJPEGWithinTheSize) {
    PermissionCenter::shared().setStatus(Permission::camera, PermissionStatus::authorized);
    // The raw picture is 4032 wide and 3024 high, but its orientation asks for a quarter turn, so
    // it is seen as 3024 by 4032.
    UIImagePickerController::setCameraPicture(
        UIImage::make(TestMedia::testCard(4032, 3024), 1, UIImageOrientation::right));
    PickOptions options;
    options.imageSize = 1000;
    options.imageQuality = 0.8;
    auto pick = startPick(options);
    choose("Take Photo or Video");
    auto camera = presented<UIImagePickerController>();
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->sourceType(), UIImagePickerController::SourceType::camera);
    ASSERT_TRUE(tap(UIImagePickerController::shutterIdentifier));
    ASSERT_TRUE(finished(*pick));
    // The camera picture is static state, so it is cleared for later tests. This waits until the
    // pick has finished with it.
    UIImagePickerController::setCameraPicture(nullptr);
    const auto handles = handlesOf(*pick);
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_TRUE(handles[0].id.starts_with("veltra-doc://"));
    EXPECT_TRUE(handles[0].name.starts_with("IMG_"));
    EXPECT_TRUE(handles[0].name.ends_with(".jpg"));
    EXPECT_EQ(handles[0].type, "image/jpeg");
    const auto file = opened(handles[0].id);
    EXPECT_EQ(handles[0].size, fs::file_size(file));
    const auto header = ImageCodecs::readHeader(TestMedia::readFile(file));
    ASSERT_TRUE(header);
    // Upright, the longer side is the height: 4032 is scaled to 1000, and 3024 * 1000 / 4032 gives
    // 750. A width of 1000 here would mean that the size was applied without regard to the
    // orientation.
    EXPECT_EQ(header->width, 750u);
    EXPECT_EQ(header->height, 1000u);
    // The turn is in the pixels now, so the header must say up. If the old orientation were kept
    // as well, viewers would turn the picture a second time.
    EXPECT_EQ(header->orientation, UIImageOrientation::up);
}

TEST_F(PickFlowTest, ARefusedCameraEndsWithoutResultAndOffersTheSettings) {
    PermissionCenter::shared().setStatus(Permission::camera, PermissionStatus::denied);
    auto pick = startPick();
    choose("Take Photo or Video");
    auto alert = presented<UIAlertController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Camera Access Disabled");
    ASSERT_TRUE(tap("Cancel"));
    ASSERT_TRUE(finished(*pick));
    // A refused camera counts as no choice and leaves the result unset, unlike refused photos in a
    // multiple pick, which fail with an error.
    EXPECT_FALSE(pick->result());
}

TEST_F(PickFlowTest, ARefusedLibrarySaveStillDeliversThePhoto) {
    PermissionCenter::shared().setStatus(Permission::camera, PermissionStatus::authorized);
    PermissionCenter::shared().setStatus(Permission::photos, PermissionStatus::denied);
    PickOptions options;
    options.saveToLibrary = true;
    options.imageSize = 200;
    auto pick = startPick(options);
    choose("Take Photo or Video");
    ASSERT_TRUE(presented<UIImagePickerController>());
    ASSERT_TRUE(tap(UIImagePickerController::shutterIdentifier));
    ASSERT_TRUE(finished(*pick));
    EXPECT_EQ(handlesOf(*pick).size(), 1u);
    EXPECT_TRUE(logged("Saving to the photo library failed"));
    EXPECT_TRUE(PHPhotoLibrary::shared().assets().empty());

    // Allowed, the photo is saved too.
    PermissionCenter::shared().setStatus(Permission::photos, PermissionStatus::authorized);
    auto saved = startPick(options);
    choose("Take Photo or Video");
    ASSERT_TRUE(presented<UIImagePickerController>());
    ASSERT_TRUE(tap(UIImagePickerController::shutterIdentifier));
    ASSERT_TRUE(finished(*saved));
    EXPECT_EQ(handlesOf(*saved).size(), 1u);
    // Exactly one asset shows that the first pick added nothing and that the second saved its
    // photo once.
    EXPECT_EQ(PHPhotoLibrary::shared().assets().size(), 1u);
}

TEST_F(PickFlowTest, SelectingPhotosStoresEveryItemOnce) {
    PermissionCenter::shared().setStatus(Permission::photos, PermissionStatus::authorized);
    auto& library = PHPhotoLibrary::shared();
    const auto heic = library.addPhoto(TestMedia::heic(400, 300), "IMG_0001.HEIC");
    const auto png = library.addPhoto(TestMedia::png(60, 40), "IMG_0002.PNG");
    const auto movieFile = home().root() / "qx.mov";
    TestMedia::writeMovie(movieFile, {});
    const auto movie = library.addMovie(movieFile, "IMG_0003.MOV");
    // Both pictures carry one file name and have their sides swapped, 80 by 60 and 60 by 80. The
    // width later tells which of the two a handle leads to.
    const auto twinA = library.addPhoto(TestMedia::jpeg(80, 60), "IMG_0004.JPG");
    const auto twinB = library.addPhoto(TestMedia::jpeg(60, 80), "IMG_0004.JPG");
    auto pick = startPick({}, true);
    choose("Select Photo");
    auto picker = presented<PHPickerViewController>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->configuration().selectionLimit, 0);
    EXPECT_EQ(picker->modalPresentationStyle(), UIModalPresentationStyle::automatic);
    std::vector<PHPickerResult> results;
    for (const auto& asset : {heic, png, movie, twinA, twinB})
        results.push_back({NSItemProvider::forAsset(asset), asset->localIdentifier()});
    // An item of a kind nothing can load is left out.
    results.push_back(
        {std::make_shared<NSItemProvider>("com.qx.binder", "x.qxb",
                                          std::make_shared<const std::vector<std::uint8_t>>(3, 7)),
         std::nullopt});
    ASSERT_TRUE(picker->pickResults(results));
    ASSERT_TRUE(finished(*pick));
    // The handles come as the stores answer (see the share operation's tests), so each is found
    // by its name.
    const auto handles = handlesOf(*pick);
    ASSERT_EQ(handles.size(), 5u);
    // Two handles share the name IMG_0004.JPG, so a plain set would merge them and hide a lost
    // twin.
    std::multiset<std::string> names;
    std::multiset<std::size_t> twinWidths;
    for (const auto& handle : handles) {
        const auto width = [&] {
            return ImageCodecs::readHeader(TestMedia::readFile(opened(handle.id)))->width;
        };
        // The HEIC photo arrives converted to JPEG, with a new extension to match. The PNG below
        // keeps its name and its exact bytes.
        if (handle.name == "IMG_0001.jpg") {
            EXPECT_EQ(handle.type, "image/jpeg");
        } else if (handle.name == "IMG_0002.PNG") {
            EXPECT_EQ(handle.type, "image/png");
            EXPECT_EQ(TestMedia::readFile(opened(handle.id)), TestMedia::png(60, 40));
        } else if (handle.name == "IMG_0004.JPG") {
            twinWidths.insert(width());
        } else if (handle.name.starts_with("IMG_") && handle.name.ends_with(".mov")) {
            // A movie from the photo picker comes without its asset: its name is made.
            EXPECT_EQ(handle.type, "video/quicktime");
            // The made name cannot be predicted, so the movie is entered under a fixed word. The
            // continue keeps its real name out of the set, which would otherwise not match the
            // expected list.
            names.insert("movie");
            continue;
        }
        names.insert(handle.name);
    }
    EXPECT_EQ(names, (std::multiset<std::string>{"IMG_0001.jpg", "IMG_0002.PNG", "movie",
                                                 "IMG_0004.JPG", "IMG_0004.JPG"}));
    EXPECT_EQ(twinWidths, (std::multiset<std::size_t>{60, 80}));
}

TEST_F(PickFlowTest, RefusedPhotosFailAMultiplePickAndCancelledPickersEndWithoutResult) {
    PermissionCenter::shared().setStatus(Permission::photos, PermissionStatus::denied);
    auto refused = startPick({}, true);
    choose("Select Photo");
    auto alert = presented<UIAlertController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Photo Library Access Disabled");
    ASSERT_TRUE(tap("Cancel"));
    ASSERT_TRUE(finished(*refused));
    ASSERT_TRUE(refused->result());
    EXPECT_FALSE(refused->result()->isSuccess());

    PermissionCenter::shared().setStatus(Permission::photos, PermissionStatus::authorized);
    auto cancelled = startPick({}, true);
    choose("Select Photo");
    ASSERT_TRUE(presented<PHPickerViewController>());
    ASSERT_TRUE(tap(PHPickerViewController::cancelTitle));
    ASSERT_TRUE(finished(*cancelled));
    EXPECT_FALSE(cancelled->result());

    // A single pick's "Select Photo" is the image picker of the library; a swipe ends it.
    auto single = startPick();
    choose("Select Photo");
    auto picker = presented<UIImagePickerController>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), UIImagePickerController::SourceType::photoLibrary);
    // A swipe closes the sheet without a tap on Cancel, so the pick has to learn of it from the
    // dismissal. Otherwise it would stay in the queue unfinished.
    ASSERT_TRUE(picker->presentationController()->dismissBySwipe());
    ASSERT_TRUE(finished(*single));
    EXPECT_FALSE(single->result());
}

// A store that answers the first file it takes only after the second, as a slow store does.
namespace {
// Keeps the first completion until a second file arrives, then answers the second and, right after
// it, the first. Later files are answered at once. A pick of a single file would get no answer, so
// the store is for picks of two or more.
class OutOfOrderDocumentStore final : public VKTDocumentStore {
  public:
    void addDocument(fs::path fileURL,
                     CompletionHandler<void(Result<std::string>)> completion) override {
        veltra::MutexLock lock(mutex_);
        const auto id = "qx-out-of-order-" + std::to_string(++added_);
        stored_[id] = TestMedia::readFile(fileURL);
        if (added_ == 1) {
            held_ = std::move(completion);
            heldId_ = id;
            return;
        }
        completion(Result<std::string>(id));
        // exchange empties held_ before the call, so a third file cannot answer the first one
        // again.
        if (held_)
            std::exchange(held_, nullptr)(Result<std::string>(heldId_));
    }
    std::size_t sizeOf(const std::string& id) {
        // An id that was not stored reads as 0 bytes, because operator[] adds an empty entry for
        // it. The lookup can change the map and needs the lock for that too.
        veltra::MutexLock lock(mutex_);
        return stored_[id].size();
    }

  private:
    veltra::Mutex mutex_;
    int added_ GUARDED_BY(mutex_) = 0;
    CompletionHandler<void(Result<std::string>)> held_ GUARDED_BY(mutex_);
    std::string heldId_ GUARDED_BY(mutex_);
    std::map<std::string, std::vector<std::uint8_t>> stored_ GUARDED_BY(mutex_);
};
}  // namespace

// Two picked files of one name are two documents, each with its own bytes. The handles come as
// the stores answer, which need not be the order of the picked files: each is found by its size,
// also when a store answers the second file first.
TEST_F(PickFlowTest, BrowsingTwoSameNamedFilesGivesTwoHandles) {
    const auto files = UIDocumentPickerViewController::deviceFilesFolder();
    fs::create_directories(files / "other");
    // The contents differ in length so that a size identifies a file: "%PDF-first" has 10 bytes
    // and "%PDF-second!" has 12.
    std::ofstream(files / "qx-scan.pdf") << "%PDF-first";
    std::ofstream(files / "other" / "qx-scan.pdf") << "%PDF-second!";
    const auto& coordinator = VKTDocumentStoreCoordinator::defaultCoordinator();
    for (const bool outOfOrder : {false, true}) {
        SCOPED_TRACE(outOfOrder ? "a store that answers out of order" : "the temporary store");
        // A new store for each round starts its count at zero, so the first file of the round is
        // the one held back. It is registered in the second round alone.
        auto store = std::make_shared<OutOfOrderDocumentStore>();
        if (outOfOrder)
            coordinator->add(store);
        auto pick = startPick({}, true);
        choose("Browse");
        auto browser = presented<UIDocumentPickerViewController>();
        ASSERT_TRUE(browser);
        EXPECT_TRUE(browser->allowsMultipleSelection());
        EXPECT_EQ(browser->documentTypes(), std::vector<std::string>{"public.data"});
        ASSERT_TRUE(browser->pick({files / "qx-scan.pdf", files / "other" / "qx-scan.pdf"}));
        ASSERT_TRUE(finished(*pick));
        // The coordinator is shared by the process, so the store is taken out before the checks on
        // the handles. An ASSERT that ends the test further down then leaves nothing registered.
        coordinator->remove(store);
        auto handles = handlesOf(*pick);
        ASSERT_EQ(handles.size(), 2u);
        std::sort(handles.begin(), handles.end(),
                  [](const auto& a, const auto& b) { return a.size < b.size; });
        EXPECT_EQ(handles[0].name, "qx-scan.pdf");
        EXPECT_EQ(handles[1].name, "qx-scan.pdf");
        EXPECT_NE(handles[0].id, handles[1].id);
        EXPECT_EQ(handles[0].size, 10u);
        EXPECT_EQ(handles[1].size, 12u);
        EXPECT_EQ(handles[0].type, "application/pdf");
        for (const auto& handle : handles) {
            const auto bytes = outOfOrder ? store->sizeOf(handle.id)
                                          : TestMedia::readFile(opened(handle.id)).size();
            EXPECT_EQ(bytes, handle.size) << "the handle leads to another file's bytes";
        }
        EXPECT_TRUE(fs::exists(files / "qx-scan.pdf")) << "the device keeps its file";
    }

    auto cancelled = startPick();
    choose("Browse");
    ASSERT_TRUE(presented<UIDocumentPickerViewController>());
    ASSERT_TRUE(tap(UIDocumentPickerViewController::cancelTitle));
    ASSERT_TRUE(finished(*cancelled));
    EXPECT_FALSE(cancelled->result());
}
