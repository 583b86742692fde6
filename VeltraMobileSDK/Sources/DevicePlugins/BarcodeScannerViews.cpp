/*
 * Draws the scanner's two overlays: an outline around a detected code that hides itself after a
 * delay, and a round shutter button whose disc fades while pressed. Both keep their shapes as
 * members and copy them into the view's sublayers, so a changed member shows only after
 * updateShape or updateShapes. Create both views with make(), which finishes the setup that needs
 * a shared pointer to the view. Main thread only.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/BarcodeScannerViews.h"

#include <algorithm>
#include <chrono>

#include "Platform/AVFoundation/AVCaptureVideoPreviewLayer.h"
#include "Platform/AVFoundation/AVMetadataObject.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"

namespace {

CGRect centredSquare(CGFloat side, CGRect frame) {
    // Only the frame's size is used, so the square is in the view's own coordinates. Side 60 in a
    // 200 by 100 frame starts at (70, 20).
    return CGRect::make(frame.size.width / 2 - side / 2, frame.size.height / 2 - side / 2, side,
                        side);
}

CGFloat smallerSide(CGRect rect) {
    // Clamped so that a rectangle with a negative side cannot give a negative square.
    return std::max<CGFloat>(0, std::min(rect.size.width, rect.size.height));
}

}  // namespace

std::optional<CGPath> barcodeOutlinePath(const std::vector<CGPoint>& corners) {
    // No corners means no path, and without a path the frame layer yields no shape to draw.
    if (corners.empty())
        return std::nullopt;
    return CGPath::polygon(corners);
}

CGRect shutterRingRect(CGRect rect, CGRect frame) {
    return centredSquare(smallerSide(rect) * 0.9, frame);
}

CGPath shutterDiscPath(CGRect rect, CGRect frame) {
    const CGRect disc = centredSquare(smallerSide(rect) * 0.6, frame);
    // A radius of half the side turns the square into a disc. For an 80 by 80 rect the disc is 48
    // wide, inside a ring of 72.
    return CGPath::roundedRectangle(disc, disc.size.width / 2);
}

BarcodeScannerFrameLayer::BarcodeScannerFrameLayer() = default;

std::optional<CAShapeLayer> BarcodeScannerFrameLayer::shape() const {
    veltra::checkOnMainThread();
    if (!path_)
        return std::nullopt;
    CAShapeLayer shape;
    shape.path = *path_;
    shape.fillColor = fillColor_;
    shape.strokeColor = strokeColor_;
    shape.lineWidth = lineWidth_;
    return shape;
}

BarcodeScannerPreview::BarcodeScannerPreview() : UIView(CGRectZero) {
    veltra::checkOnMainThread();
    setBackgroundColor(UIColor::blackColor());
    setClipsToBounds(true);
}

std::shared_ptr<BarcodeScannerPreview> BarcodeScannerPreview::make() {
    auto preview = std::make_shared<BarcodeScannerPreview>();
    // The preview layer takes a shared pointer to the view, which does not exist yet inside the
    // constructor.
    preview->layer_ = AVCaptureVideoPreviewLayer::make(preview);
    return preview;
}

void BarcodeScannerPreview::updateShape() {
    layer().shapeSublayers.clear();
    if (auto shape = frameLayer_.shape())
        layer().shapeSublayers.push_back(std::move(*shape));
}

void BarcodeScannerPreview::showFrame(const std::shared_ptr<const AVMetadataObject>& object) {
    veltra::checkOnMainThread();
    // Converts the object's corners from capture coordinates to those of the preview layer, where
    // the outline is drawn.
    const auto transformed = layer_->transformedMetadataObject(object);
    if (const auto* code =
            dynamic_cast<const AVMetadataMachineReadableCodeObject*>(transformed.get())) {
        frameLayer_.setCorners(code->corners());
        frameLayer_.setPath(BarcodeScannerFrameLayer::path(code->corners()));
        updateShape();
    }
    // Each call restarts the countdown, so a code that keeps being detected stays outlined. This
    // also happens when the object is not a readable code, in which case the former outline
    // remains until the timer fires.
    if (frameHideTimer_)
        frameHideTimer_->cancel();
    // A weak reference, so a pending timer does not keep a closed preview alive.
    std::weak_ptr<BarcodeScannerPreview> weakSelf =
        std::static_pointer_cast<BarcodeScannerPreview>(shared_from_this());
    frameHideTimer_ = DispatchQueue::main()->asyncAfter(
        std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(frameHideDelay)),
        [weakSelf] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            self->frameLayer_.setCorners({});
            self->frameLayer_.setPath(std::nullopt);
            self->frameHideTimer_.reset();
            self->updateShape();
        });
}

BarcodeScannerShutterButton::BarcodeScannerShutterButton(CGRect frame) : UIButton(frame) {
    veltra::checkOnMainThread();
    CAShapeLayer disc;
    disc.strokeColor.reset();
    disc.fillColor = UIColor::whiteColor();
    pathLayer_ = std::move(disc);
    ring_.fillColor.reset();
    ring_.strokeColor = UIColor::whiteColor();
    ring_.lineWidth = 2;
    updateShapes();
}

std::shared_ptr<BarcodeScannerShutterButton> BarcodeScannerShutterButton::make() {
    auto button = std::make_shared<BarcodeScannerShutterButton>();
    button->awakeFromNib();
    return button;
}

void BarcodeScannerShutterButton::awakeFromNib() {
    veltra::checkOnMainThread();
    setTitle(std::string(), UIControlState::normal);
    std::weak_ptr<BarcodeScannerShutterButton> weakSelf =
        std::static_pointer_cast<BarcodeScannerShutterButton>(shared_from_this());
    // The button stores these handlers itself, so a strong capture would form a cycle and it would
    // never be freed.
    addTarget(weakSelf, "touchDownWithSender:", UIControlEvent::touchDown, [weakSelf](UIControl&) {
        if (auto self = weakSelf.lock())
            self->touchDown();
    });
    addTarget(weakSelf, "touchUpInsideSender:", UIControlEvent::touchUpInside,
              [weakSelf](UIControl&) {
                  if (auto self = weakSelf.lock())
                      self->touchUpInside();
              });
}

void BarcodeScannerShutterButton::draw(CGRect rect) {
    veltra::checkOnMainThread();
    const CGRect frame = this->frame();
    ring_.path = CGPath::oval(shutterRingRect(rect, frame));
    if (pathLayer_)
        pathLayer_->path = shutterDiscPath(rect, frame);
    updateShapes();
}

void BarcodeScannerShutterButton::updateShapes() {
    // The ring goes first and therefore lies beneath the disc.
    layer().shapeSublayers = {ring_};
    if (pathLayer_)
        layer().shapeSublayers.push_back(*pathLayer_);
}

void BarcodeScannerShutterButton::animateFill(UIColor to) {
    if (!pathLayer_)
        return;
    CABasicAnimation animation;
    animation.keyPath = "fillColor";
    // Starts from the colour on screen, so a quick release reverses smoothly from the middle of
    // the fade instead of jumping.
    animation.fromColor = pathLayer_->presentedFillColor();
    animation.toColor = std::move(to);
    animation.duration = animationDuration;
    animation.timingFunction = CAMediaTimingFunction::easeInEaseOut;
    // The shape's own fillColor is never changed, so the finished animation has to stay in place
    // to hold the final colour. The next one under the same key replaces it.
    animation.fillMode = CAFillMode::forwards;
    animation.isRemovedOnCompletion = false;
    pathLayer_->animations.addAnimation(std::move(animation), "fillColor");
    updateShapes();
}

void BarcodeScannerShutterButton::touchDown() {
    veltra::checkOnMainThread();
    animateFill(UIColor::whiteColor().withAlphaComponent(0.7));
}

void BarcodeScannerShutterButton::touchUpInside() {
    veltra::checkOnMainThread();
    animateFill(UIColor::whiteColor());
}
