#pragma once
// Several photos and movies from the system's photo picker: PhotoPickOperation presents the
// picker and loads what was chosen (pictures as images, movies copied, each into a folder of its
// own so same-named movies stay apart); PhotosPickerOperation runs it, then writes each item to a
// file (ProcessMediaOperation.h), two at a time so that full-size photos never pile up in memory,
// and ends with the files in the order the items were chosen.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/PhotosUI/PHPickerViewController.h"
#include "VeltraMobileSDK/Sources/Core/VKTGroupResultOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTResultOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/ImagePickerMediaInfo.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/MediaOperationSupport.h"

class PhotoPickOperation : public VKTResultOperation<std::vector<ImagePickerMediaInfo>>,
                           public PHPickerViewControllerDelegate,
                           public UIAdaptivePresentationControllerDelegate {
  public:
    static constexpr const char* operationName = "Photo Picker Operation";

    PhotoPickOperation(bool multiImage, std::weak_ptr<UIViewController> context,
                       VKTPickPresentationMode presentationMode);
    ~PhotoPickOperation() override;

    const PHPickerConfiguration& configuration() const { return configuration_; }
    std::shared_ptr<PHPickerViewController> picker() const;

    void pickerDidFinishPicking(PHPickerViewController& picker,
                                const std::vector<PHPickerResult>& results) override;
    void presentationControllerDidDismiss(UIPresentationController& controller) override;

  protected:
    void execute() override;
    void finished(const std::vector<ErrorPtr>& errors) override;

  private:
    std::shared_ptr<PhotoPickOperation> pick() {
        return std::static_pointer_cast<PhotoPickOperation>(shared_from_this());
    }

    const std::weak_ptr<UIViewController> context_;
    const VKTPickPresentationMode presentationMode_;
    // Set at construction, read-only after: not guarded.
    PHPickerConfiguration configuration_;
    mutable veltra::Mutex mutex_;
    std::shared_ptr<PHPickerViewController> picker_ GUARDED_BY(mutex_);
};

class PhotosPickerOperation : public VKTGroupResultOperation<std::vector<std::filesystem::path>> {
  public:
    // Items written at once.
    static constexpr std::size_t concurrentProcessing = 2;

    PhotosPickerOperation(std::weak_ptr<UIViewController> context,
                          VKTPickPresentationMode presentationMode);

    double imageQuality() const;
    void setImageQuality(double quality);
    std::uint64_t imageSize() const;
    void setImageSize(std::uint64_t size);
    // Kept as the creator sets them; the photo picker's items are not captured, so they change
    // nothing.
    double maximumDuration() const;
    void setMaximumDuration(double seconds);
    bool saveToLibrary() const;
    void setSaveToLibrary(bool save);
    std::string videoPreset() const;
    void setVideoPreset(std::string preset);
    bool multiImage() const;
    void setMultiImage(bool multiImage);

    void operationDidFinish(const std::shared_ptr<Operation>& operation,
                            const std::vector<ErrorPtr>& errors) override;

  protected:
    void execute() override;

  private:
    void process(const std::vector<ImagePickerMediaInfo>& records);

    const std::weak_ptr<UIViewController> context_;
    mutable veltra::Mutex mutex_;
    double imageQuality_ GUARDED_BY(mutex_) = 1.0;
    std::uint64_t imageSize_ GUARDED_BY(mutex_) = 0;
    double maximumDuration_ GUARDED_BY(mutex_) = 600;
    bool saveToLibrary_ GUARDED_BY(mutex_) = false;
    std::string videoPreset_ GUARDED_BY(mutex_) = "AVAssetExportPresetPassthrough";
    bool multiImage_ GUARDED_BY(mutex_) = true;
    std::shared_ptr<Operation> photoPick_ GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<Operation>> processing_ GUARDED_BY(mutex_);
    std::vector<std::optional<std::filesystem::path>> operationResults_ GUARDED_BY(mutex_);
    std::size_t resultsCount_ GUARDED_BY(mutex_) = 0;
    std::size_t finishedCount_ GUARDED_BY(mutex_) = 0;
    // A refused library fails the group once its settings alert has been answered.
    ErrorPtr refused_ GUARDED_BY(mutex_);
};
