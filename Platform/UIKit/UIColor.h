#pragma once
// A colour: its components in a monochrome (white, alpha) or RGB (red, green, blue, alpha) colour
// space, as the platform's CGColor reports them. Components are not clamped, so extended-range
// colours keep their values.

#include <vector>

#include "Platform/UIKit/CGGeometry.h"

class UIColor {
  public:
    enum class ColorSpaceModel { monochrome, rgb };

    static UIColor white(CGFloat white, CGFloat alpha = 1) {
        return UIColor(ColorSpaceModel::monochrome, {white, alpha});
    }
    static UIColor rgba(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha = 1) {
        return UIColor(ColorSpaceModel::rgb, {red, green, blue, alpha});
    }
    static UIColor whiteColor() { return white(1); }
    static UIColor blackColor() { return white(0); }
    static UIColor grayColor() { return white(0.5); }
    static UIColor clearColor() { return white(0, 0); }

    ColorSpaceModel colorSpaceModel() const { return model_; }
    // White and alpha, or red, green, blue and alpha.
    const std::vector<CGFloat>& components() const { return components_; }
    CGFloat alpha() const { return components_.back(); }
    UIColor withAlphaComponent(CGFloat alpha) const {
        UIColor copy = *this;
        copy.components_.back() = alpha;
        return copy;
    }

    bool operator==(const UIColor&) const = default;

  private:
    UIColor(ColorSpaceModel model, std::vector<CGFloat> components)
        : model_(model), components_(std::move(components)) {}

    ColorSpaceModel model_;
    std::vector<CGFloat> components_;
};
