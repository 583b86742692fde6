#pragma once
// Shows a document to the user through the system's document interaction controller: a preview,
// or the options menu of what can be done with it (the menu serves as the preview's fallback). A
// document on a web server is downloaded into the document stores first. The share fails when the
// document cannot be downloaded or opened; it ends once the preview or menu went away and the
// document was closed again, also when nothing could be shown.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIDocumentInteractionController.h"
#include "VeltraMobileSDK/Sources/Core/VKTGroupResultOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentHandle.h"

class VKTShareOperation : public VKTGroupResultOperation<void> {
  public:
    enum class Mode { preview = 0, share = 1 };

    VKTShareOperation(VKTDocumentLocation location, std::shared_ptr<UIViewController> context);
    ~VKTShareOperation() override;

    Mode mode() const;
    void setMode(Mode mode);
    std::optional<std::string> mimeType() const;
    void setMimeType(std::optional<std::string> mimeType);

    void operationDidFinish(const std::shared_ptr<Operation>& operation,
                            const std::vector<ErrorPtr>& errors) override;

  protected:
    void execute() override;

  private:
    void showDocument(const std::string& documentID);

    const VKTDocumentLocation location_;
    // Set at construction, read-only after: not guarded.
    std::shared_ptr<UIViewController> context_;
    mutable veltra::Mutex mutex_;
    Mode mode_ GUARDED_BY(mutex_) = Mode::share;
    std::optional<std::string> mimeType_ GUARDED_BY(mutex_);
    std::shared_ptr<Operation> download_ GUARDED_BY(mutex_);
};

class DocumentInteractionControllerOperation : public VKTOperation,
                                               public UIDocumentInteractionControllerDelegate {
  public:
    static constexpr const char* operationName = "Document Interaction Controller";

    DocumentInteractionControllerOperation(std::string documentID,
                                           std::shared_ptr<UIViewController> context);
    ~DocumentInteractionControllerOperation() override;

    std::optional<std::string> mimeType() const;
    void setMimeType(std::optional<std::string> mimeType);
    VKTShareOperation::Mode mode() const;
    void setMode(VKTShareOperation::Mode mode);
    std::optional<CGRect> sourceRect() const;
    void setSourceRect(std::optional<CGRect> rect);
    // The controller while shown.
    std::shared_ptr<UIDocumentInteractionController> controller() const;

    std::shared_ptr<UIViewController> documentInteractionControllerViewControllerForPreview(
        UIDocumentInteractionController& controller) override;
    void documentInteractionControllerWillBeginPreview(
        UIDocumentInteractionController& controller) override;
    void documentInteractionControllerDidEndPreview(
        UIDocumentInteractionController& controller) override;
    void documentInteractionControllerDidDismissOptionsMenu(
        UIDocumentInteractionController& controller) override;

  protected:
    void execute() override;

  private:
    std::shared_ptr<DocumentInteractionControllerOperation> interaction() {
        return std::static_pointer_cast<DocumentInteractionControllerOperation>(shared_from_this());
    }
    void present(const std::filesystem::path& file);
    void menuDidGoAway();
    void closeDocument();

    const std::string documentID_;
    // Set at construction, read-only after: not guarded.
    std::shared_ptr<UIViewController> context_;
    mutable veltra::Mutex mutex_;
    std::optional<std::string> mimeType_ GUARDED_BY(mutex_);
    VKTShareOperation::Mode mode_ GUARDED_BY(mutex_) = VKTShareOperation::Mode::share;
    std::optional<CGRect> sourceRect_ GUARDED_BY(mutex_);
    // Set on the main thread; controller() reads it from any thread.
    std::shared_ptr<UIDocumentInteractionController> controller_ GUARDED_BY(mutex_);
    // Set and read only on the main thread (the controller's delegate calls and what they
    // queue there): not guarded.
    bool quicklookSelected_ = false;
    bool closing_ = false;
    ObservationToken orientationObservation_ GUARDED_BY(mutex_);
};
