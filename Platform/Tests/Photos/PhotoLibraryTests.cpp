// The simulated photo library, its image requests and changes, and the photo picker with its item
// providers.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/Photos/PHImageManager.h"
#include "Platform/PhotosUI/NSItemProvider.h"
#include "Platform/PhotosUI/PHPickerViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/TestMedia.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TouchDriver.h"

namespace {

class PhotoLibraryTest : public VeltraTest {
  protected:
    // The library is shared by the whole process, so it is emptied on both sides of a test:
    // before, in case something was left behind, and after, for whoever comes next.
    PhotoLibraryTest() { PHPhotoLibrary::shared().reset(); }
    ~PhotoLibraryTest() override { PHPhotoLibrary::shared().reset(); }

    PHPhotoLibrary& library = PHPhotoLibrary::shared();
};

class Results : public PHPickerViewControllerDelegate {
  public:
    void pickerDidFinishPicking(PHPickerViewController& picker,
                                const std::vector<PHPickerResult>& picked) override {
        // Keeps only the latest pick; a cancel therefore shows up as an empty vector with `calls`
        // raised by one.
        results = picked;
        ++calls;
        // The delegate has to dismiss the picker itself. The dismissal is animated, so tests pump
        // the main queue until it is gone.
        picker.dismiss(true);
    }
    std::vector<PHPickerResult> results;
    int calls = 0;
};

}  // namespace

TEST_F(PhotoLibraryTest, ImagesAreFittedUprightAndDataKeepsItsBytes) {
    // Stored as 400 by 300 with an orientation that turns it a quarter, so the upright asset
    // measures 300 by 400.
    const auto bytes = TestMedia::jpeg(400, 300, UIImageOrientation::right);
    const auto asset = library.addPhoto(bytes, "IMG_0001.JPG");
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->pixelWidth(), 300u);
    EXPECT_EQ(asset->pixelHeight(), 400u);
    // An unknown identifier is skipped and does not fail the fetch: two asked for, one found.
    EXPECT_EQ(
        PHAsset::fetchAssetsWithLocalIdentifiers({"unknown", asset->localIdentifier()}).size(), 1u);
    EXPECT_EQ(PHAssetResource::assetResources(*asset)[0]->uniformTypeIdentifier(), "public.jpeg");

    PHImageRequestOptions options;
    // Makes the callbacks run before the request returns, which is why their results can be
    // checked right after it without pumping.
    options.synchronous = true;
    options.resizeMode = PHImageRequestOptions::ResizeMode::exact;
    std::shared_ptr<UIImage> image;
    library.failImageRequests(nullptr);
    PHImageManager::defaultManager().requestImage(
        asset, {150, 150}, PHImageContentMode::aspectFit, options,
        [&](std::shared_ptr<UIImage> got, const UserInfo&) { image = std::move(got); });
    ASSERT_TRUE(image);
    // Fitting 300 by 400 into 150 by 150 scales by 150/400 = 0.375, giving 112.5 by 150; the width
    // is cut to 112.
    EXPECT_EQ(image->size(), (CGSize{112, 150}));
    // The size would also be right for a picture turned upside down, so the corner colours check
    // the actual rotation.
    EXPECT_EQ(TestMedia::corners(*image->bitmap()), "blue red green grey");

    std::optional<std::vector<std::uint8_t>> data;
    std::optional<std::string> type;
    PHImageManager::defaultManager().requestImageData(
        asset, options,
        [&](std::optional<std::vector<std::uint8_t>> got, std::optional<std::string> uti,
            UIImageOrientation, const UserInfo&) {
            data = std::move(got);
            type = std::move(uti);
        });
    // Equality with the original file shows that the data was passed on and not encoded again; an
    // empty optional would fail as well.
    EXPECT_EQ(data, bytes);
    EXPECT_EQ(type, "public.jpeg");

    library.failImageRequests(makeError("PHPhotosErrorDomain", 3164, "The photo is in the cloud."));
    UserInfo info;
    PHImageManager::defaultManager().requestImage(
        asset, PHImageManagerMaximumSize, PHImageContentMode::aspectFit, options,
        [&](std::shared_ptr<UIImage> got, const UserInfo& answered) {
            image = std::move(got);
            info = answered;
        });
    // `image` still held the fitted picture from the first request, so null here proves that the
    // callback ran and cleared it.
    EXPECT_FALSE(image);
    ASSERT_TRUE(info.contains(PHImageErrorKey));
    // any_cast needs the exact stored type: the entry must be an ErrorPtr, or this throws.
    EXPECT_EQ(std::any_cast<ErrorPtr>(info.at(PHImageErrorKey))->code(), 3164);
}

TEST_F(PhotoLibraryTest, ChangesCreateAssetsOrFailWithoutAnyEffect) {
    const auto image = UIImage::make(TestMedia::testCard(64, 48), 1);
    std::string identifier;
    library.performChangesAndWait([&] {
        // The placeholder's identifier is known inside the block, before the asset exists, and
        // must be the one that the asset then carries.
        identifier =
            PHAssetChangeRequest::creationRequestForAssetFromImage(*image)->placeholderIdentifier();
    });
    ASSERT_EQ(library.assets().size(), 1u);
    EXPECT_EQ(library.assets()[0]->localIdentifier(), identifier);
    EXPECT_EQ(library.assets()[0]->pixelWidth(), 64u);

    // Applies to one change block only: the next is refused and the one after it goes through,
    // taking the library from one asset to two.
    library.failNextChanges(makeError("PHPhotosErrorDomain", 3311, "The library is full."));
    EXPECT_THROW(library.performChangesAndWait(
                     [&] { PHAssetChangeRequest::creationRequestForAssetFromImage(*image); }),
                 Error);
    EXPECT_EQ(library.assets().size(), 1u);
    library.performChangesAndWait(
        [&] { PHAssetChangeRequest::creationRequestForAssetFromImage(*image); });
    EXPECT_EQ(library.assets().size(), 2u);
    // The death test's statement runs in a child process, so the abort leaves this process and its
    // library alone.
    EXPECT_DEATH(PHAssetChangeRequest::creationRequestForAssetFromImage(*image),
                 "Asset changes are only allowed inside a change block");
}

TEST_F(PhotoLibraryTest, ItemProvidersLoadOffTheMainThreadAndTheirFilesLastOnlyTheCompletion) {
    TemporaryDirectory folder("providers");
    TestMedia::writeMovie(folder.path() / "clip.mov", {});
    const auto movie = library.addMovie(folder.path() / "clip.mov", "IMG_0002.MOV");
    const auto photo = library.addPhoto(TestMedia::heic(40, 30), "IMG_0003.HEIC");
    const auto movieItem = NSItemProvider::forAsset(movie);
    const auto photoItem = NSItemProvider::forAsset(photo);
    EXPECT_TRUE(movieItem->hasItemConformingToTypeIdentifier("public.movie"));
    EXPECT_FALSE(movieItem->canLoadImage());
    EXPECT_FALSE(photoItem->hasItemConformingToTypeIdentifier("public.movie"));
    EXPECT_TRUE(photoItem->canLoadImage());

    // One count for each of the two loads, which may finish in either order.
    TestLatch loaded(2);
    std::atomic<bool> offMain{true};
    std::filesystem::path delivered;
    std::uintmax_t deliveredSize = 0;
    movieItem->loadFileRepresentationForTypeIdentifier(
        "public.movie", [&](const std::filesystem::path* url, ErrorPtr) {
            offMain = offMain && !Thread::isMainThread();
            delivered = *url;
            // The size is read inside the completion because the file may be gone once it returns;
            // the path is copied for the later check that it went.
            deliveredSize = std::filesystem::file_size(*url);
            // Counted down last, so the test's thread reads these variables only after they were
            // written.
            loaded.countDown();
        });
    std::shared_ptr<UIImage> image;
    photoItem->loadImage([&](std::shared_ptr<UIImage> got, ErrorPtr) {
        offMain = offMain && !Thread::isMainThread();
        image = std::move(got);
        loaded.countDown();
    });
    ASSERT_TRUE(loaded.wait());
    EXPECT_TRUE(offMain);
    EXPECT_EQ(delivered.filename(), "IMG_0002.MOV");
    EXPECT_EQ(deliveredSize, std::filesystem::file_size(folder.path() / "clip.mov"));
    // Removal follows the completion's return and may come slightly after the latch opens, so it
    // is polled for.
    EXPECT_TRUE(pumpMainQueueUntil([&] { return !std::filesystem::exists(delivered); }));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (CGSize{40, 30}));

    // A provider with an error instead of content, to check that the failure reaches the load's
    // completion.
    auto failing = std::make_shared<NSItemProvider>(
        "public.jpeg", "x.jpg", nullptr, makeError("NSItemProviderErrorDomain", -1, "gone"));
    TestLatch failed(1);
    failing->loadImage([&](std::shared_ptr<UIImage> got, ErrorPtr error) {
        EXPECT_FALSE(got);
        EXPECT_EQ(error->localizedDescription(), "gone");
        failed.countDown();
    });
    EXPECT_TRUE(failed.wait());
}

TEST_F(PhotoLibraryTest, ThePhotoPickerChoosesByTapsUpToItsLimit) {
    library.addPhoto(TestMedia::jpeg(80, 60), "IMG_0010.JPG");
    const auto second = library.addPhoto(TestMedia::png(60, 80), "IMG_0011.PNG");
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    auto root = UIViewController::make();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    PHPickerConfiguration configuration(library);
    // Zero sets no limit, so both taps below are accepted.
    configuration.selectionLimit = 0;
    auto picker = PHPickerViewController::make(configuration);
    auto delegate = std::make_shared<Results>();
    picker->setDelegate(delegate);
    root->present(picker, false);
    // The taps need the picker on screen, so its presentation has to finish first.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !picker->isBeingPresented(); }));
    ASSERT_TRUE(TouchDriver::tap(*window, "IMG_0010.JPG"));
    ASSERT_TRUE(TouchDriver::tap(*window, "IMG_0011.PNG"));
    ASSERT_TRUE(TouchDriver::tap(*window, PHPickerViewController::addTitle));
    // Read without pumping: the tap on the add button reaches the delegate before it returns.
    ASSERT_EQ(delegate->calls, 1);
    ASSERT_EQ(delegate->results.size(), 2u);
    // The second photo comes second both by tap and by library order, so this does not tell the
    // two orders apart.
    EXPECT_EQ(delegate->results[1].assetIdentifier, second->localIdentifier());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !root->presentedViewController(); }));

    configuration.selectionLimit = 1;
    auto single = PHPickerViewController::make(configuration);
    single->setDelegate(delegate);
    root->present(single, false);
    // Two identifiers exceed a limit of one even when they name the same photo. The refusal leaves
    // the picker open, so it can still be cancelled.
    EXPECT_FALSE(single->pick({second->localIdentifier(), second->localIdentifier()}));
    ASSERT_TRUE(single->tapCancel());
    // The delegate still held the two earlier picks, so an empty list shows that the cancel was
    // reported.
    EXPECT_TRUE(delegate->results.empty());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !root->presentedViewController(); }));
    window->setRootViewController(nullptr);
}
