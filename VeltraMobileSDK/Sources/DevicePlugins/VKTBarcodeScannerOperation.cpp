#include "VeltraMobileSDK/Sources/DevicePlugins/VKTBarcodeScannerOperation.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/ReleaseOnMainThread.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTPermissionConditions.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/BarcodeScannerViews.h"

VKTBarcodeScannerOperation::VKTBarcodeScannerOperation(std::shared_ptr<UIViewController> context)
    : context_(std::move(context)) {
    addCondition(std::make_shared<VKTCameraCondition>(AVMediaTypeVideo));
    addCondition(std::make_shared<VKTMutuallyExclusive<UIViewController>>());
}

VKTBarcodeScannerOperation::~VKTBarcodeScannerOperation() {
    releaseOnMainThread(std::move(presentation_), std::move(context_), std::move(scanner_));
}

std::optional<VKTBarcode> VKTBarcodeScannerOperation::result() const {
    veltra::MutexLock lock(mutex_);
    return result_;
}

std::shared_ptr<VKTBarcodeScannerController> VKTBarcodeScannerOperation::scanner() const {
    veltra::MutexLock lock(mutex_);
    return scanner_;
}

void VKTBarcodeScannerOperation::execute() {
    DispatchQueue::main()->async([operation = scannerSelf()] {
        auto scanner = VKTBarcodeScannerController::make();
        scanner->setDelegate(operation);
        scanner->setShutterMode(operation->shutterMode_);
        if (scanner->isViewLoaded())
            scanner->shutterButton()->setHidden(operation->shutterMode_ !=
                                                BarcodeScannerShutterMode::manual);
        scanner->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
        {
            veltra::MutexLock lock(operation->mutex_);
            operation->scanner_ = scanner;
        }
        operation->context_->present(scanner, true);
        // A context that already presents a screen refuses: nothing would ever finish the scan.
        if (!scanner->presentingViewController()) {
            operation->finishWithError(
                makeError("VKTBarcodeScannerErrorDomain", 1, "The scanner could not be shown."));
            return;
        }
        operation->watchPresentation(*scanner);
    });
}

// A screen taken down by anything but the operation (its presenter dismissed, the window went)
// ends the scan as a cancel, so that the presentation's exclusivity is never held for good.
void VKTBarcodeScannerOperation::watchPresentation(VKTBarcodeScannerController& scanner) {
    std::weak_ptr<VKTBarcodeScannerOperation> weakSelf = scannerSelf();
    std::weak_ptr<VKTBarcodeScannerController> weakScanner =
        std::static_pointer_cast<VKTBarcodeScannerController>(scanner.shared_from_this());
    auto token = scanner.observe(
        UIViewController::ObservedKey::presentingViewController, [weakSelf, weakScanner] {
            auto operation = weakSelf.lock();
            auto shown = weakScanner.lock();
            if (!operation || !shown || shown->presentingViewController())
                return;
            {
                veltra::MutexLock lock(operation->mutex_);
                if (operation->dismissing_)
                    return;
                operation->dismissing_ = true;
            }
            operation->finishWithError(
                std::make_shared<const CocoaError>(CocoaError::userCancelled));
        });
    veltra::MutexLock lock(mutex_);
    presentation_ = std::move(token);
}

void VKTBarcodeScannerOperation::dismissThenFinish(std::vector<ErrorPtr> errors) {
    // Later reports only replace the result: a second dismissal, once the screen is gone, would
    // take down the context itself when it is presented.
    {
        veltra::MutexLock lock(mutex_);
        if (std::exchange(dismissing_, true))
            return;
    }
    context_->dismiss(true, [operation = scannerSelf(), errors = std::move(errors)]() mutable {
        std::shared_ptr<VKTBarcodeScannerController> shown;
        {
            veltra::MutexLock lock(operation->mutex_);
            shown = std::move(operation->scanner_);
        }
        operation->finish(std::move(errors));
    });
}

void VKTBarcodeScannerOperation::controller(VKTBarcodeScannerController&,
                                            const VKTBarcode& didScanBarcode) {
    {
        veltra::MutexLock lock(mutex_);
        result_ = didScanBarcode;
    }
    dismissThenFinish({});
}

void VKTBarcodeScannerOperation::controller(VKTBarcodeScannerController&,
                                            ErrorPtr didFailWithError) {
    dismissThenFinish({std::move(didFailWithError)});
}
