#pragma once
// Scans one barcode: with camera authorisation, and while no other operation presents a screen,
// it presents the scanner screen over its context and ends, once the screen is dismissed, with the
// scanned barcode in result() or with the user's cancel as its error.

#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTBarcodeScannerController.h"

class VKTBarcodeScannerOperation : public VKTOperation, public VKTBarcodeScannerControllerDelegate {
  public:
    static std::shared_ptr<VKTBarcodeScannerOperation> make(
        std::shared_ptr<UIViewController> context) {
        return std::make_shared<VKTBarcodeScannerOperation>(std::move(context));
    }
    explicit VKTBarcodeScannerOperation(std::shared_ptr<UIViewController> context);
    // The queue may release it on any thread: the screens go on the main one.
    ~VKTBarcodeScannerOperation() override;

    const std::shared_ptr<UIViewController>& context() const { return context_; }
    BarcodeScannerShutterMode shutterMode() const { return shutterMode_; }
    // Before the operation runs.
    void setShutterMode(BarcodeScannerShutterMode mode) { shutterMode_ = mode; }
    // The reported barcode; read it once the operation finished.
    std::optional<VKTBarcode> result() const;
    // The screen while it is shown.
    std::shared_ptr<VKTBarcodeScannerController> scanner() const;

    void controller(VKTBarcodeScannerController& controller,
                    const VKTBarcode& didScanBarcode) override;
    void controller(VKTBarcodeScannerController& controller, ErrorPtr didFailWithError) override;

  protected:
    void execute() override;

  private:
    std::shared_ptr<VKTBarcodeScannerOperation> scannerSelf() {
        return std::static_pointer_cast<VKTBarcodeScannerOperation>(self());
    }
    void dismissThenFinish(std::vector<ErrorPtr> errors);
    void watchPresentation(VKTBarcodeScannerController& scanner);

    // Set at construction, read-only after: not guarded.
    std::shared_ptr<UIViewController> context_;
    // Set before the operation is queued, read-only after: not guarded.
    BarcodeScannerShutterMode shutterMode_ = BarcodeScannerShutterMode::automatic;
    mutable veltra::Mutex mutex_;
    std::optional<VKTBarcode> result_ GUARDED_BY(mutex_);
    std::shared_ptr<VKTBarcodeScannerController> scanner_ GUARDED_BY(mutex_);
    bool dismissing_ GUARDED_BY(mutex_) = false;
    ObservationToken presentation_ GUARDED_BY(mutex_);
};
