// Picked and captured items become files: images re-encoded (upright, limited in size) or kept,
// movies copied or exported, items saved to the photo library; the picker's records and the
// choice of an asset's current resource.

#include <gtest/gtest.h>

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVAssetExportSession.h"
#include "Platform/AVFoundation/AVError.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/UIKit/ImageCodecs.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/ImagePickerMediaInfo.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/ProcessMediaOperation.h"
#include "VeltraMobileSDK/Tests/DevicePlugins/MediaTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Builds the operations from picker records, runs each on the fixture's queue until it has ended,
// and leaves the test to look at its errors and its file.
class MediaProcessingTest : public MediaOperationTest {
  protected:
    // Returning the same concrete type lets a caller read results such as processedFileURL()
    // straight from the call. They may be read because the operation has finished by then.
    template <class O>
    std::shared_ptr<O> run(std::shared_ptr<O> operation) {
        queue->addOperation(operation);
        // A check that does not abort, since the fatal gtest assertions need a function that
        // returns void.
        EXPECT_TRUE(finished(*operation));
        return operation;
    }
    // A size of 0 means no limit. The setters come before run(), because a queued operation may
    // start at any moment.
    std::shared_ptr<ProcessImageOperation> processImage(ImagePickerMediaInfo item,
                                                        std::uint64_t size, double quality = 1) {
        auto operation = std::make_shared<ProcessImageOperation>(std::move(item));
        operation->setImageSize(size);
        operation->setImageQuality(quality);
        return run(operation);
    }
    std::shared_ptr<ProcessVideoOperation> processVideo(const fs::path& movie,
                                                        const std::string& preset) {
        auto operation = std::make_shared<ProcessVideoOperation>(
            ImagePickerMediaInfo{nullptr, "public.movie", movie, nullptr, std::nullopt});
        operation->setVideoPreset(preset);
        return run(operation);
    }
    // Writes a source movie below the test's home, in a folder apart from the operations' results,
    // and returns its path for use as a picked item's media URL.
    fs::path movie(const std::string& name, TestMedia::Movie settings) {
        const auto path = home().root() / "incoming" / name;
        fs::create_directories(path.parent_path());
        TestMedia::writeMovie(path, settings);
        return path;
    }
    // Parses the bytes on disk, so the tests judge what was really written and not what the
    // operation says about it. The result is empty if the bytes hold no readable header.
    static std::optional<ImageCodecs::Header> headerOf(const fs::path& path) {
        return ImageCodecs::readHeader(TestMedia::readFile(path));
    }
};

// An asset that is built directly and not added to the photo library; the tests vary nothing but
// its resources.
std::shared_ptr<PHAsset> assetWithResources(
    std::vector<std::shared_ptr<PHAssetResource>> resources) {
    return std::make_shared<PHAsset>("qx-asset", PHAssetMediaType::image, 10, 10,
                                     std::move(resources));
}

// The flag is an optional any, so a test can leave it out, set a bool, or set a value of the wrong
// type. The content is an empty byte list, because the choice of a resource is tested on type and
// flag.
std::shared_ptr<PHAssetResource> resource(PHAssetResourceType type, std::string name,
                                          std::optional<std::any> isCurrent = std::nullopt) {
    return std::make_shared<PHAssetResource>(type, std::move(name), "public.jpeg",
                                             std::make_shared<const std::vector<std::uint8_t>>(),
                                             std::move(isCurrent));
}

}  // namespace

TEST(MediaRecords, SizeLimitsCutTheLongerSideAndKeepTheRatio) {
    struct Case {
        VKTPixelSize size;
        std::uint64_t limit;
        VKTPixelSize limited;
    };
    // The longer side becomes the limit and the other follows, rounded down: 3024 * 1000 / 4032 =
    // 750, and 2000 * 1024 / 3000 = 682.67 gives 682. A smaller picture is not enlarged, 0 means
    // no limit, and the largest possible limit must leave the size alone and not overflow.
    const Case cases[] = {
        {{4032, 3024}, 1000, {1000, 750}}, {{3000, 2000}, 1024, {1024, 682}},
        {{750, 1000}, 2000, {750, 1000}},  {{4032, 3024}, 0, {4032, 3024}},
        {{3024, 4032}, 1000, {750, 1000}}, {{4032, 3024}, UINT64_MAX, {4032, 3024}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(limitedSize(c.size, c.limit), c.limited) << c.size.width << "x" << c.size.height;
}

TEST(MediaRecords, PickerInfoFillsWhatItHoldsAndDefaultsTheMediaType) {
    // A missing media type and one of the wrong kind, here an int, end in the same default.
    EXPECT_EQ(ImagePickerMediaInfo::fromInfo({}).mediaType, "public.data");
    EXPECT_EQ(ImagePickerMediaInfo::fromInfo({{UIImagePickerControllerMediaType, 7}}).mediaType,
              "public.data");
    const auto image = UIImage::make(TestMedia::testCard(4, 4), 1);
    const auto asset = assetWithResources({});
    // Each entry is taken only if it holds the expected type. One bad entry, the image URL given
    // as text, leaves its own field empty and does not spoil the others.
    const auto item = ImagePickerMediaInfo::fromInfo(
        {{UIImagePickerControllerMediaType, std::string("public.movie")},
         {UIImagePickerControllerPHAsset, asset},
         {UIImagePickerControllerMediaURL, fs::path("/qx/a.mov")},
         {UIImagePickerControllerOriginalImage, image},
         {UIImagePickerControllerImageURL, std::string("/qx/no.jpg")}});
    EXPECT_EQ(item.mediaType, "public.movie");
    EXPECT_EQ(item.asset, asset);
    EXPECT_EQ(item.mediaURL, fs::path("/qx/a.mov"));
    EXPECT_EQ(item.originalImage, image);
    EXPECT_EQ(item.imageURL, std::nullopt) << "a text is no URL";
}

TEST(MediaRecords, TheCurrentResourceIsTheFirstCurrentOneThatHoldsContent) {
    using Type = PHAssetResourceType;
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<PHAssetResource>> resources;
        std::optional<std::string> current;
    };
    // Adjustment data describes an edit and is no picture, so it is passed over even when flagged
    // as current. Among the rest a true flag beats the order: "edited" wins from second place.
    // With no true flag the first one that holds content is taken, even if its flag is false. A
    // text or an int does not count as a flag.
    const std::vector<Case> cases{
        {"no flags",
         {resource(Type::adjustmentData, "adj"), resource(Type::photo, "photo")},
         "photo"},
        {"current adjustment",
         {resource(Type::adjustmentData, "adj", true), resource(Type::photo, "photo", false)},
         "photo"},
        {"current second",
         {resource(Type::photo, "old", false), resource(Type::fullSizePhoto, "edited", true)},
         "edited"},
        {"flag of another type",
         {resource(Type::photo, "first", std::string("yes")),
          resource(Type::fullSizePhoto, "second", 1)},
         "first"},
        {"adjustments only", {resource(Type::adjustmentData, "adj", true)}, std::nullopt},
        {"none", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = currentResource(*assetWithResources(c.resources));
        // The file name stands for the chosen resource, and an empty optional for no choice, so
        // both outcomes fit one comparison.
        EXPECT_EQ(found ? std::optional(found->originalFilename()) : std::nullopt, c.current);
    }
}

TEST_F(MediaProcessingTest, ACameraPhotoBecomesAnUprightJPEGWithinTheSize) {
    // Stored as 4032x3024 but turned by its orientation, so the viewer sees a picture of
    // 3024x4032.
    const auto photo = UIImage::make(TestMedia::testCard(4032, 3024), 1, UIImageOrientation::right);
    const auto limited =
        processImage({nullptr, "public.image", std::nullopt, photo, std::nullopt}, 1000, 0.8);
    EXPECT_TRUE(limited->errors().empty());
    const auto file = limited->processedFileURL();
    // The camera item brings no file name, so one is made up. Asking twice must give the same
    // path, or a caller could be sent to a file that was never written.
    EXPECT_EQ(file, limited->processedFileURL());
    EXPECT_TRUE(file.filename().string().starts_with("IMG_"));
    EXPECT_EQ(file.extension(), ".jpg");
    const auto header = headerOf(file);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, ImageCodecs::Format::jpeg);
    // The limit applies to the upright picture: 3024x4032 cut to 1000 gives 750x1000. Limiting
    // without turning would give 1000x750.
    EXPECT_EQ(header->width, 750u);
    EXPECT_EQ(header->height, 1000u);
    EXPECT_EQ(header->orientation, UIImageOrientation::up);
    // The header alone could claim to be upright over pixels that were not turned; the corner
    // colours show that the pixels themselves were rotated.
    EXPECT_EQ(TestMedia::corners(*UIImage::imageWithData(TestMedia::readFile(file))->bitmap()),
              "blue red green grey");

    // Without a limit the pixels stay as stored, the orientation in the file.
    const auto whole =
        processImage({nullptr, "public.image", std::nullopt, photo, std::nullopt}, 0);
    const auto wholeHeader = headerOf(whole->processedFileURL());
    EXPECT_EQ(wholeHeader->width, 4032u);
    EXPECT_EQ(wholeHeader->orientation, UIImageOrientation::right);
    // Each operation writes to a directory of its own, so two results cannot overwrite each other
    // even under equal names.
    EXPECT_NE(whole->processedFileURL().parent_path(), file.parent_path());
}

TEST_F(MediaProcessingTest, LibraryPhotosAreReencodedOrKeptAndSameNamesStayApart) {
    auto& library = PHPhotoLibrary::shared();
    // Two of the three share a file name on purpose, while their sizes differ so that their
    // results can be told apart.
    const auto heic = library.addPhoto(TestMedia::heic(400, 300), "IMG_0001.HEIC");
    const auto png = library.addPhoto(TestMedia::png(400, 300), "IMG_0002.PNG");
    const auto twin = library.addPhoto(TestMedia::heic(200, 100), "IMG_0001.HEIC");
    const auto first = processImage({heic, "jpg", std::nullopt, nullptr, std::nullopt}, 200, 0.9);
    EXPECT_TRUE(first->errors().empty());
    // The base name comes from the asset's resource; the extension changes with the new format.
    EXPECT_EQ(first->processedFileURL().filename(), "IMG_0001.jpg");
    const auto firstHeader = headerOf(first->processedFileURL());
    ASSERT_TRUE(firstHeader);
    EXPECT_EQ(firstHeader->format, ImageCodecs::Format::jpeg);
    // 400x300 with a limit of 200 is halved to 200x150.
    EXPECT_EQ(firstHeader->width, 200u);
    EXPECT_EQ(firstHeader->height, 150u);

    // Processed while the first result still exists: the name is the same, the path is not, and
    // the first file must survive. With no limit the twin keeps its width of 200.
    const auto second = processImage({twin, "jpg", std::nullopt, nullptr, std::nullopt}, 0);
    EXPECT_EQ(second->processedFileURL().filename(), "IMG_0001.jpg");
    EXPECT_NE(second->processedFileURL(), first->processedFileURL());
    EXPECT_TRUE(fs::exists(first->processedFileURL()));
    EXPECT_EQ(headerOf(second->processedFileURL())->width, 200u);

    // Any re-encoding with a limit of 10 and a quality of 0.1 would change the file, so equal
    // bytes prove that neither setting was applied and the PNG was taken over as it is.
    const auto kept = processImage({png, "jpg", std::nullopt, nullptr, std::nullopt}, 10, 0.1);
    EXPECT_EQ(kept->processedFileURL().filename(), "IMG_0002.PNG");
    EXPECT_EQ(TestMedia::readFile(kept->processedFileURL()), TestMedia::png(400, 300));
}

TEST_F(MediaProcessingTest, ImageFailuresSayWhatWasMissingAndLeaveNothing) {
    struct Case {
        const char* name;
        ImagePickerMediaInfo item;
        std::string domain;
        std::int64_t code;
    };
    const auto empty = assetWithResources({});
    // The first item has no source at all, the second has an asset that holds no resource. They
    // fail at different steps and therefore with errors of different domains.
    const std::vector<Case> cases{
        {"nothing",
         {nullptr, "public.image", std::nullopt, nullptr, std::nullopt},
         AVFoundationErrorDomain,
         -11864},
        {"no resource",
         {empty, "jpg", std::nullopt, nullptr, std::nullopt},
         CocoaError::errorDomain,
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failed = processImage(c.item, 100);
        ASSERT_EQ(failed->errors().size(), 1u);
        EXPECT_EQ(failed->errors()[0]->domain(), c.domain);
        EXPECT_EQ(failed->errors()[0]->code(), c.code);
        // The operation's own directory has to be gone as well, not just the file, or every
        // failure would leave an empty folder behind.
        EXPECT_FALSE(fs::exists(failed->processedFileURL().parent_path()));
    }
    EXPECT_EQ(processImage(cases[1].item, 0)->errors()[0]->localizedDescription(),
              "Asset resource not found.");

    // This asset does have a resource, so the operation gets past the check above and fails where
    // it asks the library for the data. The library's error must arrive with its code unchanged.
    const auto asset = PHPhotoLibrary::shared().addPhoto(TestMedia::jpeg(40, 30), "IMG_0003.JPG");
    PHPhotoLibrary::shared().failImageRequests(
        makeError("PHPhotosErrorDomain", 3164, "The photo is in the cloud."));
    const auto cloud = processImage({asset, "jpg", std::nullopt, nullptr, std::nullopt}, 0);
    ASSERT_EQ(cloud->errors().size(), 1u);
    EXPECT_EQ(cloud->errors()[0]->code(), 3164);
    EXPECT_FALSE(fs::exists(cloud->processedFileURL()));
}

TEST_F(MediaProcessingTest, MoviesAreCopiedOrExportedByTheirCodecAndPreset) {
    // Both small movies are 320x240 and run with the same preset below; the codec alone decides
    // between copy and export.
    const auto h264 = movie("clip.mov", {TestMedia::VideoCodec::h264, 320, 240, 6});
    const auto copied = processVideo(h264, AVAssetExportPresetPassthrough);
    EXPECT_TRUE(copied->errors().empty());
    // Byte equality shows that an H.264 movie under the passthrough preset is copied, not encoded
    // again.
    EXPECT_EQ(TestMedia::readFile(copied->processedFileURL()), TestMedia::readFile(h264));

    const auto hevc = movie("hevc.mov", {TestMedia::VideoCodec::hevc, 320, 240, 6});
    // The same preset does not pass an HEVC movie through: it is converted to H.264, which the
    // track reports as "avc1", and its picture size stays.
    const auto exported = processVideo(hevc, AVAssetExportPresetPassthrough);
    EXPECT_TRUE(exported->errors().empty());
    const auto track =
        AVAsset::make(exported->processedFileURL())->tracksWithMediaType(AVMediaTypeVideo);
    ASSERT_EQ(track.size(), 1u);
    EXPECT_EQ(track[0].formatDescriptions(), std::vector<std::string>{"avc1"});
    EXPECT_EQ(track[0].naturalSize(), (CGSize{320, 240}));

    const auto wide = movie("wide.mp4", {TestMedia::VideoCodec::h264, 1920, 1080, 3, true});
    // A preset with a size forces an export even though the codec already fits; 1920x1080 scales
    // to 1280x720 at the same ratio.
    const auto smaller = processVideo(wide, AVAssetExportPreset1280x720);
    EXPECT_TRUE(smaller->errors().empty());
    EXPECT_EQ(AVAsset::make(smaller->processedFileURL())
                  ->tracksWithMediaType(AVMediaTypeVideo)[0]
                  .naturalSize(),
              (CGSize{1280, 720}));

    struct Case {
        const char* name;
        std::optional<fs::path> movie;
        std::string preset;
        std::int64_t code;
    };
    // A movie of 320x240 is not blown up to a 1920x1080 preset; the operation fails instead. An
    // item without a movie URL ends in an error too, under a code of its own.
    const std::vector<Case> failures{
        {"too small for the preset", h264, AVAssetExportPreset1920x1080, -11864},
        {"no movie", std::nullopt, AVAssetExportPresetPassthrough, -11805},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        // Built by hand because processVideo() takes a path, and one row has none.
        auto operation = std::make_shared<ProcessVideoOperation>(
            ImagePickerMediaInfo{nullptr, "public.movie", c.movie, nullptr, std::nullopt});
        operation->setVideoPreset(c.preset);
        run(operation);
        ASSERT_EQ(operation->errors().size(), 1u);
        EXPECT_EQ(operation->errors()[0]->domain(), AVFoundationErrorDomain);
        EXPECT_EQ(operation->errors()[0]->code(), c.code);
        EXPECT_FALSE(fs::exists(operation->processedFileURL()));
    }

    // The HEVC movie is used since it has to go through an export session; the H.264 one would be
    // copied and never meet the prepared failure.
    AVAssetExportSession::failNextExports(
        makeAVError(AVErrorCode::exportFailed, "The disk is full."));
    const auto full = processVideo(hevc, AVAssetExportPresetPassthrough);
    ASSERT_EQ(full->errors().size(), 1u);
    EXPECT_EQ(full->errors()[0]->localizedDescription(), "The disk is full.");
    EXPECT_FALSE(fs::exists(full->processedFileURL().parent_path()));
}

TEST_F(MediaProcessingTest, AnExportThatNeverEndsIsGivenUpAfterTenMinutesOrWhenCancelled) {
    const auto hevc = movie("slow.mov", {TestMedia::VideoCodec::hevc, 160, 120, 3});
    // The wait reads the process clock; a wait that cannot end stands for an export that hangs.
    VKTMediaWait wait;
    ErrorPtr error;
    // Atomic because the waiter thread writes it while the main thread polls it. The error needs
    // no such care: it is read after join(), which orders the two threads.
    std::atomic<bool> waiting{true};
    std::thread waiter([&] {
        // The work handed to wait() ignores the completion it receives, so nothing but the
        // time-out can end this wait.
        EXPECT_FALSE(wait.wait([](UniqueFunction<void()>) {}, error));
        waiting = false;
    });
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        // Each pass moves the virtual clock by 30 seconds, so ten minutes go by in about twenty
        // passes without any real waiting.
        clock().advance(std::chrono::seconds(30));
        return !waiting;
    }));
    waiter.join();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), AVFoundationErrorDomain);

    // The join comes before wait(), so the cancel is already in when the wait begins. It must be
    // remembered: nobody moves the clock here, and a forgotten cancel would leave the test
    // hanging.
    VKTMediaWait cancelled;
    std::thread canceller([&] { cancelled.cancel(); });
    ErrorPtr cancelError;
    canceller.join();
    EXPECT_FALSE(cancelled.wait([](UniqueFunction<void()>) {}, cancelError));
    EXPECT_EQ(cancelError->code(), CocoaError::userCancelled);
    // A wait that was given up or cancelled affects itself alone; an ordinary export afterwards
    // still succeeds.
    EXPECT_TRUE(processVideo(hevc, AVAssetExportPresetPassthrough)->errors().empty());
}

TEST_F(MediaProcessingTest, SavingAddsTheItemToTheLibraryOrFailsWithItsError) {
    // The base fixture resets all permissions, so the full grant has to be given here before the
    // first save.
    PermissionCenter::shared().setStatus(Permission::photos, PermissionStatus::authorized);
    const auto image = UIImage::make(TestMedia::testCard(64, 48), 1);
    auto save = [&](std::string type) {
        return run(std::make_shared<SaveToPhotoLibraryOperation>(
            ImagePickerMediaInfo{nullptr, std::move(type), std::nullopt, image, std::nullopt}));
    };
    EXPECT_TRUE(save("public.image")->errors().empty());
    EXPECT_EQ(PHPhotoLibrary::shared().assets().size(), 1u);
    // An item of a type that is neither image nor movie ends without an error, yet adds nothing:
    // the count stays at 1 although the record carries an image.
    EXPECT_TRUE(save("public.data")->errors().empty());
    EXPECT_EQ(PHPhotoLibrary::shared().assets().size(), 1u);
    PHPhotoLibrary::shared().failNextChanges(
        makeError("PHPhotosErrorDomain", 3311, "The library is full."));
    const auto failed = save("public.image");
    ASSERT_EQ(failed->errors().size(), 1u);
    EXPECT_EQ(failed->errors()[0]->localizedDescription(), "The library is full.");
    // Limited access is not enough to save. The error now comes from the operation domain and not
    // from the library, and the final count shows that neither failed save left an asset.
    PermissionCenter::shared().setStatus(Permission::photos, PermissionStatus::limited);
    const auto limited = save("public.image");
    ASSERT_EQ(limited->errors().size(), 1u);
    EXPECT_EQ(limited->errors()[0]->domain(), "com.veltra.VKTOperationErrorDomain");
    EXPECT_EQ(PHPhotoLibrary::shared().assets().size(), 1u);
}
