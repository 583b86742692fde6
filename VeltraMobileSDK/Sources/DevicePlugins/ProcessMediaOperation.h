#pragma once
// Turns one picked or captured photo or movie into a file for the documents flow. Each operation
// writes into a folder of its own in the temporary directory, under the library's file name for
// the item or a generated "IMG_<microseconds>" name, so that items of one name never overwrite
// each other; a failed operation removes what it wrote. Images become JPEG files at a quality,
// optionally no larger than a size (photo-library items that are neither JPEG nor HEIC keep their
// bytes); movies are exported with a preset into a QuickTime movie, or copied. Waits for the
// photo library and the exporter are bounded by ten minutes of the process clock and end when the
// operation is cancelled.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/ImagePickerMediaInfo.h"

class DispatchSemaphore;

// A wait for work on another thread (the photo library, an export) that ends after ten minutes
// of the process clock, or at once when cancelled.
class VKTMediaWait {
  public:
    static constexpr double limit = 600;

    // Runs `work` on a background queue; false, with `error` set, when the wait ran out or was
    // cancelled (the work may still end later, on its own).
    bool wait(UniqueFunction<void(UniqueFunction<void()> done)> work, ErrorPtr& error);
    void cancel();
    bool isCancelled() const { return cancelled_; }

  private:
    veltra::Mutex mutex_;
    std::shared_ptr<DispatchSemaphore> waiting_ GUARDED_BY(mutex_);
    std::atomic<bool> cancelled_{false};
};

class ProcessMediaOperation : public VKTOperation {
  public:
    explicit ProcessMediaOperation(ImagePickerMediaInfo mediaInfo);

    const ImagePickerMediaInfo& mediaInfo() const { return mediaInfo_; }
    // Where the processed item is (or will be) written; the same on every read.
    virtual std::filesystem::path processedFileURL() const;

    void cancel() override;

  protected:
    // The file name the base gives: the library's name for the asset's current resource, else a
    // generated one with the item's extension.
    std::filesystem::path baseProcessedFileURL() const;
    // Finishes with the error, after removing what the operation wrote.
    void fail(ErrorPtr error);
    bool waitFor(UniqueFunction<void(UniqueFunction<void()> done)> work, ErrorPtr& error) {
        return wait_.wait(std::move(work), error);
    }

  private:
    std::string generatedName() const;

    // Set at construction, read-only after: not guarded.
    ImagePickerMediaInfo mediaInfo_;
    // Set at construction, read-only after: not guarded.
    std::filesystem::path folder_;
    mutable veltra::Mutex mutex_;
    mutable std::optional<std::string> generatedName_ GUARDED_BY(mutex_);
    // Set at construction, read-only after: not guarded.
    VKTMediaWait wait_;
};

class ProcessImageOperation : public ProcessMediaOperation {
  public:
    using ProcessMediaOperation::ProcessMediaOperation;

    double imageQuality() const { return imageQuality_; }
    void setImageQuality(double quality) { imageQuality_ = quality; }
    std::uint64_t imageSize() const { return imageSize_; }
    void setImageSize(std::uint64_t size) { imageSize_ = size; }

    // A HEIC name becomes ".jpg": the image is written as JPEG.
    std::filesystem::path processedFileURL() const override;

  protected:
    void execute() override;

  private:
    std::atomic<double> imageQuality_{1.0};
    std::atomic<std::uint64_t> imageSize_{0};
};

class ProcessVideoOperation : public ProcessMediaOperation {
  public:
    using ProcessMediaOperation::ProcessMediaOperation;

    std::string videoPreset() const;
    void setVideoPreset(std::string preset);

  protected:
    void execute() override;

  private:
    mutable veltra::Mutex presetMutex_;
    std::string videoPreset_ GUARDED_BY(presetMutex_) = "AVAssetExportPresetPassthrough";
};

class SaveToPhotoLibraryOperation : public VKTOperation {
  public:
    explicit SaveToPhotoLibraryOperation(ImagePickerMediaInfo mediaInfo);
    const ImagePickerMediaInfo& mediaInfo() const { return mediaInfo_; }
    void cancel() override;

  protected:
    void execute() override;

  private:
    ImagePickerMediaInfo mediaInfo_;
    VKTMediaWait wait_;
};

// The size within `limit` pixels on its longer side (0: no limit), each side cut to a whole
// number; a size already within it stays.
struct VKTPixelSize {
    double width = 0;
    double height = 0;
    bool operator==(const VKTPixelSize&) const = default;
};
VKTPixelSize limitedSize(VKTPixelSize size, std::uint64_t limit);
