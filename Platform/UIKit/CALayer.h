#pragma once
// The drawing properties of a view that the stand-in keeps without drawing: corners, border,
// shadow, stacking order, and the property animations added to it (recorded, never run). Every
// view has one. Main thread only.

#include <map>
#include <optional>
#include <string>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIColor.h"

// A path as the layers here use them: a rectangle, or the oval inscribed in one.
struct CGPath {
    enum class Shape { rectangle, oval };
    Shape shape = Shape::rectangle;
    CGRect rect;

    static CGPath rectangle(CGRect rect) { return {Shape::rectangle, rect}; }
    static CGPath oval(CGRect rect) { return {Shape::oval, rect}; }
    bool operator==(const CGPath&) const = default;
};

// One animation of a layer property from one path to another.
struct CABasicAnimation {
    std::string keyPath;
    std::optional<CGPath> fromValue;
    std::optional<CGPath> toValue;
    double duration = 0;
    // Seconds after the moment it was added.
    double beginTimeOffset = 0;
};

struct CALayer {
    CGFloat cornerRadius = 0;
    bool masksToBounds = false;
    CGFloat borderWidth = 0;
    std::optional<UIColor> borderColor;
    std::optional<UIColor> shadowColor;
    float shadowOpacity = 0;
    CGSize shadowOffset{0, -3};
    CGFloat shadowRadius = 3;
    std::optional<CGPath> shadowPath;
    CGFloat zPosition = 0;

    void addAnimation(CABasicAnimation animation, const std::string& key) {
        animations.insert_or_assign(key, std::move(animation));
    }
    const CABasicAnimation* animation(const std::string& key) const {
        auto found = animations.find(key);
        return found == animations.end() ? nullptr : &found->second;
    }
    void removeAllAnimations() { animations.clear(); }

    std::map<std::string, CABasicAnimation> animations;
};
