#include "Platform/UIKit/ViewRenderer.h"

#include <cairo.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/UIKit/CairoHandles.h"
#include "Platform/UIKit/CairoSurfaces.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/UIKit/ViewDrawing.h"

namespace {

using namespace ViewDrawing;

void pathOf(cairo_t* cr, const CGPath& path) {
    const CGRect& r = path.rect;
    if (path.shape == CGPath::Shape::rectangle) {
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
        return;
    }
    if (path.shape == CGPath::Shape::roundedRectangle) {
        roundedRectangle(cr, r, path.cornerRadius, static_cast<std::uint32_t>(CACornerMask::all));
        return;
    }
    if (path.shape == CGPath::Shape::polygon) {
        if (path.points.empty())
            return;
        cairo_new_sub_path(cr);
        for (const auto& point : path.points)
            cairo_line_to(cr, point.x, point.y);
        cairo_close_path(cr);
        return;
    }
    if (!(r.size.width > 0) || !(r.size.height > 0))
        return;
    cairo_save(cr);
    cairo_translate(cr, r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    cairo_scale(cr, r.size.width / 2, r.size.height / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
}

// Three passes of a box blur over an 8-bit mask, close to a Gaussian of the radius.
void blur(std::vector<std::uint8_t>& pixels, int width, int height, int stride, int radius) {
    std::vector<std::uint8_t> line(std::size_t(std::max(width, height)));
    const auto pass = [&](int count, int length, auto at) {
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < length; ++k)
                line[std::size_t(k)] = *at(i, k);
            int sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += k >= 0 && k < length ? line[std::size_t(k)] : 0;
            const int window = 2 * radius + 1;
            for (int k = 0; k < length; ++k) {
                *at(i, k) = std::uint8_t((sum + window / 2) / window);
                const int out = k - radius, in = k + radius + 1;
                sum += (in < length ? line[std::size_t(in)] : 0) -
                       (out >= 0 ? line[std::size_t(out)] : 0);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(height, width, [&](int y, int x) { return &pixels[std::size_t(y * stride + x)]; });
        pass(width, height, [&](int x, int y) { return &pixels[std::size_t(y * stride + x)]; });
    }
}

void drawShadow(cairo_t* cr, const UIView& view, CGRect bounds, CGFloat radius) {
    const CALayer& layer = view.layer();
    if (!(layer.shadowOpacity > 0))
        return;
    const bool hasShape = layer.shadowPath || view.backgroundColor() || layer.borderWidth > 0;
    if (!hasShape)
        return;
    const Color color = colorOr(layer.shadowColor, view, "shadow colour", black);
    const double opacity = std::clamp<double>(layer.shadowOpacity, 0, 1);
    const CGRect shape = layer.shadowPath ? layer.shadowPath->rect : bounds;
    const auto addShape = [&](cairo_t* target) {
        if (layer.shadowPath)
            pathOf(target, *layer.shadowPath);
        else
            roundedRectangle(target, bounds, radius, layer.maskedCorners);
    };
    double scale = 1, unused = 0;
    cairo_user_to_device_distance(cr, &scale, &unused);
    scale = std::max(std::abs(scale), 1.0);
    const int blurRadius = int(std::lround(std::max<CGFloat>(layer.shadowRadius, 0) * scale / 2));
    const int pad = 3 * blurRadius + 1;
    const int width = int(std::ceil(shape.size.width * scale)) + 2 * pad;
    const int height = int(std::ceil(shape.size.height * scale)) + 2 * pad;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return;
    CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    {
        const CairoContext maskContext(cairo_create(mask.get()));
        cairo_translate(maskContext.get(), pad, pad);
        cairo_scale(maskContext.get(), scale, scale);
        cairo_translate(maskContext.get(), -shape.origin.x, -shape.origin.y);
        addShape(maskContext.get());
        cairo_set_source_rgba(maskContext.get(), 0, 0, 0, 1);
        cairo_fill(maskContext.get());
    }  // drawn: the mask's pixels are read next
    if (blurRadius > 0) {
        cairo_surface_flush(mask.get());
        const int stride = cairo_image_surface_get_stride(mask.get());
        unsigned char* data = cairo_image_surface_get_data(mask.get());
        std::vector<std::uint8_t> pixels(data, data + std::size_t(stride * height));
        blur(pixels, width, height, stride, blurRadius);
        std::copy(pixels.begin(), pixels.end(), data);
        cairo_surface_mark_dirty(mask.get());
    }
    cairo_save(cr);
    cairo_translate(cr, shape.origin.x + layer.shadowOffset.width - pad / scale,
                    shape.origin.y + layer.shadowOffset.height - pad / scale);
    cairo_scale(cr, 1 / scale, 1 / scale);
    setSource(cr, color, opacity);
    cairo_mask_surface(cr, mask.get(), 0, 0);
    cairo_restore(cr);
}

// Traces the shape's path (for a stroke, the part from strokeStart to strokeEnd of an oval) with
// its rotation, and sets its line width and cap.
void traceShape(cairo_t* cr, const CAShapeLayer& shape, bool stroke) {
    const CGRect r = shape.path.rect;
    const double cx = r.origin.x + r.size.width / 2, cy = r.origin.y + r.size.height / 2;
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    if (shape.rotation != 0) {
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, shape.rotation);
        cairo_translate(cr, -cx, -cy);
    }
    const double start = std::clamp<double>(shape.strokeStart, 0, 1);
    const double end = std::clamp<double>(shape.strokeEnd, 0, 1);
    if (stroke && shape.path.shape == CGPath::Shape::oval && r.size.width > 0 &&
        r.size.height > 0) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, r.size.width / 2, r.size.height / 2);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 2 * std::numbers::pi * start, 2 * std::numbers::pi * end);
        cairo_restore(cr);
    } else {
        pathOf(cr, shape.path);
    }
    // The path is fixed in user space; the pen is not turned with it.
    cairo_set_matrix(cr, &saved);
    cairo_set_line_width(cr, shape.lineWidth);
    cairo_set_line_cap(cr, shape.roundLineCap ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
}

bool strokes(const CAShapeLayer& shape) {
    return shape.strokeColor && shape.lineWidth > 0 && shape.strokeEnd > shape.strokeStart;
}

void drawShapeLayer(cairo_t* cr, const CAShapeLayer& shape, const UIView& view) {
    if (const auto fill = shape.presentedFillColor()) {
        if (const auto color = rgba(*fill, view, "shape fill colour")) {
            traceShape(cr, shape, false);
            setSource(cr, *color);
            cairo_fill(cr);
        }
    }
    if (strokes(shape)) {
        if (const auto color = rgba(*shape.strokeColor, view, "shape stroke colour")) {
            traceShape(cr, shape, true);
            setSource(cr, *color);
            cairo_stroke(cr);
        }
    }
}

// Paints the layer's drawing (the current source) only where the mask shape is filled or stroked.
void paintThroughMask(cairo_t* cr, const CAShapeLayer& mask) {
    if (mask.fillColor) {
        traceShape(cr, mask, false);
        cairo_fill(cr);
    }
    if (strokes(mask)) {
        traceShape(cr, mask, true);
        cairo_stroke(cr);
    }
}

double drawnAlpha(const UIView& view) {
    const double alpha = view.alpha();
    if (std::isfinite(alpha))
        return alpha;
    reportOnce(fmt::format("The alpha of a {} is not a number; it is drawn opaque.", view.kind()));
    return 1;
}

// The view's transform with the running turn of its layer (about the same centre), if either
// is not the identity.
std::optional<CGAffineTransform> drawnTransform(const UIView& view) {
    const double turn = view.layer().presentedRotation(Clock::current()->now());
    if (view.transform().isIdentity() && turn == 0)
        return std::nullopt;
    return view.transform().concatenating(CGAffineTransform::rotation(turn));
}

bool hasArea(const CGRect& rect) {
    return rect.size.width > 0 && rect.size.height > 0;
}

bool overlaps(const CGRect& a, const CGRect& b) {
    return hasArea(a) && hasArea(b) && hasArea(CGRectIntersection(a, b));
}

CGRect outset(CGRect rect, CGFloat by) {
    return {{rect.origin.x - by, rect.origin.y - by},
            {rect.size.width + 2 * by, rect.size.height + 2 * by}};
}

// The smallest rectangle that holds the rectangle carried through the matrix.
CGRect enclosing(const cairo_matrix_t& matrix, CGRect rect) {
    if (!hasArea(rect))
        return {};
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const auto& [x, y] :
         {std::pair{rect.origin.x, rect.origin.y},
          {rect.origin.x + rect.size.width, rect.origin.y},
          {rect.origin.x, rect.origin.y + rect.size.height},
          {rect.origin.x + rect.size.width, rect.origin.y + rect.size.height}}) {
        double px = x, py = y;
        cairo_matrix_transform_point(&matrix, &px, &py);
        left = std::min(left, px);
        top = std::min(top, py);
        right = std::max(right, px);
        bottom = std::max(bottom, py);
    }
    return CGRect::make(left, top, right - left, bottom - top);
}

// Where the layer's own drawing reaches beyond the view's drawn rectangle: its shadow (blurred
// out to about one and a half radii) and its shapes (their paths and pens).
CGRect layerReach(const UIView& view, CGRect drawn) {
    const CALayer& layer = view.layer();
    if (layer.shadowOpacity > 0) {
        const CGRect shape = layer.shadowPath ? layer.shadowPath->rect : view.bounds();
        const CGRect moved = CGRect::make(shape.origin.x + layer.shadowOffset.width,
                                          shape.origin.y + layer.shadowOffset.height,
                                          shape.size.width, shape.size.height);
        drawn = CGRectUnion(drawn, outset(moved, 2 * std::max<CGFloat>(layer.shadowRadius, 0) + 2));
    }
    for (const auto& shape : layer.shapeSublayers) {
        CGRect path = shape.path.rect;
        for (const auto& point : shape.path.points)
            path = CGRectUnion(path, CGRect::make(point.x, point.y, 1, 1));
        CGFloat reach = std::max<CGFloat>(shape.lineWidth, 0);
        if (shape.rotation != 0)  // a turned path stays inside the circle around it
            reach += std::hypot(path.size.width, path.size.height) / 2;
        drawn = CGRectUnion(drawn, outset(path, reach + 1));
    }
    return drawn;
}

// Whether the layer's shapes carry animations, which show without the view saying so.
bool animatesShapes(const UIView& view) {
    const auto& shapes = view.layer().shapeSublayers;
    return std::any_of(shapes.begin(), shapes.end(), [](const CAShapeLayer& shape) {
        return !shape.animations.animations.empty();
    });
}

// Carries the matrix from the view's frame origin into its bounds' coordinates, as drawView
// turns the context.
void applyTransform(cairo_matrix_t& matrix, const UIView& view) {
    const auto t = drawnTransform(view);
    if (!t)
        return;
    const CGRect bounds = view.bounds();
    cairo_matrix_t turned;
    cairo_matrix_init(&turned, t->a, t->b, t->c, t->d, t->tx, t->ty);
    cairo_matrix_translate(&matrix, bounds.size.width / 2, bounds.size.height / 2);
    cairo_matrix_multiply(&matrix, &turned, &matrix);
    cairo_matrix_translate(&matrix, -bounds.size.width / 2, -bounds.size.height / 2);
}

// Finds where the view and its subtree are drawn now (`matrix`: from the view's frame origin to
// the window's coordinates; `clip`: what its ancestors let through), adds to `changed` where
// they were and are drawn for what changed or moved since the last measure, and keeps the new
// places in the views. Returns where the subtree is drawn.
CGRect measure(UIView& view, cairo_matrix_t matrix, CGRect clip, CGRect& changed) {
    auto& display = view.displayState();
    bool shown = !view.isHidden();
    if (shown) {
        view.draw(view.bounds());  // as drawView does first
        shown = drawnAlpha(view) >= 0.01;
    }
    if (!shown) {
        changed = CGRectUnion(changed, display.drawnSubtree);
        display = {.measured = display.measured};
        return {};
    }
    applyTransform(matrix, view);
    if (!display.measured)
        display.measured = view.drawnRect();
    const CGRect own =
        CGRectIntersection(enclosing(matrix, outset(layerReach(view, *display.measured), 1)), clip);
    // A running turn shows as the clock moves: the view with its subtree is drawn again.
    const double turn = view.layer().presentedRotation(Clock::current()->now());
    const bool animating = turn != display.turn || animatesShapes(view);
    display.turn = turn;
    if (display.changed || animating || own != display.drawn)
        changed = CGRectUnion(changed, CGRectUnion(display.drawn, own));
    if (display.changedPart)
        changed = CGRectUnion(
            changed, CGRectIntersection(enclosing(matrix, outset(*display.changedPart, 1)), clip));
    const bool clips = view.clipsToBounds() || view.layer().masksToBounds;
    const CGRect inner = clips ? CGRectIntersection(clip, enclosing(matrix, view.bounds())) : clip;
    CGRect subtree = own;
    const CGPoint origin = view.boundsOrigin();
    for (const auto& subview : view.subviews()) {
        cairo_matrix_t at = matrix;
        cairo_matrix_translate(&at, subview->frame().origin.x - origin.x,
                               subview->frame().origin.y - origin.y);
        subtree = CGRectUnion(subtree, measure(*subview, at, inner, changed));
    }
    if (display.subtreeChanged || animating)
        changed = CGRectUnion(changed, CGRectUnion(display.drawnSubtree, subtree));
    display.changed = display.subtreeChanged = false;
    display.changedPart.reset();
    display.drawn = own;
    display.drawnSubtree = subtree;
    return subtree;
}

// Draws the view and its subtree; with a region (the window's coordinates), only the views whose
// drawing reaches into it, as the last measure() found.
void drawView(cairo_t* cr, UIView& view, const CGRect* region) {
    if (view.isHidden())
        return;
    if (!region)
        view.draw(view.bounds());  // else done as it was measured
    const double alpha = drawnAlpha(view);
    if (alpha < 0.01)
        return;
    const auto& display = view.displayState();
    if (region && !overlaps(display.drawnSubtree, *region))
        return;
    const bool own = !region || overlaps(display.drawn, *region);
    const CGRect bounds = view.bounds();
    const CALayer& layer = view.layer();
    const CGFloat radius = view.drawnCornerRadius();
    cairo_save(cr);
    if (const auto t = drawnTransform(view)) {
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, t->a, t->b, t->c, t->d, t->tx, t->ty);
        cairo_translate(cr, bounds.size.width / 2, bounds.size.height / 2);
        cairo_transform(cr, &matrix);
        cairo_translate(cr, -bounds.size.width / 2, -bounds.size.height / 2);
    }
    const bool group = alpha < 1;
    if (group)
        cairo_push_group(cr);
    if (own)
        drawShadow(cr, view, bounds, radius);
    if (layer.mask)
        cairo_push_group(cr);
    const bool clips = view.clipsToBounds() || layer.masksToBounds;
    cairo_save(cr);
    if (clips) {
        roundedRectangle(cr, bounds, radius, layer.maskedCorners);
        cairo_clip(cr);
    }
    if (own && view.backgroundColor()) {
        if (const auto color = rgba(*view.backgroundColor(), view, "background colour")) {
            roundedRectangle(cr, bounds, radius, layer.maskedCorners);
            setSource(cr, *color);
            cairo_fill(cr);
        }
    }
    if (own && layer.contents) {
        cairo_save(cr);
        cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width,
                        bounds.size.height);
        cairo_clip(cr);
        drawImage(cr, *layer.contents,
                  contentsRect(layer.contents->size(), bounds, layer.contentsGravity), std::nullopt,
                  view);
        cairo_restore(cr);
    }
    auto subviews = view.subviews();
    std::stable_sort(subviews.begin(), subviews.end(), [](const auto& a, const auto& b) {
        return a->layer().zPosition < b->layer().zPosition;
    });
    const CGPoint origin = view.boundsOrigin();
    auto drawSubview = [&](UIView& subview) {
        cairo_save(cr);
        cairo_translate(cr, subview.frame().origin.x - origin.x,
                        subview.frame().origin.y - origin.y);
        drawView(cr, subview, region);
        cairo_restore(cr);
    };
    // A bar's background and items are views of their own on the platform, so a subview put
    // behind them (a negative z-position) is covered by the bar where they overlap.
    auto next = subviews.begin();
    if (view.coversSubviewsBehind()) {
        for (; next != subviews.end() && (*next)->layer().zPosition < 0; ++next)
            drawSubview(**next);
    }
    if (own) {
        view.drawContent(cr, bounds);
        for (const auto& shape : layer.shapeSublayers)
            drawShapeLayer(cr, shape, view);
        // A button's images and title are views of their own on the platform, over whatever the
        // button draws itself.
        view.drawAboveLayer(cr, bounds);
    }
    for (; next != subviews.end(); ++next)
        drawSubview(**next);
    if (own)
        view.drawAboveSubviews(cr, bounds);
    cairo_restore(cr);
    if (own && layer.borderWidth > 0) {
        if (const auto color = layer.borderColor ? rgba(*layer.borderColor, view, "border colour")
                                                 : std::optional<Color>(black)) {
            const CGFloat inset = layer.borderWidth / 2;
            roundedRectangle(cr, UIEdgeInsetsInsetRect(bounds, {inset, inset, inset, inset}),
                             std::max<CGFloat>(0, radius - inset), layer.maskedCorners);
            cairo_set_line_width(cr, layer.borderWidth);
            setSource(cr, *color);
            cairo_stroke(cr);
        }
    }
    if (layer.mask) {
        cairo_pop_group_to_source(cr);
        paintThroughMask(cr, *layer.mask);
    }
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

}  // namespace

namespace ViewRenderer {

void draw(_cairo* context, UIView& view) {
    drawView(context, view, nullptr);
}

CGRect measureChanges(UIWindow& window) {
    CGRect changed = window.takeInvalidatedDrawing();
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    measure(window, identity, window.bounds(), changed);
    return CGRectIntersection(changed, window.bounds());
}

void drawRegion(_cairo* context, UIWindow& window, CGRect region) {
    drawView(context, window, &region);
}

}  // namespace ViewRenderer
