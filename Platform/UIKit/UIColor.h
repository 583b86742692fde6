#pragma once
// A colour: its components in a monochrome (white, alpha) or RGB (red, green, blue, alpha) colour
// space, as the platform's CGColor reports them. Components are not clamped, so extended-range
// colours keep their values. Held in place: text attributes copy colours with every run.

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>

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
    std::span<const CGFloat> components() const { return {components_.data(), count_}; }
    CGFloat alpha() const { return components_[count_ - 1]; }
    UIColor withAlphaComponent(CGFloat alpha) const {
        UIColor copy = *this;
        copy.components_[count_ - 1] = alpha;
        return copy;
    }

    // The unused components stay zero, so that they compare equal.
    bool operator==(const UIColor&) const = default;

  private:
    UIColor(ColorSpaceModel model, std::initializer_list<CGFloat> components)
        : model_(model), count_(components.size()) {
        std::copy(components.begin(), components.end(), components_.begin());
    }

    ColorSpaceModel model_;
    std::size_t count_;
    std::array<CGFloat, 4> components_{};
};
