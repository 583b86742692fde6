#pragma once
// Border lines on chosen edges of a view and rounded chosen corners, where the platform's layer
// border draws all four edges with one radius. The owner sets the properties and calls update()
// after each layout. The stand-in draws nothing: the handler records the mask and the border
// layers it would add. Main thread only.

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "Platform/Foundation/OptionSet.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIView.h"

enum class UIRectCorner : unsigned {
    topLeft = 1 << 0,
    topRight = 1 << 1,
    bottomLeft = 1 << 2,
    bottomRight = 1 << 3
};
enum class UIRectEdge : unsigned { top = 1 << 0, left = 1 << 1, bottom = 1 << 2, right = 1 << 3 };

class LayerBordersHandler {
  public:
    // The mask: the layer's bounds with `corners` rounded by `radius`.
    struct Mask {
        CGRect bounds;
        OptionSet<UIRectCorner> corners;
        CGFloat radius = 0;
        bool operator==(const Mask&) const = default;
    };
    // A straight piece of border: a plain layer filled with the colour.
    struct Line {
        CGRect frame;
        UIColor color;
        bool operator==(const Line&) const = default;
    };
    // A clockwise circular arc stroked with the colour, not filled.
    struct Arc {
        UIRectCorner corner;
        CGPoint center;
        CGFloat radius = 0;
        double startAngle = 0;
        double endAngle = 0;
        CGFloat lineWidth = 0;
        UIColor color;
        bool operator==(const Arc&) const = default;
    };
    using BorderLayer = std::variant<Line, Arc>;

    explicit LayerBordersHandler(std::weak_ptr<UIView> layer) : layer_(std::move(layer)) {}

    OptionSet<UIRectCorner> roundedCorners;
    CGFloat roundedCornersRadius = 0;
    OptionSet<UIRectEdge> border;
    UIColor borderColor = UIColor::grayColor();
    CGFloat borderWidth = 0;

    void update();

    const std::optional<Mask>& mask() const { return mask_; }
    const std::vector<BorderLayer>& borderLayers() const { return borderLayers_; }

  private:
    Arc arc(UIRectCorner corner, CGSize size) const;

    std::weak_ptr<UIView> layer_;
    std::optional<Mask> mask_;
    std::vector<BorderLayer> borderLayers_;
};
