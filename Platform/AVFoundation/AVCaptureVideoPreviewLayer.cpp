/*
 * Puts a session's frames into a view's layer and maps points from fractions of the frame to the
 * view's coordinates. setSession() joins the layer to a session, display() shows a frame and keeps
 * its size, and transformedMetadataObject() places objects by that size, the view's bounds and the
 * gravity, so that outlines fall where the picture is drawn. The view is held weakly and locked at
 * each use: once it is gone, nothing is drawn and the bounds are zero. The state has no lock, so
 * the methods that touch it check for the main thread.
 */
#include "Platform/AVFoundation/AVCaptureVideoPreviewLayer.h"

#include <algorithm>

#include "Platform/AVFoundation/AVCaptureSession.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

namespace {

CALayerContentsGravity contentsGravity(AVLayerVideoGravity gravity) {
    switch (gravity) {
        case AVLayerVideoGravity::resizeAspect:
            return CALayerContentsGravity::resizeAspect;
        case AVLayerVideoGravity::resizeAspectFill:
            return CALayerContentsGravity::resizeAspectFill;
        case AVLayerVideoGravity::resize:
            // Leaves the switch for the return below, which also covers a value outside the
            // enumeration.
            break;
    }
    return CALayerContentsGravity::resize;
}

}  // namespace

CGPoint previewPoint(CGPoint fraction, CGSize frameSize, CGRect bounds,
                     AVLayerVideoGravity gravity) {
    // The fraction scales the rectangle the frame is drawn in, not the bounds: if that starts at x
    // 50 and is 100 wide, a fraction of 0.5 lands at x 100.
    const CGRect drawn = contentsRect(frameSize, bounds, contentsGravity(gravity));
    return {drawn.origin.x + fraction.x * drawn.size.width,
            drawn.origin.y + fraction.y * drawn.size.height};
}

std::shared_ptr<AVCaptureVideoPreviewLayer> AVCaptureVideoPreviewLayer::make(
    std::weak_ptr<UIView> view) {
    return std::make_shared<AVCaptureVideoPreviewLayer>(std::move(view));
}

AVCaptureVideoPreviewLayer::~AVCaptureVideoPreviewLayer() {
    // Passes a plain pointer because shared_from_this() no longer works during destruction.
    if (session_)
        session_->removePreviewLayer(this);
}

void AVCaptureVideoPreviewLayer::setSession(std::shared_ptr<AVCaptureSession> session) {
    veltra::checkOnMainThread();
    // Leaves the old session before joining the new one, so setting the same session again does
    // not register the layer twice. Null just detaches.
    if (session_)
        session_->removePreviewLayer(this);
    session_ = std::move(session);
    // Needs a layer owned by a shared_ptr, as make() returns; one built on the stack would throw
    // here.
    if (session_)
        session_->addPreviewLayer(shared_from_this());
}

void AVCaptureVideoPreviewLayer::setVideoGravity(AVLayerVideoGravity gravity) {
    veltra::checkOnMainThread();
    gravity_ = gravity;
    // Redraws the picture already showing; without a view the gravity is still kept for
    // transforms.
    if (auto view = view_.lock())
        view->layer().contentsGravity = contentsGravity(gravity);
}

CGRect AVCaptureVideoPreviewLayer::bounds() const {
    veltra::checkOnMainThread();
    auto view = view_.lock();
    return view ? view->bounds() : CGRectZero;
}

void AVCaptureVideoPreviewLayer::display(std::shared_ptr<const UIImage> frame) {
    veltra::checkOnMainThread();
    // A null frame leaves the last picture and its size in place.
    if (!frame)
        return;
    // Read before the frame is moved into the layer below, and kept even when the view is gone.
    frameSize_ = frame->size();
    if (auto view = view_.lock()) {
        view->layer().contentsGravity = contentsGravity(gravity_);
        view->layer().contents = std::move(frame);
    }
}

std::shared_ptr<const AVMetadataObject> AVCaptureVideoPreviewLayer::transformedMetadataObject(
    const std::shared_ptr<const AVMetadataObject>& object) const {
    veltra::checkOnMainThread();
    if (!object)
        return nullptr;
    const CGRect area = bounds();
    // Before the first frame, objects are placed as if the frame filled the layer exactly.
    const CGSize frame = frameSize_.value_or(area.size);
    const auto place = [&](CGPoint fraction) {
        return previewPoint(fraction, frame, area, gravity_);
    };
    // Codes are tested for first, as a rebuild from type and bounds alone would lose their text
    // and corners. The new object derives its bounds from the placed corners.
    if (const auto* code = dynamic_cast<const AVMetadataMachineReadableCodeObject*>(object.get())) {
        std::vector<CGPoint> corners;
        for (const auto& corner : code->corners())
            corners.push_back(place(corner));
        return std::make_shared<AVMetadataMachineReadableCodeObject>(code->type(),
                                                                     code->stringValue(), corners);
    }
    // Placing scales and shifts but does not rotate, so two opposite corners are enough. In bounds
    // of 200 by 100 at the origin with resize, an origin of (0.25, 0.5) and size of (0.5, 0.25)
    // give (50, 50) and (150, 75), hence a size of 100 by 25.
    const CGRect b = object->bounds();
    const CGPoint topLeft = place(b.origin);
    const CGPoint bottomRight = place({b.origin.x + b.size.width, b.origin.y + b.size.height});
    const CGRect placed{topLeft, {bottomRight.x - topLeft.x, bottomRight.y - topLeft.y}};
    if (const auto* face = dynamic_cast<const AVMetadataFaceObject*>(object.get()))
        return std::make_shared<AVMetadataFaceObject>(face->faceID(), placed);
    return std::make_shared<AVMetadataObject>(object->type(), placed);
}
