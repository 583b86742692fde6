#include "VeltraMobileClient/VeltraMobileClient/UI/LayerBordersHandler.h"

#include <algorithm>
#include <numbers>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"

namespace {

constexpr double pi = std::numbers::pi;

}  // namespace

LayerBordersHandler::Arc LayerBordersHandler::arc(UIRectCorner corner, CGSize size) const {
    const CGFloat r = roundedCornersRadius;
    const CGFloat w = size.width;
    const CGFloat h = size.height;
    Arc made{corner, {}, std::max<CGFloat>(0, r - borderWidth), 0, 0, borderWidth, borderColor};
    switch (corner) {
        case UIRectCorner::topLeft:
            made.center = {r, r}, made.startAngle = pi, made.endAngle = 3 * pi / 2;
            break;
        case UIRectCorner::topRight:
            made.center = {w - r, r}, made.startAngle = 3 * pi / 2, made.endAngle = 0;
            break;
        case UIRectCorner::bottomLeft:
            made.center = {r, h - r}, made.startAngle = pi / 2, made.endAngle = pi;
            break;
        case UIRectCorner::bottomRight:
            made.center = {w - r, h - r}, made.startAngle = 0, made.endAngle = pi / 2;
            break;
        default:
            veltra::precondition(false, "Unsupported corner");
    }
    return made;
}

void LayerBordersHandler::update() {
    veltra::checkOnMainThread();
    const auto layer = layer_.lock();
    if (!layer)
        return;
    const CGSize size = layer->frame().size;
    const CGFloat r = roundedCornersRadius;
    if (!roundedCorners.isEmpty() && r > 0)
        mask_ = Mask{layer->bounds(), roundedCorners, r};
    borderLayers_.clear();

    const auto rounded = [&](UIRectCorner corner) { return roundedCorners.contains(corner); };
    const auto offset = [&](UIRectCorner corner) { return rounded(corner) ? r : 0; };
    // A radius larger than the side leaves no straight piece, not a negative one.
    const auto length = [](CGFloat side, CGFloat cut) { return std::max<CGFloat>(0, side - cut); };
    struct Edge {
        UIRectEdge edge;
        UIRectCorner from, to;  // clockwise: the edge ends at `to`
    };
    static constexpr Edge edges[] = {
        {UIRectEdge::top, UIRectCorner::topLeft, UIRectCorner::topRight},
        {UIRectEdge::right, UIRectCorner::topRight, UIRectCorner::bottomRight},
        {UIRectEdge::bottom, UIRectCorner::bottomLeft, UIRectCorner::bottomRight},
        {UIRectEdge::left, UIRectCorner::topLeft, UIRectCorner::bottomLeft},
    };
    static constexpr UIRectCorner arcs[] = {UIRectCorner::topRight, UIRectCorner::bottomRight,
                                            UIRectCorner::bottomLeft, UIRectCorner::topLeft};
    for (std::size_t i = 0; i < std::size(edges); ++i) {
        const Edge& edge = edges[i];
        if (!border.contains(edge.edge))
            continue;
        if (rounded(arcs[i]))
            borderLayers_.emplace_back(arc(arcs[i], size));
        const CGFloat start = offset(edge.from);
        const CGFloat cut = offset(edge.from) + offset(edge.to);
        const CGFloat w = borderWidth;
        CGRect frame;
        switch (edge.edge) {
            case UIRectEdge::top:
                frame = CGRect::make(start, 0, length(size.width, cut), w);
                break;
            case UIRectEdge::right:
                frame = CGRect::make(size.width - w, start, w, length(size.height, cut));
                break;
            case UIRectEdge::bottom:
                frame = CGRect::make(start, size.height - w, length(size.width, cut), w);
                break;
            case UIRectEdge::left:
                frame = CGRect::make(0, start, w, length(size.height, cut));
                break;
        }
        borderLayers_.emplace_back(Line{frame, borderColor});
    }
}
