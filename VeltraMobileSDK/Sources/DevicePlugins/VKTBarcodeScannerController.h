#pragma once
// The full-screen camera screen that recognises one barcode: the camera's picture with a red
// outline around the code it sees, a bottom bar (cancel, switch camera) and, in manual mode, a
// round shutter. It reports a scanned barcode, or the user's cancel, to its delegate and leaves
// dismissing to its presenter. The session starts, stops and switches cameras on its own serial
// queue; everything else runs on the main thread.

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/AVFoundation/AVCaptureSession.h"
#include "Platform/Foundation/Error.h"
#include "Platform/UIKit/UIToolbar.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTBarcode.h"

class BarcodeScannerPreview;
class BarcodeScannerShutterButton;
class DispatchQueue;
class UIImageView;

// "automatic" is the scanner's auto mode ("auto" is a C++ keyword).
enum class BarcodeScannerShutterMode { automatic, manual };

class VKTBarcodeScannerController;

class VKTBarcodeScannerControllerDelegate {
  public:
    virtual ~VKTBarcodeScannerControllerDelegate() = default;
    // A barcode to report: on recognition in auto mode, on the shutter in manual mode.
    virtual void controller(VKTBarcodeScannerController& controller,
                            const VKTBarcode& didScanBarcode) = 0;
    // The user cancelled: the Cocoa user-cancelled error.
    virtual void controller(VKTBarcodeScannerController& controller, ErrorPtr didFailWithError) = 0;
};

class VKTBarcodeScannerController : public UIViewController,
                                    public AVCaptureMetadataOutputObjectsDelegate,
                                    public UIToolbarDelegate {
  public:
    static constexpr const char* captureQueueLabel =
        "com.veltra.BarcodeScannerAVCaptureSessionQueue";
    static constexpr CGFloat scaleIconSide = 70;
    static constexpr CGFloat shutterSide = 72;

    static std::shared_ptr<VKTBarcodeScannerController> make();
    VKTBarcodeScannerController();

    std::shared_ptr<VKTBarcodeScannerControllerDelegate> delegate() const {
        return delegate_.lock();
    }
    void setDelegate(std::weak_ptr<VKTBarcodeScannerControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    BarcodeScannerShutterMode shutterMode() const { return shutterMode_; }
    void setShutterMode(BarcodeScannerShutterMode mode) { shutterMode_ = mode; }

    const std::shared_ptr<UIToolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<BarcodeScannerPreview>& preview() const { return preview_; }
    const std::shared_ptr<BarcodeScannerShutterButton>& shutterButton() const {
        return shutterButton_;
    }
    const std::shared_ptr<UIBarButtonItem>& cancelItem() const { return cancelItem_; }
    const std::shared_ptr<UIBarButtonItem>& switchCameraItem() const { return switchItem_; }
    const std::vector<std::shared_ptr<AVCaptureDeviceInput>>& captureInputs() const {
        return captureInputs_;
    }
    const std::shared_ptr<DispatchQueue>& captureQueue() const { return captureQueue_; }
    const std::shared_ptr<AVCaptureSession>& captureSession() const { return captureSession_; }
    std::size_t currentInputIndex() const { return currentInputIndex_.load(); }
    const std::optional<VKTBarcode>& lastScannedBarcode() const { return lastScannedBarcode_; }

    // The three actions of the screen's controls.
    void cancel();
    void capture();
    void changeDevicePosition();

    void metadataOutput(AVCaptureMetadataOutput& output,
                        const std::vector<std::shared_ptr<const AVMetadataObject>>& objects,
                        AVCaptureConnection& connection) override;
    UIBarPosition position(UIToolbar& bar) override;

  protected:
    // The screen's views, as its interface file would give them.
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

  private:
    std::weak_ptr<VKTBarcodeScannerController> weakSelf();
    void configureSession();
    void configureFocus();
    void clearBarcode(const std::string& message);

    std::shared_ptr<UIToolbar> toolbar_;
    std::shared_ptr<BarcodeScannerPreview> preview_;
    std::shared_ptr<BarcodeScannerShutterButton> shutterButton_;
    std::shared_ptr<UIBarButtonItem> cancelItem_;
    std::shared_ptr<UIBarButtonItem> switchItem_;
    std::shared_ptr<UIImageView> scaleIcon_;
    std::vector<std::shared_ptr<AVCaptureDeviceInput>> captureInputs_;
    std::shared_ptr<DispatchQueue> captureQueue_;
    std::shared_ptr<AVCaptureSession> captureSession_;
    // Written on the capture queue, read anywhere.
    std::atomic<std::size_t> currentInputIndex_{0};
    std::weak_ptr<VKTBarcodeScannerControllerDelegate> delegate_;
    BarcodeScannerShutterMode shutterMode_ = BarcodeScannerShutterMode::automatic;
    std::optional<VKTBarcode> lastScannedBarcode_;
};
