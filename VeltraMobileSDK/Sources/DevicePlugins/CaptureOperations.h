#pragma once
// One photo or movie from the system's image picker: CaptureOperation presents the camera or the
// photo picker and ends with what was taken or chosen; ImagePickerOperation runs it, then writes
// the item to a file (ProcessMediaOperation.h) and, for camera items when asked, saves the item
// to the photo library once the file is written. A save that fails is logged and the file is
// still delivered, so the photo the user took is never lost.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "VeltraMobileSDK/Sources/Core/VKTGroupResultOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTResultOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/ImagePickerMediaInfo.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/MediaOperationSupport.h"

class CaptureOperation : public VKTResultOperation<ImagePickerMediaInfo>,
                         public UIImagePickerControllerDelegate,
                         public UIAdaptivePresentationControllerDelegate {
  public:
    static constexpr const char* operationName = "Image Picker Controller";

    CaptureOperation(UIImagePickerController::SourceType sourceType,
                     std::weak_ptr<UIViewController> context,
                     VKTPickPresentationMode presentationMode);
    ~CaptureOperation() override;

    double videoMaximumDuration() const { return videoMaximumDuration_; }
    void setVideoMaximumDuration(double seconds) { videoMaximumDuration_ = seconds; }
    // The picker while shown (for tests and the screen).
    std::shared_ptr<UIImagePickerController> picker() const;

    void cancel() override;

    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UserInfo& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;
    void presentationControllerDidDismiss(UIPresentationController& controller) override;

  protected:
    void execute() override;
    void finished(const std::vector<ErrorPtr>& errors) override;

  private:
    std::shared_ptr<CaptureOperation> capture() {
        return std::static_pointer_cast<CaptureOperation>(shared_from_this());
    }

    const UIImagePickerController::SourceType sourceType_;
    const std::weak_ptr<UIViewController> context_;
    const VKTPickPresentationMode presentationMode_;
    std::atomic<double> videoMaximumDuration_{600};
    mutable veltra::Mutex mutex_;
    std::shared_ptr<UIImagePickerController> picker_ GUARDED_BY(mutex_);
};

class ImagePickerOperation : public VKTGroupResultOperation<std::vector<std::filesystem::path>> {
  public:
    ImagePickerOperation(UIImagePickerController::SourceType source,
                         std::weak_ptr<UIViewController> context,
                         VKTPickPresentationMode presentationMode);

    double imageQuality() const { return imageQuality_; }
    void setImageQuality(double quality) { imageQuality_ = quality; }
    std::uint64_t imageSize() const { return imageSize_; }
    void setImageSize(std::uint64_t size) { imageSize_ = size; }
    double maximumDuration() const { return maximumDuration_; }
    void setMaximumDuration(double seconds) { maximumDuration_ = seconds; }
    bool saveToLibrary() const { return saveToLibrary_; }
    void setSaveToLibrary(bool save) { saveToLibrary_ = save; }
    std::string videoPreset() const;
    void setVideoPreset(std::string preset);

    void operationDidFinish(const std::shared_ptr<Operation>& operation,
                            const std::vector<ErrorPtr>& errors) override;

  protected:
    void execute() override;

  private:
    void addFollowUps(const ImagePickerMediaInfo& item);
    void deliverIfDone();

    const UIImagePickerController::SourceType source_;
    const std::weak_ptr<UIViewController> context_;
    const VKTPickPresentationMode presentationMode_;
    std::atomic<double> imageQuality_{1.0};
    std::atomic<std::uint64_t> imageSize_{0};
    std::atomic<double> maximumDuration_{600};
    std::atomic<bool> saveToLibrary_{false};
    mutable veltra::Mutex mutex_;
    std::string videoPreset_ GUARDED_BY(mutex_) = "AVAssetExportPresetPassthrough";
    std::shared_ptr<Operation> capture_ GUARDED_BY(mutex_);
    bool savePending_ GUARDED_BY(mutex_) = false;
    std::optional<std::filesystem::path> processed_ GUARDED_BY(mutex_);
};
