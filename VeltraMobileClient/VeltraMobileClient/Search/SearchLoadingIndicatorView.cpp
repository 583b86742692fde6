#include "VeltraMobileClient/VeltraMobileClient/Search/SearchLoadingIndicatorView.h"

#include "Platform/Foundation/MainThread.h"

#include <limits>
#include <numbers>

SearchLoadingIndicatorView::SearchLoadingIndicatorView(CGRect frame) : UIView(frame) {
    veltra::checkOnMainThread();
    // An oval strokes clockwise from its rightmost point: three quarters of it is the arc from 0
    // to 3π/2 about the centre, with the radius of half the width.
    const CGFloat radius = frame.size.width / 2;
    CAShapeLayer circle;
    circle.path = CGPath::oval(CGRect::make(
        frame.size.width / 2 - radius, frame.size.height / 2 - radius, 2 * radius, 2 * radius));
    circle.fillColor = UIColor::clearColor();
    circle.strokeColor = effectiveTintColor();
    circle.lineWidth = 1.5;
    circle.strokeEnd = 0.75;
    layer().shapeSublayers.push_back(std::move(circle));

    // One turn a second, without end: the largest finite count of repeats.
    CABasicAnimation spin;
    spin.keyPath = rotationKey;
    spin.toScalar = 2 * std::numbers::pi;
    spin.duration = 1;
    spin.repeatCount = std::numeric_limits<float>::max();
    spin.fillMode = CAFillMode::forwards;
    spin.isRemovedOnCompletion = false;
    layer().addAnimation(std::move(spin), rotationKey);
}

void SearchLoadingIndicatorView::setIndicatorTint(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    setTintColor(std::move(color));
    layer().shapeSublayers.front().strokeColor = effectiveTintColor();
}
