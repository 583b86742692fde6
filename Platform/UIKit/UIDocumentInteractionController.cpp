/*
 * Previews a local file full screen and offers an action sheet for it, whose device actions come
 * from one process-wide list. A chosen menu entry passes through menuDidGoAway, which clears menu_
 * and tells the delegate; the preview entry then queues presentPreview on the main queue, while
 * the save entry copies the file and queues an alert. preview_ and menu_ double as the flags for
 * what is up: while one is set, a second request of its kind returns false. Menu handlers and the
 * Done callback hold the controller weakly, dismissal completions hold it strongly, so the object
 * must be owned by a shared_ptr.
 */
#include "Platform/UIKit/UIDocumentInteractionController.h"

#include <mutex>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/PrivateFiles.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/PickerSheetView.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"
#include "Platform/WebKit/WKWebView.h"

namespace {

struct DeviceActions {
    veltra::Mutex mutex;
    // Only what this device can do with a file: it has no printer and no pasteboard for files.
    std::vector<std::string> titles GUARDED_BY(mutex){
        UIDocumentInteractionController::saveToFilesActionTitle};
};

// The state is built on the first call, and the language makes that happen once even when threads
// race to it. Callers must take the mutex themselves before touching titles.
DeviceActions& deviceActionsState() {
    static NoDestructor<DeviceActions> state;
    return *state;
}

// The topmost controller that the view's controller shows.
std::shared_ptr<UIViewController> presenterOf(const std::shared_ptr<UIView>& view) {
    std::shared_ptr<UIResponder> responder = view;
    while (responder && !std::dynamic_pointer_cast<UIViewController>(responder))
        responder = responder->nextResponder();
    auto controller = std::dynamic_pointer_cast<UIViewController>(responder);
    while (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    return controller;
}

// A name in `folder` that no file has yet: `name`, else "stem (2).ext", "stem (3).ext", ...
std::filesystem::path freeNameIn(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path plain(name);
    std::error_code error;
    auto candidate = folder / plain;
    // Counting starts at 2 because the plain name stands for the first copy. If the check itself
    // fails, exists() returns false and the loop ends with the current candidate, leaving the copy
    // that follows to report the error.
    for (int n = 2; std::filesystem::exists(candidate, error); ++n)
        candidate = folder / (plain.stem().string() + " (" + std::to_string(n) + ")" +
                              plain.extension().string());
    return candidate;
}

}  // namespace

std::filesystem::path UIDocumentInteractionController::filesFolder() {
    return ApplicationHome::root() / "Files";
}

bool UIDocumentPreviewController::tapDone() {
    veltra::checkOnMainThread();
    // A second tap during the closing animation counts as not shown, so onDone is not run again
    // for it.
    if (!presentingViewController() || isBeingDismissed())
        return false;
    if (onDone)
        onDone();
    return true;
}

void UIDocumentPreviewController::loadView() {
    auto sheet = PickerSheetView::make(url_.filename().string());
    // The sheet becomes this controller's own view, so a strong capture in its button would make a
    // cycle that keeps both alive.
    std::weak_ptr<UIDocumentPreviewController> weak =
        std::static_pointer_cast<UIDocumentPreviewController>(shared_from_this());
    sheet->setRightButton(doneTitle, [weak] {
        if (auto self = weak.lock())
            self->tapDone();
    });
    webView_ = WKWebView::make();
    webView_->setAccessibilityIdentifier("DocumentPreview");
    sheet->setContent(webView_);
    setView(sheet);
    // The file alone, under an origin of its own, with a text shown as text.
    webView_->loadFileURL(URL::fileURL(url_), URL::fileURL(url_));
}

UIDocumentInteractionController::UIDocumentInteractionController(std::filesystem::path url)
    : url_(std::move(url)) {}

// Replaces the whole list, and a menu already on screen keeps the entries it was built with. A
// title equal to saveToFilesActionTitle gets the copying behaviour; another title only closes the
// menu and informs the delegate.
void UIDocumentInteractionController::setDeviceActions(std::vector<std::string> titles) {
    veltra::checkOnMainThread();
    auto& state = deviceActionsState();
    veltra::MutexLock lock(state.mutex);
    state.titles = std::move(titles);
}

std::vector<std::string> UIDocumentInteractionController::deviceActions() {
    auto& state = deviceActionsState();
    // Returns a copy made under the lock, so the caller can walk it while another call replaces
    // the list.
    veltra::MutexLock lock(state.mutex);
    return state.titles;
}

// An identifier set through setUTI wins over the file's own. A file of unknown type falls back to
// kUTTypeData, which is too general to count as image, text or PDF, so canPreview then refuses it.
std::string UIDocumentInteractionController::typeIdentifier() const {
    if (uti_)
        return *uti_;
    const auto type = UTType::contentTypeOfItem(url_);
    return type ? type->identifier() : std::string(kUTTypeData);
}

bool UIDocumentInteractionController::canPreview() const {
    veltra::checkOnMainThread();
    const std::string type = typeIdentifier();
    // These have to be ruled out first: TIFF, for one, is itself a kind of image and would pass
    // the broader test below.
    if (UTTypeConformsTo(type, "public.heif-standard") || UTTypeConformsTo(type, "public.tiff"))
        return false;
    return UTTypeConformsTo(type, kUTTypeImage) || UTTypeConformsTo(type, kUTTypeText) ||
           UTTypeConformsTo(type, kUTTypePDF);
}

bool UIDocumentInteractionController::presentPreview(bool animated) {
    veltra::checkOnMainThread();
    if (preview_ || !canPreview())
        return false;
    auto delegate = this->delegate();
    auto parent =
        delegate ? delegate->documentInteractionControllerViewControllerForPreview(*this) : nullptr;
    // Presenting has to start from the end of the chain, as the delegate's controller may already
    // be showing something else.
    while (parent && parent->presentedViewController())
        parent = parent->presentedViewController();
    if (!parent)
        return false;
    preview_ = std::make_shared<UIDocumentPreviewController>(url_);
    preview_->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
    std::weak_ptr<UIDocumentInteractionController> weak = weak_from_this();
    // preview_ is owned by this object and owns the callback, so the capture is weak to avoid a
    // cycle.
    preview_->onDone = [weak] {
        if (auto self = weak.lock())
            self->dismissPreview(true);
    };
    // The delegate hears of the start before the screen is presented, so it can prepare while its
    // own interface is still in front.
    if (delegate)
        delegate->documentInteractionControllerWillBeginPreview(*this);
    parent->present(preview_, animated);
    return preview_->presentingViewController() != nullptr;
}

void UIDocumentInteractionController::dismissPreview(bool animated) {
    veltra::checkOnMainThread();
    if (!preview_ || preview_->isBeingDismissed())
        return;
    // The strong reference keeps this controller alive until the animation has ended, even if its
    // owner lets go meanwhile; otherwise the delegate might not hear of the end.
    auto self = shared_from_this();
    preview_->dismiss(animated, [self] {
        // Cleared before the delegate is told, so that previewController() is already null inside
        // the callback and a new preview can be started from there.
        self->preview_.reset();
        if (auto delegate = self->delegate())
            delegate->documentInteractionControllerDidEndPreview(*self);
    });
}

bool UIDocumentInteractionController::presentOptionsMenu(CGRect rect,
                                                         const std::shared_ptr<UIView>& view,
                                                         bool animated) {
    veltra::checkOnMainThread();
    if (menu_ || !view)
        return false;
    // The list is copied once, so the emptiness check and the entries added below agree even if
    // the device actions change in between.
    const auto actions = deviceActions();
    const bool previewable = canPreview();
    if (actions.empty() && !previewable)
        return false;
    auto presenter = presenterOf(view);
    if (!presenter)
        return false;
    menu_ = UIAlertController::make(name(), std::nullopt, UIAlertController::Style::actionSheet);
    std::weak_ptr<UIDocumentInteractionController> weak = weak_from_this();
    // Makes the handler for one entry: done(true) is for the preview entry, done(false) for the
    // others. The weak capture matters because menu_ belongs to this object and holds the
    // handlers.
    auto done = [weak](bool previewChosen) {
        return [weak, previewChosen](const std::shared_ptr<UIAlertAction>&) {
            if (auto self = weak.lock())
                self->menuDidGoAway(previewChosen);
        };
    };
    if (previewable)
        menu_->addAction(UIAlertAction::make(previewActionTitle, UIAlertAction::Style::defaultStyle,
                                             done(true)));
    for (const auto& title : actions) {
        UIAlertAction::Handler chosen = done(false);
        if (title == saveToFilesActionTitle) {
            chosen = [weak, presenter = std::weak_ptr<UIViewController>(presenter),
                      chosen](const std::shared_ptr<UIAlertAction>& action) {
                // The common handler runs first, so menu_ is cleared and the delegate informed
                // before the copy starts. The presenter is held weakly too; if it has gone by
                // then, the file is still copied but no alert appears.
                chosen(action);
                if (auto self = weak.lock())
                    self->saveToFiles(presenter.lock());
            };
        }
        menu_->addAction(UIAlertAction::make(title, UIAlertAction::Style::defaultStyle, chosen));
    }
    menu_->addAction(UIAlertAction::make("Cancel", UIAlertAction::Style::cancel, done(false)));
    // The anchor is set only where the menu has a popover controller, and before presenting, since
    // a popover needs to know its source when it is shown.
    if (auto popover = menu_->popoverPresentationController()) {
        popover->setSourceView(view);
        popover->setSourceRect(rect);
    }
    presenter->present(menu_, animated);
    // The presentation was refused, so menu_ is dropped; left set, it would block each later
    // request for a menu.
    if (!menu_->presentingViewController()) {
        menu_.reset();
        return false;
    }
    return true;
}

void UIDocumentInteractionController::dismissMenu(bool animated) {
    veltra::checkOnMainThread();
    if (!menu_ || menu_->isBeingDismissed())
        return;
    auto self = shared_from_this();
    // If an entry's handler has already cleared menu_ when this completion runs, menuDidGoAway
    // returns at once, so the delegate hears of one menu once.
    menu_->dismiss(animated, [self] { self->menuDidGoAway(false); });
}

// Copies the file under a free name and reports the result in an alert. An empty `saved` path
// stands for failure of either step, in which case `error` supplies the message; on success the
// alert shows the name really used, such as "report (2).pdf".
void UIDocumentInteractionController::saveToFiles(
    const std::shared_ptr<UIViewController>& presenter) {
    std::error_code error;
    const auto folder = filesFolder();
    std::filesystem::path saved;
    if (createPrivateDirectories(folder, error)) {
        saved = freeNameIn(folder, name());
        if (!copyFilePrivately(url_, saved, error))
            saved.clear();
    }
    // The answer a person sees, once the menu has gone.
    auto alert =
        saved.empty()
            ? UIAlertController::make(
                  "Not saved", name() + " could not be saved to Files: " + error.message() + ".",
                  UIAlertController::Style::alert)
            : UIAlertController::make("Saved to Files", saved.filename().string() + " is in Files.",
                                      UIAlertController::Style::alert);
    alert->addAction(UIAlertAction::make("OK", UIAlertAction::Style::cancel, nullptr));
    DispatchQueue::main()->async([presenter, alert] {
        auto front = presenter;
        // The walk stops below a controller that is on its way out, such as the closing menu,
        // because an alert presented from that one would go away with it.
        while (front && front->presentedViewController() &&
               !front->presentedViewController()->isBeingDismissed())
            front = front->presentedViewController();
        if (front)
            front->present(alert, true);
    });
}

// The one place where a menu ends, reached from its entries and from dismissMenu. The early return
// makes repeated calls harmless, and menu_ is reset before the delegate is told so that the
// delegate may open another menu from its callback.
void UIDocumentInteractionController::menuDidGoAway(bool previewChosen) {
    if (!menu_)
        return;
    menu_.reset();
    if (auto delegate = this->delegate())
        delegate->documentInteractionControllerDidDismissOptionsMenu(*this);
    if (!previewChosen)
        return;
    // The preview follows on the next turn, as the platform starts it after the menu went.
    DispatchQueue::main()->async([self = shared_from_this()] { self->presentPreview(true); });
}
