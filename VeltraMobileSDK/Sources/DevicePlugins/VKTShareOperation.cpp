#include "VeltraMobileSDK/Sources/DevicePlugins/VKTShareOperation.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/ReleaseOnMainThread.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTURLActionQueryItems.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/CacheRemoteDocumentOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace fs = std::filesystem;

VKTShareOperation::VKTShareOperation(VKTDocumentLocation location,
                                     std::shared_ptr<UIViewController> context)
    : VKTGroupResultOperation({}), location_(std::move(location)), context_(std::move(context)) {
    setName("Share");
}

VKTShareOperation::~VKTShareOperation() {
    releaseOnMainThread(std::move(context_));
}

VKTShareOperation::Mode VKTShareOperation::mode() const {
    veltra::MutexLock lock(mutex_);
    return mode_;
}

void VKTShareOperation::setMode(Mode mode) {
    veltra::MutexLock lock(mutex_);
    mode_ = mode;
}

std::optional<std::string> VKTShareOperation::mimeType() const {
    veltra::MutexLock lock(mutex_);
    return mimeType_;
}

void VKTShareOperation::setMimeType(std::optional<std::string> mimeType) {
    veltra::MutexLock lock(mutex_);
    mimeType_ = std::move(mimeType);
}

void VKTShareOperation::execute() {
    if (const auto* url = location_.url()) {
        auto download = CacheRemoteDocumentOperation::make(
            removingActionQueryItems(*url), VKTWebViewProxy::shared()->httpSession());
        {
            veltra::MutexLock lock(mutex_);
            download_ = download;
        }
        addOperation(std::move(download));
    } else {
        showDocument(location_.handle()->id);
    }
    VKTGroupResultOperation::execute();
}

void VKTShareOperation::showDocument(const std::string& documentID) {
    auto interaction =
        std::make_shared<DocumentInteractionControllerOperation>(documentID, context_);
    interaction->setMimeType(mimeType());
    interaction->setMode(mode());
    addOperation(std::move(interaction));
}

void VKTShareOperation::operationDidFinish(const std::shared_ptr<Operation>& operation,
                                           const std::vector<ErrorPtr>& errors) {
    if (std::dynamic_pointer_cast<DocumentInteractionControllerOperation>(operation)) {
        // A document that could not be opened was not shown.
        if (!errors.empty()) {
            finish(Result<void>(errors.front()));
            return;
        }
        finish(Result<void>::success());
        return;
    }
    auto download = std::dynamic_pointer_cast<CacheRemoteDocumentOperation>(operation);
    if (!download)
        return;
    const auto downloaded = download->result();
    if (!downloaded) {
        finish();
        return;
    }
    if (!downloaded->isSuccess()) {
        auto failure = std::make_shared<const CocoaError>(
            CocoaError::fileReadUnknown, downloaded->error()->localizedDescription());
        finish(Result<void>(ErrorPtr(failure)));
        return;
    }
    if (!mimeType()) {
        const auto response = download->task() ? download->task()->response() : nullptr;
        setMimeType(response ? response->mimeType() : std::nullopt);
    }
    showDocument(downloaded->value());
}

DocumentInteractionControllerOperation::DocumentInteractionControllerOperation(
    std::string documentID, std::shared_ptr<UIViewController> context)
    : documentID_(std::move(documentID)), context_(std::move(context)) {
    setName(operationName);
    addCondition(std::make_shared<VKTMutuallyExclusive<UIViewController>>());
}

DocumentInteractionControllerOperation::~DocumentInteractionControllerOperation() {
    releaseOnMainThread(std::move(context_), std::move(controller_),
                        std::move(orientationObservation_));
}

std::optional<std::string> DocumentInteractionControllerOperation::mimeType() const {
    veltra::MutexLock lock(mutex_);
    return mimeType_;
}

void DocumentInteractionControllerOperation::setMimeType(std::optional<std::string> mimeType) {
    veltra::MutexLock lock(mutex_);
    mimeType_ = std::move(mimeType);
}

VKTShareOperation::Mode DocumentInteractionControllerOperation::mode() const {
    veltra::MutexLock lock(mutex_);
    return mode_;
}

void DocumentInteractionControllerOperation::setMode(VKTShareOperation::Mode mode) {
    veltra::MutexLock lock(mutex_);
    mode_ = mode;
}

std::optional<CGRect> DocumentInteractionControllerOperation::sourceRect() const {
    veltra::MutexLock lock(mutex_);
    return sourceRect_;
}

void DocumentInteractionControllerOperation::setSourceRect(std::optional<CGRect> rect) {
    veltra::MutexLock lock(mutex_);
    sourceRect_ = rect;
}

std::shared_ptr<UIDocumentInteractionController>
DocumentInteractionControllerOperation::controller() const {
    veltra::MutexLock lock(mutex_);
    return controller_;
}

void DocumentInteractionControllerOperation::execute() {
    std::weak_ptr<DocumentInteractionControllerOperation> weak = interaction();
    auto observation = NotificationCenter::defaultCenter()->addObserver(
        UIApplicationWillChangeStatusBarOrientationNotification, nullptr,
        [weak](const Notification&) {
            auto self = weak.lock();
            // Turning the device takes the menu down; a preview stays.
            if (self && Thread::isMainThread() && self->controller() && !self->quicklookSelected_)
                self->menuDidGoAway();
        });
    {
        veltra::MutexLock lock(mutex_);
        orientationObservation_ = std::move(observation);
    }
    VKTDocumentStoreCoordinator::defaultCoordinator()->openDocument(
        documentID_, [weak](Result<fs::path> opened) {
            auto self = weak.lock();
            if (!self)
                return;
            if (!opened) {
                self->finishWithError(opened.error());
                return;
            }
            DispatchQueue::main()->async([weak, file = opened.value()] {
                if (auto self = weak.lock())
                    self->present(file);
            });
        });
}

void DocumentInteractionControllerOperation::present(const fs::path& file) {
    auto controller = UIDocumentInteractionController::make(file);
    {
        veltra::MutexLock lock(mutex_);
        controller_ = controller;
    }
    controller->setDelegate(interaction());
    // The MIME type's identifier unless it says nothing (empty, plain data, made up), then the
    // file's own, then whatever the MIME type gave.
    std::optional<std::string> uti;
    if (const auto mime = mimeType()) {
        uti = UTTypeCreatePreferredIdentifierForTag(kUTTagClassMIMEType, *mime, std::nullopt);
        if (uti->empty() || UTTypeEqual(*uti, kUTTypeData) || UTTypeIsDynamic(*uti)) {
            if (const auto own = UTType::contentTypeOfItem(file))
                uti = own->identifier();
        }
    } else if (const auto own = UTType::contentTypeOfItem(file)) {
        uti = own->identifier();
    }
    controller->setUTI(uti);
    const auto view = context_->view();
    const CGRect anchor = sourceRect().value_or(
        CGRect::make(0, view->bounds().size.height, view->bounds().size.width, 0));
    bool shown = false;
    if (mode() == VKTShareOperation::Mode::preview)
        shown = controller->presentPreview(true);
    if (!shown)
        shown = controller->presentOptionsMenu(anchor, view, true);
    // Nothing to show: no callback will come, so the operation ends here.
    if (!shown) {
        {
            veltra::MutexLock lock(mutex_);
            controller_.reset();
        }
        closeDocument();
    }
}

std::shared_ptr<UIViewController>
DocumentInteractionControllerOperation::documentInteractionControllerViewControllerForPreview(
    UIDocumentInteractionController&) {
    return context_;
}

void DocumentInteractionControllerOperation::documentInteractionControllerWillBeginPreview(
    UIDocumentInteractionController&) {
    quicklookSelected_ = true;
}

void DocumentInteractionControllerOperation::documentInteractionControllerDidEndPreview(
    UIDocumentInteractionController&) {
    {
        veltra::MutexLock lock(mutex_);
        controller_.reset();
    }
    closeDocument();
}

void DocumentInteractionControllerOperation::documentInteractionControllerDidDismissOptionsMenu(
    UIDocumentInteractionController&) {
    menuDidGoAway();
}

void DocumentInteractionControllerOperation::menuDidGoAway() {
    quicklookSelected_ = false;
    std::weak_ptr<DocumentInteractionControllerOperation> weak = interaction();
    DispatchQueue::main()->asyncAfter(std::chrono::milliseconds(100), [weak] {
        auto self = weak.lock();
        // A preview chosen from the menu closes the document when it ends.
        if (!self || self->quicklookSelected_)
            return;
        {
            veltra::MutexLock lock(self->mutex_);
            self->controller_.reset();
        }
        self->closeDocument();
    });
}

void DocumentInteractionControllerOperation::closeDocument() {
    if (closing_)
        return;
    closing_ = true;
    VKTDocumentStoreCoordinator::defaultCoordinator()->closeDocument(
        documentID_, [self = interaction()](Result<void>) { self->finish(); });
}
