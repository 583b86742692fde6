#include "VeltraMobileClient/VeltraMobileClient/UI/CircleProgressBar.h"

#include "Platform/Foundation/MainThread.h"

#include <algorithm>
#include <numbers>

CircleProgressBar::CircleProgressBar(UIColor color) : UIView(CGRectZero), color(std::move(color)) {
    veltra::checkOnMainThread();
    setUpLayers();
}

void CircleProgressBar::setUpLayers() {
    veltra::checkOnMainThread();
    backgroundMask_.lineWidth = ringWidth;
    backgroundMask_.fillColor.reset();
    backgroundMask_.strokeColor = UIColor::blackColor();
    progressLayer_.lineWidth = ringWidth;
    progressLayer_.fillColor.reset();
    layerRotation_ = std::numbers::pi / 2;
}

void CircleProgressBar::draw(CGRect rect) {
    veltra::checkOnMainThread();
    const CGFloat inset = ringWidth / 2;
    const CGRect oval = CGRect::make(rect.origin.x + inset, rect.origin.y + inset,
                                     std::max<CGFloat>(0, rect.size.width - ringWidth),
                                     std::max<CGFloat>(0, rect.size.height - ringWidth));
    backgroundMask_.ovalIn = oval;
    progressLayer_.ovalIn = oval;
    progressLayer_.roundLineCap = true;
    progressLayer_.strokeStart = 0;
    // Out-of-range or non-numeric progress draws an empty or a full ring, never beyond.
    const double fraction = std::isfinite(value) ? value / 100 : 0;
    progressLayer_.strokeEnd = std::clamp(fraction, 0.0, 1.0);
    progressLayer_.strokeColor = color;
    // What the renderer draws: the background seen through the ring, the arc turned so that it
    // starts at the top.
    const auto shape = [this](const ShapeLayer& recorded) {
        return CAShapeLayer{CGPath::oval(*recorded.ovalIn),
                            recorded.fillColor,
                            recorded.strokeColor,
                            recorded.lineWidth,
                            recorded.roundLineCap,
                            recorded.strokeStart,
                            recorded.strokeEnd,
                            -layerRotation_};
    };
    layer().mask = shape(backgroundMask_);
    layer().shapeSublayers = {shape(progressLayer_)};
}
