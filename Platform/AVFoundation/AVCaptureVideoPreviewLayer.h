#pragma once
// Shows a capture session's camera frames in a view: each frame becomes the view's layer contents,
// drawn with the layer's video gravity, and metadata objects are transformed from fractions of the
// frame into the view's coordinates. Main thread only.

#include <memory>
#include <optional>

#include "Platform/AVFoundation/AVMetadataObject.h"
#include "Platform/UIKit/CGGeometry.h"

class AVCaptureSession;
class UIImage;
class UIView;

enum class AVLayerVideoGravity { resizeAspect, resizeAspectFill, resize };

class AVCaptureVideoPreviewLayer : public std::enable_shared_from_this<AVCaptureVideoPreviewLayer> {
  public:
    // The layer of `view`, which it draws into.
    static std::shared_ptr<AVCaptureVideoPreviewLayer> make(std::weak_ptr<UIView> view);
    explicit AVCaptureVideoPreviewLayer(std::weak_ptr<UIView> view) : view_(std::move(view)) {}
    ~AVCaptureVideoPreviewLayer();

    const std::shared_ptr<AVCaptureSession>& session() const { return session_; }
    void setSession(std::shared_ptr<AVCaptureSession> session);
    AVLayerVideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(AVLayerVideoGravity gravity);

    // The view's bounds.
    CGRect bounds() const;
    // The object with its bounds and corners in the layer's coordinates; null for none.
    std::shared_ptr<const AVMetadataObject> transformedMetadataObject(
        const std::shared_ptr<const AVMetadataObject>& object) const;

    // The session's frame, shown at once.
    void display(std::shared_ptr<const UIImage> frame);
    // The size of the last frame; none before the first.
    const std::optional<CGSize>& frameSize() const { return frameSize_; }

  private:
    std::weak_ptr<UIView> view_;
    std::shared_ptr<AVCaptureSession> session_;
    AVLayerVideoGravity gravity_ = AVLayerVideoGravity::resizeAspect;
    std::optional<CGSize> frameSize_;
};

// Where a point given in fractions of a frame of `frameSize` lies in `bounds` when the frame is
// drawn there with `gravity`.
CGPoint previewPoint(CGPoint fraction, CGSize frameSize, CGRect bounds,
                     AVLayerVideoGravity gravity);
