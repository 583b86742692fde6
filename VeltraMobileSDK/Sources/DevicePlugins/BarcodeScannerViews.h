#pragma once
// The views of the barcode scanner screen: the camera preview with the red outline of the code it
// sees, and the round shutter button of manual mode. Their geometry is in pure functions.
// Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/CALayer.h"
#include "Platform/UIKit/UIControl.h"

class AVCaptureVideoPreviewLayer;
class AVMetadataObject;
class DispatchWorkItem;

// The outline through the corners, closed back to the first; none for no corners.
std::optional<CGPath> barcodeOutlinePath(const std::vector<CGPoint>& corners);
// The shutter's ring (a circle of 0.9 of the smaller side of `rect`) and its inner disc (0.6),
// centred in `frame`.
CGRect shutterRingRect(CGRect rect, CGRect frame);
CGPath shutterDiscPath(CGRect rect, CGRect frame);

// The red outline of the code the camera sees.
class BarcodeScannerFrameLayer {
  public:
    BarcodeScannerFrameLayer();

    static std::optional<CGPath> path(const std::vector<CGPoint>& corners) {
        return barcodeOutlinePath(corners);
    }

    const std::vector<CGPoint>& corners() const { return corners_; }
    void setCorners(std::vector<CGPoint> corners) { corners_ = std::move(corners); }
    const std::optional<CGPath>& outline() const { return path_; }
    void setPath(std::optional<CGPath> path) { path_ = std::move(path); }
    const UIColor& strokeColor() const { return strokeColor_; }
    CGFloat lineWidth() const { return lineWidth_; }
    const UIColor& fillColor() const { return fillColor_; }

    // What is drawn: the outline stroked, nothing without a path.
    std::optional<CAShapeLayer> shape() const;

  private:
    std::vector<CGPoint> corners_;
    std::optional<CGPath> path_;
    UIColor strokeColor_ = UIColor::rgba(1, 0, 0);
    CGFloat lineWidth_ = 2;
    UIColor fillColor_ = UIColor::clearColor();
};

// The camera's picture filling the view, with the outline above it.
class BarcodeScannerPreview : public UIView {
  public:
    static constexpr double frameHideDelay = 0.2;

    BarcodeScannerPreview();
    std::string kind() const override { return "BarcodeScannerPreview"; }
    static std::shared_ptr<BarcodeScannerPreview> make();

    // The layer that shows the session's frames (the view's own).
    const std::shared_ptr<AVCaptureVideoPreviewLayer>& previewLayer() const { return layer_; }
    const BarcodeScannerFrameLayer& frameLayer() const { return frameLayer_; }
    bool hasFrameHideTimer() const { return static_cast<bool>(frameHideTimer_); }

    // Outlines the object, then hides the outline 0.2 s after the last call.
    void showFrame(const std::shared_ptr<const AVMetadataObject>& object);

  private:
    void updateShape();

    std::shared_ptr<AVCaptureVideoPreviewLayer> layer_;
    BarcodeScannerFrameLayer frameLayer_;
    std::shared_ptr<DispatchWorkItem> frameHideTimer_;
};

// The round shutter of manual mode: a white ring with a white disc that dims while pressed.
class BarcodeScannerShutterButton : public UIButton {
  public:
    static constexpr double animationDuration = 0.4;

    explicit BarcodeScannerShutterButton(CGRect frame = CGRectZero);
    std::string kind() const override { return "BarcodeScannerShutterButton"; }
    static std::shared_ptr<BarcodeScannerShutterButton> make();

    // No title; the button follows its own touches.
    void awakeFromNib();
    void draw(CGRect rect) override;
    void touchDown();
    void touchUpInside();

    const std::optional<CAShapeLayer>& pathLayer() const { return pathLayer_; }

  private:
    void animateFill(UIColor to);
    void updateShapes();

    std::optional<CAShapeLayer> pathLayer_;
    CAShapeLayer ring_;
};
