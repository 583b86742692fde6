#include "VeltraMobileSDK/Sources/DevicePlugins/VKTBarcodeScannerController.h"

#include <algorithm>

#include "Platform/AVFoundation/AVCaptureVideoPreviewLayer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/ReleaseOnMainThread.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/BarcodeScannerViews.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

constexpr CGFloat shutterGap = 24;

void constrain(const std::shared_ptr<UIView>& view) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
}

}  // namespace

std::shared_ptr<VKTBarcodeScannerController> VKTBarcodeScannerController::make() {
    return std::make_shared<VKTBarcodeScannerController>();
}

VKTBarcodeScannerController::VKTBarcodeScannerController()
    : captureQueue_(DispatchQueue::make(captureQueueLabel)),
      captureSession_(AVCaptureSession::make()) {}

std::weak_ptr<VKTBarcodeScannerController> VKTBarcodeScannerController::weakSelf() {
    return std::static_pointer_cast<VKTBarcodeScannerController>(shared_from_this());
}

void VKTBarcodeScannerController::loadView() {
    auto root = UIView::make();
    root->setBackgroundColor(UIColor::blackColor());
    setView(root);

    preview_ = BarcodeScannerPreview::make();
    preview_->setAccessibilityIdentifier("vkt_barcode_scanner_preview");
    constrain(preview_);
    root->addSubview(preview_);

    toolbar_ = UIToolbar::make();
    toolbar_->setAccessibilityIdentifier("vkt_barcode_scanner_toolbar");
    toolbar_->setBackgroundColor(UIColor::white(0, 0.6));
    toolbar_->setTintColor(UIColor::whiteColor());
    toolbar_->setDelegate(weakSelf());
    const auto self = weakSelf();
    cancelItem_ = UIBarButtonItem::make(VKTLocalizedString("Cancel"));
    cancelItem_->setAccessibilityIdentifier("vkt_barcode_scanner_cancel");
    cancelItem_->setTarget(self, "cancel:", [self](UIBarButtonItem&) {
        if (auto controller = self.lock())
            controller->cancel();
    });
    switchItem_ = UIBarButtonItem::make(VKTLocalizedString("Switch Camera"));
    switchItem_->setAccessibilityIdentifier("vkt_barcode_scanner_switch_camera");
    switchItem_->setTarget(self, "changeDevicePosition:", [self](UIBarButtonItem&) {
        if (auto controller = self.lock())
            controller->changeDevicePosition();
    });
    toolbar_->setItems({cancelItem_, UIBarButtonItem::flexibleSpace(), switchItem_});
    constrain(toolbar_);
    root->addSubview(toolbar_);

    shutterButton_ = BarcodeScannerShutterButton::make();
    shutterButton_->setAccessibilityIdentifier("vkt_barcode_scanner_shutter");
    shutterButton_->setAccessibilityLabel(VKTLocalizedString("Scan"));
    shutterButton_->addTarget(self, "capture:", UIControlEvent::touchUpInside, [self](UIControl&) {
        if (auto controller = self.lock())
            controller->capture();
    });
    constrain(shutterButton_);
    root->addSubview(shutterButton_);

    const auto& safeArea = root->safeAreaLayoutGuide();
    NSLayoutConstraint::activate({
        preview_->topAnchor().constraintEqualTo(root->topAnchor()),
        preview_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        preview_->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        preview_->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        toolbar_->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        toolbar_->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        toolbar_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        toolbar_->topAnchor().constraintEqualTo(safeArea.bottomAnchor(), -UIToolbar::height),
        shutterButton_->widthAnchor().constraintEqualToConstant(shutterSide),
        shutterButton_->heightAnchor().constraintEqualToConstant(shutterSide),
        shutterButton_->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        shutterButton_->bottomAnchor().constraintEqualTo(toolbar_->topAnchor(), -shutterGap),
    });
}

void VKTBarcodeScannerController::viewDidLoad() {
    UIViewController::viewDidLoad();
    configureSession();
    preview_->previewLayer()->setSession(captureSession_);
    preview_->previewLayer()->setVideoGravity(AVLayerVideoGravity::resizeAspectFill);
    if (shutterMode_ == BarcodeScannerShutterMode::automatic)
        shutterButton_->setHidden(true);

    scaleIcon_ = std::make_shared<UIImageView>();
    scaleIcon_->setImage(imageWithVeltraIcon("pi pi-scale-down", {scaleIconSide, scaleIconSide},
                                             UIColor::blackColor()));
    scaleIcon_->setAlpha(0.7);
    constrain(scaleIcon_);
    preview_->addSubview(scaleIcon_);
    NSLayoutConstraint::activate({
        scaleIcon_->centerXAnchor().constraintEqualTo(preview_->centerXAnchor()),
        scaleIcon_->centerYAnchor().constraintEqualTo(preview_->centerYAnchor()),
    });
}

void VKTBarcodeScannerController::configureSession() {
    captureSession_->beginConfiguration();
    const AVCaptureDeviceDiscoverySession discovery({AVCaptureDeviceTypeBuiltInWideAngleCamera},
                                                    AVMediaTypeVideo,
                                                    AVCaptureDevicePosition::unspecified);
    for (const auto& device : discovery.devices()) {
        try {
            captureInputs_.push_back(AVCaptureDeviceInput::make(device));
        } catch (const Error&) {
            // A camera that cannot be opened is left out.
        }
    }
    const std::size_t index = currentInputIndex_.load();
    if (index < captureInputs_.size() && captureSession_->canAddInput(captureInputs_[index]))
        captureSession_->addInput(captureInputs_[index]);

    auto output = AVCaptureMetadataOutput::make();
    if (captureSession_->canAddOutput(output)) {
        captureSession_->addOutput(output);
        // Only what the camera offers can be asked for: nothing without a camera.
        const auto available = output->availableMetadataObjectTypes();
        std::vector<AVMetadataObjectType> types;
        for (const auto& type : barcodeObjectTypes()) {
            if (std::find(available.begin(), available.end(), type) != available.end())
                types.push_back(type);
        }
        output->setMetadataObjectTypes(std::move(types));
        output->setMetadataObjectsDelegate(weakSelf(), DispatchQueue::main());
    }
    captureSession_->commitConfiguration();
    configureFocus();
}

void VKTBarcodeScannerController::configureFocus() {
    const auto inputs = captureSession_->inputs();
    if (inputs.empty())
        return;
    auto input = std::dynamic_pointer_cast<AVCaptureDeviceInput>(inputs.front());
    if (!input)
        return;
    auto& device = *input->device();
    try {
        device.lockForConfiguration();
    } catch (const Error&) {
        VKTLogWarning("", "Reconfiguration of barcode scanner camera failed.");
        return;
    }
    // Only what the camera supports is set.
    if (device.isSmoothAutoFocusSupported())
        device.setSmoothAutoFocusEnabled(true);
    if (device.isAutoFocusRangeRestrictionSupported())
        device.setAutoFocusRangeRestriction(AVCaptureAutoFocusRangeRestriction::near);
    if (device.isFocusPointOfInterestSupported())
        device.setFocusPointOfInterest({0.5, 0.5});
    device.unlockForConfiguration();
}

void VKTBarcodeScannerController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    captureQueue_->async([weak = weakSelf()] {
        auto self = weak.lock();
        if (!self)
            return;
        self->captureSession_->startRunning();
        releaseOnMainThread(std::move(self));
    });
}

void VKTBarcodeScannerController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    captureQueue_->async([weak = weakSelf()] {
        auto self = weak.lock();
        if (!self)
            return;
        self->captureSession_->stopRunning();
        releaseOnMainThread(std::move(self));
    });
}

void VKTBarcodeScannerController::clearBarcode(const std::string& message) {
    VKTLogInfo("", [&] { return message; });
    lastScannedBarcode_.reset();
}

void VKTBarcodeScannerController::metadataOutput(
    AVCaptureMetadataOutput&, const std::vector<std::shared_ptr<const AVMetadataObject>>& objects,
    AVCaptureConnection&) {
    const auto first = objects.empty() ? nullptr : objects.front();
    const auto* code = dynamic_cast<const AVMetadataMachineReadableCodeObject*>(first.get());
    if (!code) {
        clearBarcode("Unsupported object encountered: " +
                     (first ? first->description() : std::string("nil")));
        return;
    }
    const auto& formats = formatsByObjectType();
    const auto format = formats.find(code->type());
    if (format == formats.end()) {
        clearBarcode("Unsupported barcode format encountered: " + code->type());
        return;
    }
    preview_->showFrame(first);
    const VKTBarcode barcode{format->second, code->stringValue().value_or("")};
    lastScannedBarcode_ = barcode;
    if (shutterMode_ == BarcodeScannerShutterMode::automatic) {
        if (auto told = delegate())
            told->controller(*this, barcode);
    }
    VKTLogDebug("", [&] { return "Scanned barcode: " + barcode.description(); });
}

void VKTBarcodeScannerController::capture() {
    auto told = delegate();
    if (lastScannedBarcode_ && told)
        told->controller(*this, *lastScannedBarcode_);
}

void VKTBarcodeScannerController::cancel() {
    if (auto told = delegate())
        told->controller(*this, std::make_shared<const CocoaError>(CocoaError::userCancelled));
}

void VKTBarcodeScannerController::changeDevicePosition() {
    captureQueue_->async([weak = weakSelf()] {
        auto self = weak.lock();
        if (!self)
            return;
        auto& session = *self->captureSession_;
        session.beginConfiguration();
        const std::size_t current = self->currentInputIndex_.load();
        const std::size_t next = current + 1 < self->captureInputs_.size() ? current + 1 : 0;
        if (next != current && next < self->captureInputs_.size()) {
            const auto& input = self->captureInputs_[next];
            // The current input goes first: a session takes one camera at a time.
            if (current < self->captureInputs_.size())
                session.removeInput(self->captureInputs_[current]);
            if (session.canAddInput(input))
                session.addInput(input);
            else if (current < self->captureInputs_.size())
                session.addInput(self->captureInputs_[current]);
        }
        self->currentInputIndex_.store(next);
        session.commitConfiguration();
        self->configureFocus();
        // The screen's views belong to the main thread, also when this is its last owner.
        releaseOnMainThread(std::move(self));
    });
}

UIBarPosition VKTBarcodeScannerController::position(UIToolbar&) {
    return UIBarPosition::bottom;
}
