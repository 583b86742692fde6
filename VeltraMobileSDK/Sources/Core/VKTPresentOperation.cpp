/*
 * Presents on the main queue and then follows the controller until it is gone. execute() presents
 * and, if the platform accepted, starts an observation that finishes the operation once the
 * controller has no presenter. dismiss() and cancel() lead to a dismissal whose completion
 * finishes it instead; dismissCalled_ decides which of the two ends the run.
 */
#include "VeltraMobileSDK/Sources/Core/VKTPresentOperation.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/ReleaseOnMainThread.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTTopmostController.h"

VKTPresentOperation::VKTPresentOperation(std::shared_ptr<UIViewController> viewController,
                                         bool animated, std::shared_ptr<UIViewController> context)
    : viewController_(std::move(viewController)),
      animated_(animated),
      context_(std::move(context)) {
    // One presentation at a time: operations that share this category wait for each other.
    addCondition(std::make_shared<VKTMutuallyExclusive<UIViewController>>());
}

VKTPresentOperation::~VKTPresentOperation() {
    releaseOnMainThread(std::move(viewController_), std::move(context_),
                        std::move(presentationObservation_));
}

void VKTPresentOperation::execute() {
    auto operation = presentSelf();
    DispatchQueue::main()->async([operation] {
        auto presenter = operation->context_ ? operation->context_ : keyWindowTopController();
        if (!presenter) {
            operation->finish();
            return;
        }
        presenter->present(operation->viewController_, operation->animated_);
        // The platform refuses to present on a controller that already presents one.
        if (!operation->viewController_->presentingViewController()) {
            operation->finish();
            return;
        }
        operation->watchPresentation();
    });
}

void VKTPresentOperation::watchPresentation() {
    // Weak, because the operation owns the observation: a shared pointer in the callback would
    // keep both alive until the token goes.
    std::weak_ptr<VKTPresentOperation> weakSelf = presentSelf();
    auto token = viewController_->observe(
        UIViewController::ObservedKey::presentingViewController, [weakSelf] {
            auto operation = weakSelf.lock();
            if (!operation || operation->viewController_->presentingViewController())
                return;
            {
                // The lock ends before finish() is called, because finished() takes the same
                // mutex.
                veltra::MutexLock lock(operation->mutex_);
                // A dismissal of ours finishes in its own completion.
                if (operation->dismissCalled_)
                    return;
            }
            operation->finish();
        });
    veltra::MutexLock lock(mutex_);
    presentationObservation_ = std::move(token);
}

void VKTPresentOperation::dismiss(bool animated) {
    auto operation = presentSelf();
    DispatchQueue::main()->async([operation, animated] {
        {
            veltra::MutexLock lock(operation->mutex_);
            if (operation->dismissCalled_)
                return;
            operation->dismissCalled_ = true;
        }
        const auto& controller = operation->viewController_;
        auto presenter = controller->presentingViewController();
        // Closed already, on its way out or not shown: there is nothing left to dismiss, so no
        // completion of ours would finish the operation.
        if (controller->isBeingDismissed() || !presenter) {
            operation->finish();
            return;
        }
        presenter->dismiss(animated, [operation] { operation->finish(); });
    });
}

void VKTPresentOperation::cancel() {
    VKTOperation::cancel();
    dismiss(animated_);
}

void VKTPresentOperation::finished(const std::vector<ErrorPtr>& errors) {
    VKTOperation::finished(errors);
    ObservationToken observation;
    {
        veltra::MutexLock lock(mutex_);
        // Taken out under the lock but invalidated after it, so that the mutex is free for an
        // observer callback that is still running.
        observation = std::move(presentationObservation_);
    }
    observation.invalidate();
}
