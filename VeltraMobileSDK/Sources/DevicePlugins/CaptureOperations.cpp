/*
 * Presents the system picker and turns the chosen item into a file. ImagePickerOperation runs a
 * CaptureOperation as its child; once that has an item, operationDidFinish adds a child that
 * processes the image or movie and, for camera items to be kept, one that saves it afterwards. As
 * these children end they come back to operationDidFinish, and deliverIfDone finishes the group
 * when the file is known and no save is pending. The state shared by these callbacks is guarded by
 * mutex_.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/CaptureOperations.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"
#include "VeltraMobileSDK/Sources/Core/ReleaseOnMainThread.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTPermissionConditions.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/ProcessMediaOperation.h"

CaptureOperation::CaptureOperation(UIImagePickerController::SourceType sourceType,
                                   std::weak_ptr<UIViewController> context,
                                   VKTPickPresentationMode presentationMode)
    : sourceType_(sourceType), context_(std::move(context)), presentationMode_(presentationMode) {
    setName(operationName);
    addCondition(std::make_shared<VKTMutuallyExclusive<UIViewController>>());
    // Only the camera source needs camera access; the other sources run without this condition.
    if (sourceType_ == UIImagePickerController::SourceType::camera)
        addCondition(std::make_shared<VKTCameraCondition>(AVMediaTypeVideo));
}

CaptureOperation::~CaptureOperation() {
    // The last reference may be dropped on any thread, but a view controller has to be released on
    // the main one.
    releaseOnMainThread(std::move(picker_));
}

std::shared_ptr<UIImagePickerController> CaptureOperation::picker() const {
    veltra::MutexLock lock(mutex_);
    return picker_;
}

void CaptureOperation::execute() {
    DispatchQueue::main()->async([self = capture()] {
        auto context = self->context_.lock();
        if (!context) {
            // The presenting controller is held weakly and may be gone by now; without this finish
            // the operation would stay executing for ever.
            logContextGone("CaptureOperation");
            self->finish();
            return;
        }
        auto picker = UIImagePickerController::make();
        picker->setDelegate(self);
        picker->setImageExportPreset(UIImagePickerController::ImageURLExportPreset::compatible);
        picker->setSourceType(self->sourceType_);
        picker->setMediaTypes({kUTTypeImage, kUTTypeMovie});
        picker->setVideoExportPreset("AVAssetExportPresetHighestQuality");
        picker->setVideoMaximumDuration(self->videoMaximumDuration_);
        picker->setVideoQuality(UIImagePickerController::QualityType::high);
        if (self->presentationMode_ == VKTPickPresentationMode::fullScreen)
            picker->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
        // A swipe that dismisses the sheet is reported here and not as a picker cancel. It is set
        // after the presentation style, since UIKit creates the presentation controller for the
        // style in force.
        picker->presentationController()->setDelegate(self);
        {
            veltra::MutexLock lock(self->mutex_);
            self->picker_ = picker;
        }
        context->present(picker, true);
    });
}

void CaptureOperation::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController& picker, const UserInfo& info) {
    auto item = ImagePickerMediaInfo::fromInfo(info);
    // The operation finishes only after the dismissal, so whatever runs next does not present over
    // a picker that is still leaving. The item was read from info beforehand, as that reference
    // need not outlive this call.
    picker.dismiss(true, [self = capture(), item = std::move(item)]() mutable {
        self->finish(Result<ImagePickerMediaInfo>(std::move(item)));
    });
}

void CaptureOperation::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.dismiss(true, [self = capture()] { self->finish(); });
}

void CaptureOperation::presentationControllerDidDismiss(UIPresentationController&) {
    finish();
}

void CaptureOperation::cancel() {
    // An executing operation is waiting for the picker's delegate calls, so it is finished here;
    // one that has not started goes straight to the base class.
    if (state() == State::executing)
        finish();
    VKTResultOperation::cancel();
}

void CaptureOperation::finished(const std::vector<ErrorPtr>& errors) {
    VKTResultOperation::finished(errors);
    produceSettingsAlert(*this, errors, [] { return VKTAlertOperation::cameraAccessDisabled(); });
}

ImagePickerOperation::ImagePickerOperation(UIImagePickerController::SourceType source,
                                           std::weak_ptr<UIViewController> context,
                                           VKTPickPresentationMode presentationMode)
    : VKTGroupResultOperation({}),
      source_(source),
      context_(std::move(context)),
      presentationMode_(presentationMode) {
    setName("Image Picker");
}

std::string ImagePickerOperation::videoPreset() const {
    veltra::MutexLock lock(mutex_);
    return videoPreset_;
}

void ImagePickerOperation::setVideoPreset(std::string preset) {
    veltra::MutexLock lock(mutex_);
    videoPreset_ = std::move(preset);
}

void ImagePickerOperation::execute() {
    auto capture = std::make_shared<CaptureOperation>(source_, context_, presentationMode_);
    // Copied when execution starts, so a later setMaximumDuration does not reach this capture.
    capture->setVideoMaximumDuration(maximumDuration_);
    {
        veltra::MutexLock lock(mutex_);
        // Stored before the child is added, because operationDidFinish recognises the capture by
        // comparing with it.
        capture_ = capture;
    }
    addOperation(capture);
    VKTGroupResultOperation::execute();
}

// Quality, size and preset are read here, after the capture, so changes made while the picker is
// open still count.
void ImagePickerOperation::addFollowUps(const ImagePickerMediaInfo& item) {
    std::shared_ptr<ProcessMediaOperation> process;
    if (UTTypeEqual(item.mediaType, kUTTypeImage)) {
        auto image = std::make_shared<ProcessImageOperation>(item);
        image->setImageQuality(imageQuality_);
        image->setImageSize(imageSize_);
        process = image;
    } else if (UTTypeEqual(item.mediaType, kUTTypeMovie)) {
        auto video = std::make_shared<ProcessVideoOperation>(item);
        video->setVideoPreset(videoPreset());
        process = video;
    }
    if (!process)
        return;
    std::vector<std::shared_ptr<Operation>> children{process};
    if (source_ == UIImagePickerController::SourceType::camera && saveToLibrary_) {
        // Saved once the file is written, so that a refused or failed save cannot lose it.
        auto save = std::make_shared<SaveToPhotoLibraryOperation>(item);
        save->addDependency(process);
        veltra::MutexLock lock(mutex_);
        // Set before the children are added; otherwise processing could end first and deliver
        // while the save is still to come.
        savePending_ = true;
        children.push_back(std::move(save));
    }
    addOperations(std::move(children));
}

// Called after processing and after saving, in whichever order they end. With a save, the first
// call finds savePending_ true and returns, and the second delivers; without one, the first call
// delivers. If processing failed, processed_ is empty and nothing is delivered.
void ImagePickerOperation::deliverIfDone() {
    std::optional<std::filesystem::path> processed;
    {
        veltra::MutexLock lock(mutex_);
        if (savePending_ || !processed_)
            return;
        processed = processed_;
    }
    // Called outside the lock, since those told of the finish may read videoPreset(), which takes
    // it.
    finish(
        Result<std::vector<std::filesystem::path>>(std::vector<std::filesystem::path>{*processed}));
}

void ImagePickerOperation::operationDidFinish(const std::shared_ptr<Operation>& operation,
                                              const std::vector<ErrorPtr>& errors) {
    std::shared_ptr<Operation> capture;
    {
        veltra::MutexLock lock(mutex_);
        // Copied so that the lock is free again below, where addFollowUps and deliverIfDone take
        // it themselves.
        capture = capture_;
    }
    // Handled ahead of the general error branch, which would end the group with a failure and lose
    // the file. The pending flag is cleared whether the save worked or not.
    if (std::dynamic_pointer_cast<SaveToPhotoLibraryOperation>(operation)) {
        if (!errors.empty()) {
            VKTLogWarning("ImagePickerOperation", [&] {
                return "Saving to the photo library failed: " +
                       errors.front()->localizedDescription() + ".";
            });
        }
        {
            veltra::MutexLock lock(mutex_);
            savePending_ = false;
        }
        deliverIfDone();
        return;
    }
    // A capture refused by its conditions is not reported as a file write failure.
    if (operation == capture && isConditionFailure(errors))
        return;
    if (!errors.empty()) {
        auto failure = fileWriteFailure(errors.front());
        finish(Result<std::vector<std::filesystem::path>>(failure));
        return;
    }
    if (operation == capture) {
        // A cancelled picker ends with neither an error nor an item, so no follow-up is added.
        const auto captured = std::static_pointer_cast<CaptureOperation>(capture)->result();
        if (captured && captured->isSuccess())
            addFollowUps(captured->value());
        return;
    }
    if (auto process = std::dynamic_pointer_cast<ProcessMediaOperation>(operation)) {
        {
            veltra::MutexLock lock(mutex_);
            processed_ = process->processedFileURL();
        }
        deliverIfDone();
    }
}
