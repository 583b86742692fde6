#pragma once
// Presents a view controller through the operation framework and stays running while it is up,
// so that other presenting operations wait. It finishes when dismiss() took the controller down,
// and also when the controller was closed by other means or could not be presented at all, so
// that a controller gone from the screen never holds the presentation queue.

#include <memory>
#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"

class VKTPresentOperation : public VKTOperation {
  public:
    // Without a context the controller is presented from the key window's top controller.
    VKTPresentOperation(std::shared_ptr<UIViewController> viewController, bool animated,
                        std::shared_ptr<UIViewController> context = nullptr);
    // The queue that ran it may release it on any thread: the controllers go on the main one.
    ~VKTPresentOperation() override;

    const std::shared_ptr<UIViewController>& viewController() const { return viewController_; }

    // Takes the controller down, then finishes; only the first call acts. Any thread.
    void dismiss(bool animated);
    // Cancels, then dismisses.
    void cancel() override;

  protected:
    void execute() override;
    void finished(const std::vector<ErrorPtr>& errors) override;

  private:
    std::shared_ptr<VKTPresentOperation> presentSelf() {
        return std::static_pointer_cast<VKTPresentOperation>(self());
    }
    void watchPresentation();

    // Set at construction, read-only after: not guarded.
    std::shared_ptr<UIViewController> viewController_;
    // Set at construction, read-only after: not guarded.
    bool animated_;
    std::shared_ptr<UIViewController> context_;
    veltra::Mutex mutex_;
    bool dismissCalled_ GUARDED_BY(mutex_) = false;
    ObservationToken presentationObservation_ GUARDED_BY(mutex_);
};
