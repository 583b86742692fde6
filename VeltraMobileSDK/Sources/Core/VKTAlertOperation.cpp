/*
 * Wraps an alert controller in an operation. execute() moves to the main thread, picks a
 * presenter, presents the alert and observes two things: the context's parent and the alert's own
 * presenter. A tap, a lost context, a dismissal and a refused presentation all end in complete(),
 * which takes the handler and the observation tokens under the mutex, runs the handler and
 * finishes the operation. Buttons and observers refer to the operation weakly, so they do not keep
 * it alive. The permission alerts share one builder and differ in their texts.
 */
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileSDK/Sources/Core/ReleaseOnMainThread.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTPermissionConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTTopmostController.h"

namespace {

// The context is the key window's front controller, or a controller inside it.
bool isShownInKeyWindow(const UIViewController& context) {
    auto top = keyWindowTopController();
    if (!top)
        return false;
    if (&context == top.get())
        return true;
    // Climbs the parent chain, so a child nested at any depth counts as shown. A controller
    // detached from its parents ends the climb without meeting the top one and gives false.
    for (auto ancestor = context.parentViewController(); ancestor;
         ancestor = ancestor->parentViewController()) {
        if (ancestor == top)
            return true;
    }
    return false;
}

}  // namespace

// Creates the operation under shared ownership, which alertSelf() and the weak references made
// from it depend on.
std::shared_ptr<VKTAlertOperation> VKTAlertOperation::make(
    std::optional<std::string> title, std::optional<std::string> message,
    UIAlertController::Style preferredStyle, std::shared_ptr<UIViewController> presentationContext,
    UniqueFunction<void()> completionHandler) {
    return std::make_shared<VKTAlertOperation>(std::move(title), std::move(message), preferredStyle,
                                               std::move(presentationContext),
                                               std::move(completionHandler));
}

VKTAlertOperation::VKTAlertOperation(std::optional<std::string> title,
                                     std::optional<std::string> message,
                                     UIAlertController::Style preferredStyle,
                                     std::shared_ptr<UIViewController> presentationContext,
                                     UniqueFunction<void()> completionHandler)
    : presentationContext_(std::move(presentationContext)),
      completionHandler_(std::move(completionHandler)) {
    VKTPreconditionIsMainThread();
    alertController_ =
        UIAlertController::make(std::move(title), std::move(message), preferredStyle);
    setName("Alert");
    // Two categories are needed: the first makes alerts wait for each other, the second makes them
    // wait for other operations that present controllers.
    addCondition(std::make_shared<VKTMutuallyExclusive<VKTAlertType>>());
    addCondition(std::make_shared<VKTMutuallyExclusive<UIViewController>>());
}

// The guarded tokens are moved without the lock because no owner is left, and a weak reference can
// no longer be locked. On the main thread the helper moves nothing and the members are destroyed
// here as usual.
VKTAlertOperation::~VKTAlertOperation() {
    // The queue that ran it may release it on any thread.
    releaseOnMainThread(std::move(alertController_), std::move(presentationContext_),
                        std::move(contextParentObservation_), std::move(presentationObservation_));
}

// The text lives in the controller, so a change made through alertController() shows here too.
std::optional<std::string> VKTAlertOperation::title() const {
    VKTPreconditionIsMainThread();
    return alertController_->title();
}

void VKTAlertOperation::setTitle(std::optional<std::string> title) {
    VKTPreconditionIsMainThread();
    // Must come before the title is moved away below. A missing title gives the operation an empty
    // name, not the "Alert" set at construction.
    setName(title.value_or(""));
    alertController_->setTitle(std::move(title));
}

std::optional<std::string> VKTAlertOperation::message() const {
    VKTPreconditionIsMainThread();
    return alertController_->message();
}

void VKTAlertOperation::setMessage(std::optional<std::string> message) {
    VKTPreconditionIsMainThread();
    alertController_->setMessage(std::move(message));
}

std::shared_ptr<UIPopoverPresentationController> VKTAlertOperation::popoverPresentationController()
    const {
    return alertController_->popoverPresentationController();
}

const std::vector<std::shared_ptr<UIAlertAction>>& VKTAlertOperation::actions() const {
    VKTPreconditionIsMainThread();
    return alertController_->actions();
}

void VKTAlertOperation::addAction(std::string title, UIAlertAction::Style style,
                                  ActionHandler handler) {
    VKTPreconditionIsMainThread();
    // The operation owns the controller, which owns its actions; a strong reference in the action
    // would close that circle and neither would be released.
    std::weak_ptr<VKTAlertOperation> weakSelf = alertSelf();
    alertController_->addAction(UIAlertAction::make(
        std::move(title), style,
        [weakSelf, handler = std::move(handler)](const std::shared_ptr<UIAlertAction>&) mutable {
            auto operation = weakSelf.lock();
            if (!operation)
                return;
            // The handler runs before complete(), so it can still read the text fields of an
            // unfinished alert, and the operation's completion handler comes after the button's.
            // The locked reference keeps the operation alive through both.
            if (handler)
                handler(operation);
            operation->complete();
        }));
}

const std::vector<std::shared_ptr<UITextField>>& VKTAlertOperation::textFields() const {
    VKTPreconditionIsMainThread();
    return alertController_->textFields();
}

void VKTAlertOperation::addTextField(std::function<void(UITextField&)> configuration) {
    VKTPreconditionIsMainThread();
    alertController_->addTextField(std::move(configuration));
}

std::shared_ptr<UIViewController> VKTAlertOperation::presentingController() {
    // A context that is set but not on screen is logged and passed over for the top controller,
    // the same choice as with no context. The result is null when the key window has no top
    // controller, which execute() handles.
    if (presentationContext_) {
        if (isShownInKeyWindow(*presentationContext_))
            return presentationContext_;
        VKTLogWarning(description(), "Presentation context is outside of the view hierarchy.");
    }
    return keyWindowTopController();
}

void VKTAlertOperation::watchContext() {
    if (!presentationContext_)
        return;
    std::weak_ptr<VKTAlertOperation> weakSelf = alertSelf();
    // Weak as well: the observation belongs to the context, and a strong capture would let the
    // context keep itself alive.
    std::weak_ptr<UIViewController> weakContext = presentationContext_;
    auto token = presentationContext_->observe(
        UIViewController::ObservedKey::parentViewController, [weakSelf, weakContext] {
            auto operation = weakSelf.lock();
            auto context = weakContext.lock();
            if (!operation || !context)
                return;
            // The screen that asked is gone; the alert itself may stay visible.
            if (!context->parentViewController() && operation->isExecuting())
                operation->complete();
        });
    // The lock is taken after observe() has returned, so a notification that reaches complete()
    // during registration does not meet a mutex already held by its own thread.
    veltra::MutexLock lock(mutex_);
    contextParentObservation_ = std::move(token);
}

void VKTAlertOperation::execute() {
    // The strong reference keeps the operation alive until the main queue gets to the block, even
    // if its other owners let go meanwhile.
    auto operation = alertSelf();
    DispatchQueue::main()->async([operation] {
        // Begins before the presentation, so that a context losing its parent while the alert
        // comes up is noticed.
        operation->watchContext();
        auto presenter = operation->presentingController();
        // With nowhere to present, the operation must still finish, or the alerts queued behind it
        // would wait forever.
        if (!presenter) {
            operation->complete();
            return;
        }
        // Without a button the user could not answer the alert. The default is added this late so
        // that the buttons of the caller, added after construction, count first; its tap has no
        // handler and just completes the operation.
        if (operation->alertController_->actions().empty()) {
            operation->addAction(VKTLocalizedString("OK"), UIAlertAction::Style::defaultStyle);
        }
        presenter->present(operation->alertController_, true);
        // The platform refuses to present on a controller that already presents one.
        if (!operation->alertController_->presentingViewController()) {
            operation->complete();
            return;
        }
        // Set up once the alert has a presenter, so a later notification that finds none means the
        // alert was taken down.
        operation->watchPresentation();
    });
}

void VKTAlertOperation::watchPresentation() {
    std::weak_ptr<VKTAlertOperation> weakSelf = alertSelf();
    auto token = alertController_->observe(
        UIViewController::ObservedKey::presentingViewController, [weakSelf] {
            auto operation = weakSelf.lock();
            // A notification that finds a presenter still set is ignored; the alert is still up.
            if (!operation || operation->alertController_->presentingViewController())
                return;
            // A tap completes the alert in its action's handler, which runs right after this
            // notification; anything else took the alert down without an answer.
            DispatchQueue::main()->async([operation] {
                // After a tap, complete() has already called finish() by the time this block runs,
                // and the check keeps the operation from completing a second time.
                if (operation->isExecuting())
                    operation->complete();
            });
        });
    veltra::MutexLock lock(mutex_);
    presentationObservation_ = std::move(token);
}

void VKTAlertOperation::complete() {
    // The members are moved into locals under the lock and used after it is released. The
    // completion handler may then call back into this operation without blocking on mutex_, and
    // two threads arriving together cannot both take the handler.
    ObservationToken observation;
    ObservationToken presentation;
    UniqueFunction<void()> completion;
    {
        veltra::MutexLock lock(mutex_);
        observation = std::move(contextParentObservation_);
        presentation = std::move(presentationObservation_);
        completion = std::move(completionHandler_);
    }
    // The observations end before the handler runs, so that a handler which removes the context or
    // the alert does not bring control back here through them.
    observation.invalidate();
    presentation.invalidate();
    if (completion)
        completion();
    // Comes last: operations waiting for this one start only after the completion handler has
    // returned.
    finish();
}

std::shared_ptr<VKTAlertOperation> VKTAlertOperation::openSettingsAlert(
    const std::string& title, const std::string& message, std::shared_ptr<UIViewController> context,
    FactoryCompletion completion) {
    // Both texts are looked up here, so callers pass them unlocalised. Must be called on the main
    // thread, as the constructor checks.
    auto alert = make(VKTLocalizedString(title), VKTLocalizedString(message),
                      UIAlertController::Style::alert, std::move(context));
    alert->addAction(VKTLocalizedString("Open Settings"), UIAlertAction::Style::defaultStyle,
                     [completion](const std::shared_ptr<VKTAlertOperation>& operation) {
                         auto url = URL::make(UIApplicationOpenSettingsURLString);
                         if (!url)
                             return;
                         // The settings page opens asynchronously, while the alert completes as
                         // soon as this button handler returns. The completion may therefore
                         // receive an operation that has already finished; the captured reference
                         // keeps it alive until then.
                         UIApplication::shared()->open(*url, {}, [completion, operation](bool) {
                             if (completion)
                                 completion(operation);
                         });
                     });
    alert->addAction(VKTLocalizedString("Cancel"), UIAlertAction::Style::cancel,
                     [completion](const std::shared_ptr<VKTAlertOperation>& operation) {
                         if (completion)
                             completion(operation);
                     });
    return alert;
}

// Does not look at the permission itself: the caller decides that access is off. The English
// wording is also the text looked up for translation, so changing it here changes the lookup.
std::shared_ptr<VKTAlertOperation> VKTAlertOperation::cameraAccessDisabled(
    std::shared_ptr<UIViewController> context, FactoryCompletion completion) {
    return openSettingsAlert("Camera Access Disabled",
                             "In order to take a photo or video, please open this app's settings "
                             "and enable camera access.",
                             std::move(context), std::move(completion));
}

std::shared_ptr<VKTAlertOperation> VKTAlertOperation::photosAccessDisabled(
    std::shared_ptr<UIViewController> context, FactoryCompletion completion) {
    return openSettingsAlert(
        "Photo Library Access Disabled",
        "In order to select a photo or video, please open this app's settings and enable "
        "access to photo library.",
        std::move(context), std::move(completion));
}

std::shared_ptr<VKTAlertOperation> VKTAlertOperation::calendarAccessDisabled(
    std::shared_ptr<UIViewController> context, FactoryCompletion completion) {
    return openSettingsAlert("Calendar Access Disabled",
                             "In order to perform this operation, please open this app's settings "
                             "and enable calendar access.",
                             std::move(context), std::move(completion));
}

std::shared_ptr<VKTAlertOperation> VKTAlertOperation::contactsAccessDisabled(
    std::shared_ptr<UIViewController> context, FactoryCompletion completion) {
    return openSettingsAlert("Contacts Access Disabled",
                             "In order to perform this operation, please open this app's settings "
                             "and enable contacts access.",
                             std::move(context), std::move(completion));
}

std::shared_ptr<VKTAlertOperation> VKTAlertOperation::locationAccessDisabled(
    std::shared_ptr<UIViewController> context, FactoryCompletion completion) {
    return openSettingsAlert("Location Access Disabled",
                             "In order to perform this operation, please open this app's settings "
                             "and enable location access.",
                             std::move(context), std::move(completion));
}

// Like its siblings, this only builds the alert; nothing appears until the caller adds it to an
// operation queue.
std::shared_ptr<VKTAlertOperation> VKTAlertOperation::microphoneAccessDisabled(
    std::shared_ptr<UIViewController> context, FactoryCompletion completion) {
    return openSettingsAlert(
        "Microphone Access Disabled",
        "In order to record audio, please open this app's settings and enable microphone access.",
        std::move(context), std::move(completion));
}
