/*
 * Runs a pick in two stages. PhotoPickOperation shows the picker on the main queue, loads the
 * chosen items in parallel into numbered slots, and finishes with the filled slots in order.
 * PhotosPickerOperation receives that list in operationDidFinish(), turns each record into a
 * processing child, and gathers the children's file URLs by position until the last one is in. Its
 * state is shared between the caller and the threads that finish children, so it sits behind
 * mutex_, and whatever operationDidFinish() looks up is stored before the operation concerned is
 * added.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/PhotoPickOperations.h"

#include <algorithm>
#include <system_error>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/PrivateFiles.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/PhotosUI/NSItemProvider.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"
#include "VeltraMobileSDK/Sources/Core/ReleaseOnMainThread.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTPermissionConditions.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/ProcessMediaOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"

namespace fs = std::filesystem;

namespace {

// The records of the chosen items and the first failure, written by loads that complete on
// several threads at once.
struct Loading {
    veltra::Mutex mutex;
    // One slot for each picked item, at its index in the picker's results, so loads can complete
    // in any order without changing the order of the items.
    std::vector<std::optional<ImagePickerMediaInfo>> records GUARDED_BY(mutex);
    ErrorPtr error GUARDED_BY(mutex);
};

}  // namespace

PhotoPickOperation::PhotoPickOperation(bool multiImage, std::weak_ptr<UIViewController> context,
                                       VKTPickPresentationMode presentationMode)
    : context_(std::move(context)),
      presentationMode_(presentationMode),
      configuration_(PHPhotoLibrary::shared()) {
    // Zero lifts the picker's limit on the number of items.
    configuration_.selectionLimit = multiImage ? 0 : 1;
    configuration_.filter =
        PHPickerFilter::anyFilter({PHPickerFilter::livePhotosFilter(),
                                   PHPickerFilter::imagesFilter(), PHPickerFilter::videosFilter()});
    setName(operationName);
    addCondition(std::make_shared<VKTMutuallyExclusive<UIViewController>>());
    addCondition(std::make_shared<VKTPhotosCondition>());
}

PhotoPickOperation::~PhotoPickOperation() {
    // The last reference to the operation can be dropped on any thread, while a view controller
    // has to be released on the main one.
    releaseOnMainThread(std::move(picker_));
}

std::shared_ptr<PHPickerViewController> PhotoPickOperation::picker() const {
    veltra::MutexLock lock(mutex_);
    return picker_;
}

void PhotoPickOperation::execute() {
    // View controllers are made and presented on the main thread only. The strong self keeps the
    // operation alive until this block has run.
    DispatchQueue::main()->async([self = pick()] {
        auto context = self->context_.lock();
        if (!context) {
            logContextGone("PhotoPickOperation");
            // Without a screen to present from, the operation ends with no result and no error.
            self->finish();
            return;
        }
        auto picker = PHPickerViewController::make(self->configuration_);
        picker->setDelegate(self);
        if (self->presentationMode_ == VKTPickPresentationMode::fullScreen)
            picker->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
        // Makes presentationControllerDidDismiss() the way out when the user swipes the sheet
        // away; without it the operation would stay unfinished.
        picker->presentationController()->setDelegate(self);
        {
            veltra::MutexLock lock(self->mutex_);
            self->picker_ = picker;
        }
        context->present(picker, true);
    });
}

void PhotoPickOperation::presentationControllerDidDismiss(UIPresentationController&) {
    finish();
}

void PhotoPickOperation::pickerDidFinishPicking(PHPickerViewController& picker,
                                                const std::vector<PHPickerResult>& results) {
    picker.dismiss(true);
    auto loading = std::make_shared<Loading>();
    {
        veltra::MutexLock lock(loading->mutex);
        loading->records.resize(results.size());
    }
    auto group = std::make_shared<DispatchGroup>();
    // This entry stands for the loop itself. It keeps the count above zero while loads are still
    // being started, so an early load that completes at once does not empty the group.
    group->enter();
    DispatchQueue::global()->async([self = pick(), results, loading, group] {
        for (std::size_t index = 0; index < results.size(); ++index) {
            {
                veltra::MutexLock lock(loading->mutex);
                // After a first failure no further loads are started. Those already running still
                // complete and leave the group, and only then is the error reported.
                if (loading->error)
                    continue;
            }
            const auto& result = results[index];
            const auto& provider = result.itemProvider;
            if (!provider)
                continue;
            // Movies are tested first, so an item that offers both a movie and an image is taken
            // as a movie.
            if (provider->hasItemConformingToTypeIdentifier(kUTTypeMovie)) {
                group->enter();
                provider->loadFileRepresentationForTypeIdentifier(
                    kUTTypeMovie, [loading, group, index](const fs::path* url, ErrorPtr) {
                        if (url) {
                            // The delivered file lasts only this call: a copy in a folder of its
                            // own keeps it, whatever its name.
                            const auto folder = ApplicationHome::temporaryDirectory() /
                                                "com.veltra.VeltraMobileSDK" / "Picked" /
                                                UUIDString();
                            std::error_code error;
                            const auto destination = folder / url->filename();
                            // Both steps report through the same error code: when the folder
                            // cannot be made, the copy is skipped and that error is the one kept
                            // below.
                            if (createPrivateDirectories(folder, error))
                                copyFilePrivately(*url, destination, error);
                            veltra::MutexLock lock(loading->mutex);
                            if (error)
                                loading->error = fileSystemError(error);
                            else
                                loading->records[index] = ImagePickerMediaInfo{
                                    nullptr, "mov", destination, nullptr, std::nullopt};
                        }
                        // Reached with or without a delivered file. A missed leave would keep the
                        // group from emptying and the operation from finishing.
                        group->leave();
                    });
            } else if (provider->canLoadImage()) {
                group->enter();
                provider->loadImage([loading, group, index, identifier = result.assetIdentifier](
                                        std::shared_ptr<UIImage> image, ErrorPtr) {
                    // Looked up before the lock is taken, so that other loads need not wait for
                    // the library. An item without an identifier, or one the library does not
                    // return, keeps a null asset and is later written from its image.
                    std::shared_ptr<PHAsset> asset;
                    if (identifier) {
                        auto fetched = PHAsset::fetchAssetsWithLocalIdentifiers({*identifier});
                        if (!fetched.empty())
                            asset = fetched.front();
                    }
                    veltra::MutexLock lock(loading->mutex);
                    loading->records[index] = ImagePickerMediaInfo{asset, "jpg", std::nullopt,
                                                                   std::move(image), std::nullopt};
                    group->leave();
                });
            }
        }
        // Gives back the loop's own entry. With nothing picked this empties the group, and the
        // operation finishes with an empty list.
        group->leave();
        group->notify(DispatchQueue::main(), [self, loading] {
            veltra::MutexLock lock(loading->mutex);
            if (loading->error) {
                self->finishWithError(loading->error);
                return;
            }
            std::vector<ImagePickerMediaInfo> records;
            for (auto& record : loading->records) {
                // Slots left empty, such as an item with no provider or a movie with no delivered
                // file, are passed over. The others keep their order: slots 0 and 2 filled out of
                // three give a list of two.
                if (record)
                    records.push_back(std::move(*record));
            }
            self->finish(Result<std::vector<ImagePickerMediaInfo>>(std::move(records)));
        });
    });
}

void PhotoPickOperation::finished(const std::vector<ErrorPtr>& errors) {
    VKTResultOperation::finished(errors);
    // The base class goes first; the alert is then made for a refused photo library.
    // PhotosPickerOperation recognises it by its type, VKTAlertOperation, when it finishes.
    produceSettingsAlert(*this, errors, [] { return VKTAlertOperation::photosAccessDisabled(); });
}

// The mode is not kept: the photo picker always shows as the platform's sheet.
PhotosPickerOperation::PhotosPickerOperation(std::weak_ptr<UIViewController> context,
                                             VKTPickPresentationMode /*presentationMode*/)
    : VKTGroupResultOperation({}), context_(std::move(context)) {
    setName("Photos Picker Operation");
}

// Defines a locked getter and setter for one option. multiImage is read when execute() starts,
// imageQuality and imageSize when process() builds the children, so a later change does not reach
// work that is already set up.
#define VKT_PHOTOS_PICKER_PROPERTY(type, getter, setter, member) \
    type PhotosPickerOperation::getter() const {                 \
        veltra::MutexLock lock(mutex_);                          \
        return member;                                           \
    }                                                            \
    void PhotosPickerOperation::setter(type value) {             \
        veltra::MutexLock lock(mutex_);                          \
        member = std::move(value);                               \
    }
VKT_PHOTOS_PICKER_PROPERTY(double, imageQuality, setImageQuality, imageQuality_)
VKT_PHOTOS_PICKER_PROPERTY(std::uint64_t, imageSize, setImageSize, imageSize_)
VKT_PHOTOS_PICKER_PROPERTY(double, maximumDuration, setMaximumDuration, maximumDuration_)
VKT_PHOTOS_PICKER_PROPERTY(bool, saveToLibrary, setSaveToLibrary, saveToLibrary_)
VKT_PHOTOS_PICKER_PROPERTY(std::string, videoPreset, setVideoPreset, videoPreset_)
VKT_PHOTOS_PICKER_PROPERTY(bool, multiImage, setMultiImage, multiImage_)
#undef VKT_PHOTOS_PICKER_PROPERTY

void PhotosPickerOperation::execute() {
    // The photo picker always shows as the platform's sheet.
    auto pick = std::make_shared<PhotoPickOperation>(multiImage(), context_,
                                                     VKTPickPresentationMode::defaultMode);
    {
        // Stored before the operation is added: operationDidFinish() tells the pick from the other
        // children by comparing with this pointer.
        veltra::MutexLock lock(mutex_);
        photoPick_ = pick;
    }
    addOperation(pick);
    VKTGroupResultOperation::execute();
}

void PhotosPickerOperation::process(const std::vector<ImagePickerMediaInfo>& records) {
    std::vector<std::shared_ptr<Operation>> children;
    {
        // Positions, counts and children are set in one locked step, before any child can run and
        // report back.
        veltra::MutexLock lock(mutex_);
        resultsCount_ = records.size();
        operationResults_.assign(records.size(), std::nullopt);
        for (const auto& record : records) {
            std::shared_ptr<Operation> child;
            // "jpg" is the mark PhotoPickOperation puts on loaded images; its movies carry "mov"
            // and take the other branch.
            if (record.mediaType == "jpg") {
                auto image = std::make_shared<ProcessImageOperation>(record);
                image->setImageQuality(imageQuality_);
                image->setImageSize(imageSize_);
                child = image;
            } else {
                auto video = std::make_shared<ProcessVideoOperation>(record);
                // With passthrough the movie is copied as it is, unless ProcessVideoOperation
                // finds a track it has to convert.
                video->setVideoPreset("AVAssetExportPresetPassthrough");
                child = video;
            }
            // A bounded number at a time: each may hold a whole decoded photo.
            if (children.size() >= concurrentProcessing)
                child->addDependency(children[children.size() - concurrentProcessing]);
            children.push_back(child);
        }
        processing_ = children;
    }
    // Added after the lock is released, since a child that finishes quickly makes
    // operationDidFinish() take the same mutex.
    if (!children.empty())
        addOperations(std::move(children));
}

// Sorts out which child has ended. The order of the tests matters: a refused pick must be caught
// before the general error branch, which would finish the group while the settings alert is still
// up.
void PhotosPickerOperation::operationDidFinish(const std::shared_ptr<Operation>& operation,
                                               const std::vector<ErrorPtr>& errors) {
    std::shared_ptr<Operation> pick;
    {
        veltra::MutexLock lock(mutex_);
        pick = photoPick_;
    }
    if (operation == pick && isConditionFailure(errors)) {
        veltra::MutexLock lock(mutex_);
        // Only noted here. The group finishes with this error in the branch below, once the alert
        // operation ends.
        refused_ = fileWriteFailure(errors.front());
        return;
    }
    if (std::dynamic_pointer_cast<VKTAlertOperation>(operation)) {
        ErrorPtr refused;
        {
            veltra::MutexLock lock(mutex_);
            refused = refused_;
        }
        // An alert that follows no refusal leaves the group as it is.
        if (refused)
            finish(Result<std::vector<fs::path>>(refused));
        return;
    }
    // One failed item fails the whole pick: the first error of that child becomes the result, and
    // no partial list is returned.
    if (!errors.empty()) {
        finish(Result<std::vector<fs::path>>(fileWriteFailure(errors.front())));
        return;
    }
    if (operation == pick) {
        const auto picked = std::static_pointer_cast<PhotoPickOperation>(pick)->result();
        // A pick that ended without a result, such as a swiped-away sheet, adds no children.
        if (picked && picked->isSuccess())
            process(picked->value());
        return;
    }
    auto processed = std::dynamic_pointer_cast<ProcessMediaOperation>(operation);
    if (!processed)
        return;
    std::vector<fs::path> urls;
    {
        veltra::MutexLock lock(mutex_);
        const auto found = std::find(processing_.begin(), processing_.end(), operation);
        if (found == processing_.end())
            return;
        // The child's place in processing_ is the place of its record, so the URLs come out in
        // picked order even if the second item is written before the first.
        operationResults_[static_cast<std::size_t>(found - processing_.begin())] =
            processed->processedFileURL();
        // With three items, the first two finishes return here and the third goes on. Failed
        // children have returned earlier and are not counted, so on reaching the total every slot
        // is filled and can be dereferenced below.
        if (++finishedCount_ < resultsCount_)
            return;
        for (const auto& url : operationResults_)
            urls.push_back(*url);
    }
    // Called without the lock, so code that runs on finishing can use the getters.
    finish(Result<std::vector<fs::path>>(std::move(urls)));
}
