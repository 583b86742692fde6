#pragma once
// The whole dialogue of picking documents: the documents menu (take a photo or video, select a
// photo, record audio, browse files), the child that captures or picks what was chosen, and the
// storing of the produced files as documents, whose handles the pick ends with. Leaving without
// documents (cancelling anything, a refused permission, a presenter that went away) ends the pick
// without a result.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/UIKit/UIDocumentPickerViewController.h"
#include "VeltraMobileSDK/Sources/Core/VKTGroupResultOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTResultOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/MediaOperationSupport.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentHandle.h"

class UIAlertController;

// The capture and processing options of a pick.
struct PickOptions {
    double imageQuality = 1.0;
    std::uint64_t imageSize = 0;
    double maximumDuration = 600.0;
    bool saveToLibrary = false;
    std::string videoPreset = "AVAssetExportPresetPassthrough";

    PickOptions() = default;
    // From the page's options object; a key of another type keeps its default. Numbers out of
    // range are held to it: no negative or fractional size, a quality within 0 to 1, a positive
    // duration.
    explicit PickOptions(const VKTJSValue::Dictionary& dictionary);

    // "1080p", "720p", "540p" and "360p", exactly; anything else passes the movie through.
    static std::string exportPreset(const std::string& name);

    bool operator==(const PickOptions&) const = default;
};

class VKTPickOperation : public VKTGroupResultOperation<std::vector<VKTDocumentHandle>> {
  public:
    using PresentationMode = VKTPickPresentationMode;

    static constexpr const char* takePhotoTitle = "Take Photo or Video";
    static constexpr const char* selectPhotoTitle = "Select Photo";
    static constexpr const char* recordAudioTitle = "Record Audio";
    static constexpr const char* browseTitle = "Browse";

    // Default options, one document.
    VKTPickOperation(std::weak_ptr<UIViewController> context, PresentationMode presentationMode);
    VKTPickOperation(PickOptions options, std::weak_ptr<UIViewController> context,
                     PresentationMode presentationMode, bool multi);

    const PickOptions& options() const { return options_; }
    PresentationMode presentationMode() const { return presentationMode_; }
    bool multi() const { return multi_; }
    std::shared_ptr<UIViewController> context() const { return context_.lock(); }

    void operationDidFinish(const std::shared_ptr<Operation>& operation,
                            const std::vector<ErrorPtr>& errors) override;

  protected:
    void execute() override;

  private:
    std::shared_ptr<VKTPickOperation> pick() {
        return std::static_pointer_cast<VKTPickOperation>(shared_from_this());
    }
    void startMedia(int sourceType);
    void startRecorder();
    void startBrowser();

    const PickOptions options_;
    const std::weak_ptr<UIViewController> context_;
    const PresentationMode presentationMode_;
    const bool multi_;
};

// The action sheet of the documents menu: its entries in order, and "Cancel".
class DocumentsMenuOperation : public VKTOperation {
  public:
    static constexpr const char* operationName = "Show Documents Menu";

    explicit DocumentsMenuOperation(std::weak_ptr<UIViewController> context);
    ~DocumentsMenuOperation() override;

    void addOption(std::string title, std::function<void()> handler);
    // The sheet while shown.
    std::shared_ptr<UIAlertController> menu() const;

  protected:
    void execute() override;

  private:
    struct Option {
        std::string title;
        std::function<void()> handler;
    };

    const std::weak_ptr<UIViewController> context_;
    mutable veltra::Mutex mutex_;
    std::vector<Option> options_ GUARDED_BY(mutex_);
    std::shared_ptr<UIAlertController> menu_ GUARDED_BY(mutex_);
};

// The system's document picker over every type of file, one or several, imported.
class FileBrowserOperation : public VKTResultOperation<std::vector<std::filesystem::path>>,
                             public UIDocumentPickerDelegate,
                             public UIAdaptivePresentationControllerDelegate {
  public:
    static constexpr const char* operationName = "File Browser";

    FileBrowserOperation(std::weak_ptr<UIViewController> context,
                         VKTPickPresentationMode presentationMode, bool multi);
    ~FileBrowserOperation() override;

    std::shared_ptr<UIDocumentPickerViewController> picker() const;

    void documentPickerDidPickDocumentsAtURLs(
        UIDocumentPickerViewController& picker,
        const std::vector<std::filesystem::path>& urls) override;
    void documentPickerWasCancelled(UIDocumentPickerViewController& picker) override;
    void presentationControllerDidDismiss(UIPresentationController& controller) override;

  protected:
    void execute() override;

  private:
    const std::weak_ptr<UIViewController> context_;
    const VKTPickPresentationMode presentationMode_;
    const bool multi_;
    mutable veltra::Mutex mutex_;
    std::shared_ptr<UIDocumentPickerViewController> picker_ GUARDED_BY(mutex_);
};
