#pragma once
// A progress ring: an arc in `color` that starts at the top and grows clockwise to `value` percent
// of the circle, over a track in the view's background colour seen through a ring-shaped mask.
// The two shape layers record what they stroke; drawing publishes them as the view's layer's
// mask and sublayer. Main thread only.

#include <cmath>
#include <memory>
#include <optional>

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIView.h"

class CircleProgressBar : public UIView {
  public:
    // What a shape layer strokes: an oval in `ovalIn`, from strokeStart to strokeEnd of its
    // length.
    struct ShapeLayer {
        CGFloat lineWidth = 1;
        std::optional<UIColor> fillColor;
        std::optional<UIColor> strokeColor;
        std::optional<CGRect> ovalIn;
        bool roundLineCap = false;
        CGFloat strokeStart = 0;
        CGFloat strokeEnd = 1;
    };

    static std::shared_ptr<CircleProgressBar> make(UIColor color) {
        return std::make_shared<CircleProgressBar>(std::move(color));
    }
    explicit CircleProgressBar(UIColor color);
    std::string kind() const override { return "CircleProgressBar"; }

    // Percent, 0 to 100; callers redraw after setting it.
    double value = 0;
    UIColor color;
    CGFloat ringWidth = 3;

    const ShapeLayer& progressLayer() const { return progressLayer_; }
    const ShapeLayer& backgroundMask() const { return backgroundMask_; }
    // The layer's turn about the axis (0, 0, -1), in radians: a quarter turn puts 0 at the top.
    CGFloat layerRotation() const { return layerRotation_; }

    void setUpLayers();
    void draw(CGRect rect) override;

  private:
    ShapeLayer progressLayer_;
    ShapeLayer backgroundMask_;
    CGFloat layerRotation_ = 0;
};
