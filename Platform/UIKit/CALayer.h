#pragma once
// The drawing properties of a view: corners (all or some), border, shadow, stacking order, contents
// (a picture drawn over the bounds with a gravity), shape sublayers (paths stroked and filled above
// the background), and the property animations added to it (recorded, never run: a shape drawn
// with an animation that stays at its end shows that end; a turn about the z axis is drawn as far
// as the clock has gone since it was added). Every view has one; the renderer reads it when it
// draws. Read and written with its view, on the main thread (the view checks it).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIColor.h"

class UIImage;

// A path as the layers here use them: a rectangle, the oval inscribed in one, a rectangle with
// rounded corners, or a closed polygon (a move to the first point, lines to the others and back).
struct CGPath {
    enum class Shape { rectangle, oval, roundedRectangle, polygon };
    Shape shape = Shape::rectangle;
    CGRect rect;
    CGFloat cornerRadius = 0;
    std::vector<CGPoint> points;

    static CGPath rectangle(CGRect rect) { return {Shape::rectangle, rect}; }
    static CGPath oval(CGRect rect) { return {Shape::oval, rect}; }
    static CGPath roundedRectangle(CGRect rect, CGFloat radius) {
        return {Shape::roundedRectangle, rect, radius};
    }
    // The enclosing rectangle is kept in `rect`.
    static CGPath polygon(std::vector<CGPoint> points) {
        CGPath path{Shape::polygon, enclosingRect(points)};
        path.points = std::move(points);
        return path;
    }
    bool operator==(const CGPath&) const = default;
};

enum class CAMediaTimingFunction { linear, easeIn, easeOut, easeInEaseOut };
enum class CAFillMode { removed, forwards, backwards, both };

// One animation of a layer property from one path, or one colour, to another.
struct CABasicAnimation {
    std::string keyPath;
    std::optional<CGPath> fromValue;
    std::optional<CGPath> toValue;
    // The values of a colour property.
    std::optional<UIColor> fromColor;
    std::optional<UIColor> toColor;
    double duration = 0;
    // Seconds after the moment it was added.
    double beginTimeOffset = 0;
    CAMediaTimingFunction timingFunction = CAMediaTimingFunction::linear;
    CAFillMode fillMode = CAFillMode::removed;
    bool isRemovedOnCompletion = true;

    // The values of a number property (an angle in radians, for one).
    std::optional<double> fromScalar;
    std::optional<double> toScalar;
    // How many times it runs; 0 runs it once.
    float repeatCount = 0;
    // Set when it is added to a layer.
    Clock::TimePoint addedAt{};

    // Whether the layer keeps showing the end value once the animation ran.
    bool staysAtEnd() const {
        return !isRemovedOnCompletion &&
               (fillMode == CAFillMode::forwards || fillMode == CAFillMode::both);
    }
    // A number property's value at `now` (linear timing), given its value outside the animation.
    double presentedScalar(double modelValue, Clock::TimePoint now) const {
        const double from = fromScalar.value_or(modelValue), to = toScalar.value_or(modelValue);
        const double elapsed =
            std::chrono::duration<double>(now - addedAt).count() - beginTimeOffset;
        if (elapsed < 0 || !(duration > 0))
            return elapsed < 0 ? modelValue : (staysAtEnd() ? to : modelValue);
        const double cycles = elapsed / duration;
        if (cycles < std::max<double>(repeatCount, 1))
            return from + (to - from) * (cycles - std::floor(cycles));
        return staysAtEnd() ? to : modelValue;
    }
};

// A transition of a layer's content, recorded as added.
struct CATransition {
    enum class Type { fade, moveIn, push, reveal };
    enum class Subtype { fromRight, fromLeft, fromTop, fromBottom };
    Type type = Type::fade;
    Subtype subtype = Subtype::fromRight;
    double duration = 0.25;
    // "easeInEaseOut", "linear", ...
    std::string timingFunction = "easeInEaseOut";
    bool removedOnCompletion = true;
    // "removed", "forwards", ...
    std::string fillMode = "removed";
};

// The animations of one layer by key; adding under a key replaces what it held.
struct CAAnimations {
    void addAnimation(CABasicAnimation animation, const std::string& key) {
        animation.addedAt = Clock::current()->now();
        animations.insert_or_assign(key, std::move(animation));
    }
    // The turn about the z axis as drawn at `now`, in radians clockwise on the screen.
    double presentedRotation(Clock::TimePoint now) const {
        const auto* spin = animation("transform.rotation.z");
        return spin ? spin->presentedScalar(0, now) : 0;
    }
    const CABasicAnimation* animation(const std::string& key) const {
        auto found = animations.find(key);
        return found == animations.end() ? nullptr : &found->second;
    }
    void addAnimation(CATransition transition, const std::string& key) {
        transitions.insert_or_assign(key, std::move(transition));
    }
    const CATransition* transition(const std::string& key) const {
        auto found = transitions.find(key);
        return found == transitions.end() ? nullptr : &found->second;
    }
    void removeAllAnimations() {
        animations.clear();
        transitions.clear();
    }

    std::map<std::string, CABasicAnimation> animations;
    std::map<std::string, CATransition> transitions;
};

// Which corners a corner radius rounds.
enum class CACornerMask : std::uint32_t {
    minXMinY = 1 << 0,  // top left
    maxXMinY = 1 << 1,  // top right
    minXMaxY = 1 << 2,  // bottom left
    maxXMaxY = 1 << 3,  // bottom right
    all = 0xF,
};

// A path stroked and filled above its view's background, in the view's bounds coordinates; an
// oval's stroke runs clockwise from its rightmost point, and only the part from strokeStart to
// strokeEnd (fractions of its length) is drawn.
struct CAShapeLayer {
    CGPath path;
    std::optional<UIColor> fillColor;
    std::optional<UIColor> strokeColor;
    CGFloat lineWidth = 1;
    bool roundLineCap = false;
    CGFloat strokeStart = 0;
    CGFloat strokeEnd = 1;
    // Turned about the path's centre, in radians, clockwise on the screen.
    CGFloat rotation = 0;
    CAAnimations animations;

    // The fill as drawn: the end of a "fillColor" animation that stays there, else fillColor.
    std::optional<UIColor> presentedFillColor() const {
        const auto* fill = animations.animation("fillColor");
        return fill && fill->staysAtEnd() && fill->toColor ? fill->toColor : fillColor;
    }
};

// How contents are fitted into the bounds: stretched, whole inside them, or covering them.
enum class CALayerContentsGravity { resize, resizeAspect, resizeAspectFill };

// Where contents of `size` are drawn in `bounds` (for the aspect gravities, centred; with fill, it
// may reach beyond the bounds).
inline CGRect contentsRect(CGSize size, CGRect bounds, CALayerContentsGravity gravity) {
    if (gravity == CALayerContentsGravity::resize || !(size.width > 0) || !(size.height > 0))
        return bounds;
    const CGFloat across = bounds.size.width / size.width, down = bounds.size.height / size.height;
    const bool fill = gravity == CALayerContentsGravity::resizeAspectFill;
    const CGFloat scale = fill ? (across > down ? across : down) : (across < down ? across : down);
    const CGSize drawn{size.width * scale, size.height * scale};
    return {{bounds.origin.x + (bounds.size.width - drawn.width) / 2,
             bounds.origin.y + (bounds.size.height - drawn.height) / 2},
            drawn};
}

struct CALayer : CAAnimations {
    CGFloat cornerRadius = 0;
    std::uint32_t maskedCorners = static_cast<std::uint32_t>(CACornerMask::all);
    bool masksToBounds = false;
    CGFloat borderWidth = 0;
    std::optional<UIColor> borderColor;
    std::optional<UIColor> shadowColor;
    float shadowOpacity = 0;
    CGSize shadowOffset{0, -3};
    CGFloat shadowRadius = 3;
    std::optional<CGPath> shadowPath;
    CGFloat zPosition = 0;
    // Drawn stretched over the bounds, above the background (a web view's page, for one).
    std::shared_ptr<const UIImage> contents;
    CALayerContentsGravity contentsGravity = CALayerContentsGravity::resize;
    std::vector<CAShapeLayer> shapeSublayers;
    // The layer shows only where the mask's path is filled (a fill colour) or stroked (a stroke
    // colour and line width); its colours matter only as present or absent.
    std::optional<CAShapeLayer> mask;
};
