/*
 * Drives a pick as a group of child operations, each of which decides what comes next. The menu is
 * the first child, and its chosen entry adds a capture or browse child. When that child ends,
 * operationDidFinish() turns its files into a storing child, whose handles finish the pick. A
 * child that ends without a result adds nothing, so the pick ends without one as well. The menu
 * and browser operations work on the main thread and finish themselves on every way out, including
 * a vanished or refusing presenter, because the group waits for them.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTPickOperation.h"

#include <cmath>
#include <limits>

#include "Platform/AVFoundation/AVAssetExportSession.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "VeltraMobileSDK/Sources/Core/ReleaseOnMainThread.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/AudioRecorderOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/CaptureOperations.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/PhotoPickOperations.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/StoreDocumentOperation.h"

namespace fs = std::filesystem;

namespace {

// A page number as a size limit: whole pixels, never negative, held to the type's range.
std::uint64_t pixelLimit(double number) {
    // Written as a negated comparison so that NaN, which fails every comparison, ends here too,
    // along with zero and negative numbers.
    if (!(number > 0))
        return 0;
    // The largest 64-bit value rounds up to 2^64 as a double. Anything from there on, infinity
    // included, does not fit, and converting it would be undefined behaviour.
    if (number >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    // The conversion cuts the fraction off: 1024.9 becomes 1024.
    return static_cast<std::uint64_t>(number);
}

}  // namespace

PickOptions::PickOptions(const VKTJSValue::Dictionary& dictionary) {
    // A missing key and a value of another type both give nullopt, so the member keeps its
    // default.
    auto number = [&](const char* key) -> std::optional<double> {
        const auto found = dictionary.find(key);
        if (found == dictionary.end() || !found->second.isNumber())
            return std::nullopt;
        return found->second.numberValue().doubleValue();
    };
    if (auto size = number("imageSize"))
        imageSize = pixelLimit(*size);
    // NaN is sorted out first because clamp would let it through. 1.7 becomes 1.0 and -0.2 becomes
    // 0.0.
    if (auto quality = number("imageQuality"); quality && !std::isnan(*quality))
        imageQuality = std::clamp(*quality, 0.0, 1.0);
    // There is no nearest valid value for a zero, negative or infinite duration, so these keep the
    // default of 600 instead of being clamped.
    if (auto duration = number("maximumDuration");
        duration && std::isfinite(*duration) && *duration > 0)
        maximumDuration = *duration;
    if (const auto save = dictionary.find("saveToLibrary");
        save != dictionary.end() && save->second.isNumber())
        saveToLibrary = save->second.boolValue();
    if (const auto preset = dictionary.find("videoPreset");
        preset != dictionary.end() && preset->second.isString())
        videoPreset = exportPreset(preset->second.stringValue());
}

std::string PickOptions::exportPreset(const std::string& name) {
    if (name == "1080p")
        return AVAssetExportPreset1920x1080;
    if (name == "720p")
        return AVAssetExportPreset1280x720;
    if (name == "540p")
        return AVAssetExportPreset960x540;
    if (name == "360p")
        return AVAssetExportPreset640x480;
    return AVAssetExportPresetPassthrough;
}

VKTPickOperation::VKTPickOperation(std::weak_ptr<UIViewController> context,
                                   PresentationMode presentationMode)
    : VKTPickOperation(PickOptions(), std::move(context), presentationMode, false) {}

// The group starts without children: the menu's handlers need a weak reference to this pick, and
// shared_from_this() does not work before construction is over. execute() adds the menu instead.
VKTPickOperation::VKTPickOperation(PickOptions options, std::weak_ptr<UIViewController> context,
                                   PresentationMode presentationMode, bool multi)
    : VKTGroupResultOperation({}),
      options_(std::move(options)),
      context_(std::move(context)),
      presentationMode_(presentationMode),
      multi_(multi) {
    setName("Pick");
}

void VKTPickOperation::execute() {
    auto menu = std::make_shared<DocumentsMenuOperation>(context_);
    // The menu is a child of the pick and stores these handlers, so strong references could keep
    // the two alive through each other.
    std::weak_ptr<VKTPickOperation> weak = pick();
    // Wraps a start method as a menu handler that does nothing once the pick is gone.
    auto entry = [weak](void (VKTPickOperation::*start)()) {
        return [weak, start] {
            if (auto self = weak.lock())
                (self.get()->*start)();
        };
    };
    menu->addOption(VKTLocalizedString(takePhotoTitle), [weak] {
        if (auto self = weak.lock())
            self->startMedia(static_cast<int>(UIImagePickerController::SourceType::camera));
    });
    menu->addOption(VKTLocalizedString(selectPhotoTitle), [weak] {
        if (auto self = weak.lock())
            self->startMedia(static_cast<int>(UIImagePickerController::SourceType::photoLibrary));
    });
    menu->addOption(VKTLocalizedString(recordAudioTitle), entry(&VKTPickOperation::startRecorder));
    menu->addOption(VKTLocalizedString(browseTitle), entry(&VKTPickOperation::startBrowser));
    // Added before the group's own execute(), so the group does not start empty.
    addOperation(menu);
    VKTGroupResultOperation::execute();
}

// `sourceType` is the raw value of a SourceType, as the menu handlers in execute() pass it.
void VKTPickOperation::startMedia(int sourceType) {
    const auto source = static_cast<UIImagePickerController::SourceType>(sourceType);
    // Only the library offers several items at once. A multiple pick from the camera therefore
    // uses the single image picker below, as does every pick of one document.
    if (multi_ && source != UIImagePickerController::SourceType::camera) {
        auto child = std::make_shared<PhotosPickerOperation>(context_, presentationMode_);
        child->setImageQuality(options_.imageQuality);
        child->setImageSize(options_.imageSize);
        child->setMaximumDuration(options_.maximumDuration);
        child->setSaveToLibrary(options_.saveToLibrary);
        child->setVideoPreset(options_.videoPreset);
        addOperation(std::move(child));
        return;
    }
    auto child = std::make_shared<ImagePickerOperation>(source, context_, presentationMode_);
    child->setImageQuality(options_.imageQuality);
    child->setImageSize(options_.imageSize);
    child->setMaximumDuration(options_.maximumDuration);
    child->setSaveToLibrary(options_.saveToLibrary);
    child->setVideoPreset(options_.videoPreset);
    addOperation(std::move(child));
}

// Of the options, only the maximum duration applies to a recording.
void VKTPickOperation::startRecorder() {
    auto child = std::make_shared<AudioRecorderOperation>(context_);
    child->setMaximumDuration(options_.maximumDuration);
    addOperation(std::move(child));
}

void VKTPickOperation::startBrowser() {
    addOperation(std::make_shared<FileBrowserOperation>(context_, presentationMode_, multi_));
}

// Picks the next step by the type of the finished child. The errors are not read: a child reports
// failure in its result, and one that ends without a result counts as left by the user.
void VKTPickOperation::operationDidFinish(const std::shared_ptr<Operation>& operation,
                                          const std::vector<ErrorPtr>&) {
    // Storing is the last step, so its outcome, handles or error, is the outcome of the pick.
    if (auto store = std::dynamic_pointer_cast<StoreDocumentOperation>(operation)) {
        if (auto stored = store->result())
            finish(std::move(*stored));
        return;
    }
    // Matches by result type, so any child that produces file paths is handled here without being
    // named. The menu has no result and falls through.
    if (auto producer =
            std::dynamic_pointer_cast<VKTResultOperation<std::vector<fs::path>>>(operation)) {
        const auto produced = producer->result();
        if (!produced)
            return;
        // A failed child ends the pick with its error, and nothing is stored. The error is put
        // into a new Result because the pick's value type differs from the child's.
        if (!produced->isSuccess()) {
            finish(Result<std::vector<VKTDocumentHandle>>(produced->error()));
            return;
        }
        addOperation(std::make_shared<StoreDocumentOperation>(produced->value()));
    }
}

DocumentsMenuOperation::DocumentsMenuOperation(std::weak_ptr<UIViewController> context)
    : context_(std::move(context)) {
    setName(operationName);
    // The file browser carries the same condition, so the two do not present at the same time. A
    // browser added by a menu entry waits until the menu has finished.
    addCondition(std::make_shared<VKTMutuallyExclusive<UIViewController>>());
}

DocumentsMenuOperation::~DocumentsMenuOperation() {
    // The last reference to the operation may go on any thread, but UIKit objects must be released
    // on the main thread.
    releaseOnMainThread(std::move(menu_));
}

void DocumentsMenuOperation::addOption(std::string title, std::function<void()> handler) {
    veltra::MutexLock lock(mutex_);
    options_.push_back({std::move(title), std::move(handler)});
}

std::shared_ptr<UIAlertController> DocumentsMenuOperation::menu() const {
    veltra::MutexLock lock(mutex_);
    return menu_;
}

void DocumentsMenuOperation::execute() {
    auto self = std::static_pointer_cast<DocumentsMenuOperation>(shared_from_this());
    DispatchQueue::main()->async([self] {
        // Looked up on the main thread, since the controller may have gone while the block was
        // queued. The strong reference then keeps it alive through the presentation.
        auto context = self->context_.lock();
        if (!context) {
            logContextGone("DocumentsMenuOperation");
            self->finish();
            return;
        }
        auto menu = UIAlertController::make(std::nullopt, std::nullopt,
                                            UIAlertController::Style::actionSheet);
        // Copied so that the sheet is built without holding the lock. Entries added after this
        // point do not show.
        std::vector<Option> options;
        {
            veltra::MutexLock lock(self->mutex_);
            options = self->options_;
            self->menu_ = menu;
        }
        // The menu's actions hold the operation weakly: the operation holds its menu.
        const std::weak_ptr<DocumentsMenuOperation> weak = self;
        for (auto& option : options) {
            menu->addAction(UIAlertAction::make(option.title, UIAlertAction::Style::defaultStyle,
                                                [weak, handler = option.handler](const auto&) {
                                                    auto operation = weak.lock();
                                                    if (!operation)
                                                        return;
                                                    // The handler runs before the menu finishes, so the
                                                    // chosen child is already in the group. The other
                                                    // way round, the group would for a moment have no
                                                    // child left to run.
                                                    if (handler)
                                                        handler();
                                                    operation->finish();
                                                }));
        }
        // Finishes without calling a handler, so no child follows and the pick ends empty.
        menu->addAction(UIAlertAction::make(VKTLocalizedString("Cancel"),
                                            UIAlertAction::Style::cancel, [weak](const auto&) {
                                                if (auto operation = weak.lock())
                                                    operation->finish();
                                            }));
        // On iPad an action sheet is shown as a popover, and UIKit raises an exception if it has
        // no anchor. The anchor is a line of no height along the bottom edge: a view of 768 by
        // 1024 gives the rectangle (0, 1024, 768, 0).
        if (auto popover = menu->popoverPresentationController()) {
            const auto view = context->view();
            popover->setSourceView(view);
            popover->setSourceRect(
                CGRect::make(0, view->bounds().size.height, view->bounds().size.width, 0));
        }
        context->present(menu, true);
        // A presenter that shows something else already refuses the menu: nothing would end it.
        if (!menu->presentingViewController())
            self->finish();
    });
}

FileBrowserOperation::FileBrowserOperation(std::weak_ptr<UIViewController> context,
                                           VKTPickPresentationMode presentationMode, bool multi)
    : context_(std::move(context)), presentationMode_(presentationMode), multi_(multi) {
    setName(operationName);
    addCondition(std::make_shared<VKTMutuallyExclusive<UIViewController>>());
}

FileBrowserOperation::~FileBrowserOperation() {
    // Released on the main thread for the same reason as the menu's sheet.
    releaseOnMainThread(std::move(picker_));
}

std::shared_ptr<UIDocumentPickerViewController> FileBrowserOperation::picker() const {
    veltra::MutexLock lock(mutex_);
    return picker_;
}

void FileBrowserOperation::execute() {
    auto self = std::static_pointer_cast<FileBrowserOperation>(shared_from_this());
    DispatchQueue::main()->async([self] {
        auto context = self->context_.lock();
        if (!context) {
            logContextGone("FileBrowserOperation");
            self->finish();
            return;
        }
        // In import mode the system hands over copies of the chosen files, so the originals stay
        // untouched by what happens to them later.
        auto picker =
            UIDocumentPickerViewController::make({"public.data"}, UIDocumentPickerMode::import);
        picker->setAllowsMultipleSelection(self->multi_);
        picker->setDelegate(self);
        // The style must be set before presentationController() is called below: UIKit creates
        // that controller on first access, from the style set at that moment.
        if (self->presentationMode_ == VKTPickPresentationMode::fullScreen)
            picker->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
        // This second delegate role reports a sheet that the user swipes away.
        picker->presentationController()->setDelegate(self);
        {
            veltra::MutexLock lock(self->mutex_);
            self->picker_ = picker;
        }
        context->present(picker, true);
        // A picker that was not presented calls no delegate method, so the operation would never
        // finish and would block other operations that exclude each other over view controllers.
        if (!picker->presentingViewController())
            self->finish();
    });
}

void FileBrowserOperation::documentPickerDidPickDocumentsAtURLs(UIDocumentPickerViewController&,
                                                                const std::vector<fs::path>& urls) {
    // An empty selection counts as leaving: finishing without a result keeps the pick from adding
    // a storing child for no files.
    if (urls.empty()) {
        finish();
        return;
    }
    finish(Result<std::vector<fs::path>>(urls));
}

void FileBrowserOperation::documentPickerWasCancelled(UIDocumentPickerViewController&) {
    finish();
}

// Swiping the sheet down ends the same way as Cancel, without a result.
void FileBrowserOperation::presentationControllerDidDismiss(UIPresentationController&) {
    finish();
}
