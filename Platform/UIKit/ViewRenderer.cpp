#include "Platform/UIKit/ViewRenderer.h"

#include <cairo.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <set>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/OSLog/OSLog.h"
#include "Platform/UIKit/CairoHandles.h"
#include "Platform/UIKit/CairoSurfaces.h"
#include "Platform/UIKit/TextLayout.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButtonContentLayout.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIDatePicker.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIPickerView.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UISwitch.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITextView.h"

namespace {

using Color = std::array<double, 4>;

const Color systemBlue{0, 122.0 / 255, 1, 1};
const Color black{0, 0, 0, 1};
const Color placeholderGrey{0.24, 0.24, 0.26, 0.3};
const Color separatorGrey{0.24, 0.24, 0.26, 0.29};
const Color unselectedGrey{0.6, 0.6, 0.6, 1};
const Color barBackground{0.97, 0.97, 0.97, 1};
const Color barShadow{0, 0, 0, 0.3};

void reportOnce(const std::string& message) {
    static NoDestructor<std::set<std::string>> reported;
    if (reported->insert(message).second) {
        static const OSLog log("UIKit", "Drawing");
        os_log_with_type(log, OSLogType::error, message);
    }
}

// The colour's red, green, blue and alpha in 0...1; nothing, said once in the log, when a
// component is not a number.
std::optional<Color> rgba(const UIColor& color, const UIView& view, const char* what) {
    const auto& c = color.components();
    if (!std::all_of(c.begin(), c.end(), [](CGFloat v) { return std::isfinite(v); })) {
        reportOnce(
            fmt::format("The {} of a {} is a colour with a component that is not a "
                        "number; it is not drawn.",
                        what, view.kind()));
        return std::nullopt;
    }
    const auto unit = [](CGFloat v) { return std::clamp<double>(v, 0, 1); };
    if (color.colorSpaceModel() == UIColor::ColorSpaceModel::monochrome)
        return Color{unit(c[0]), unit(c[0]), unit(c[0]), unit(c[1])};
    return Color{unit(c[0]), unit(c[1]), unit(c[2]), unit(c[3])};
}

Color colorOr(const std::optional<UIColor>& color, const UIView& view, const char* what,
              const Color& fallback) {
    if (!color)
        return fallback;
    return rgba(*color, view, what).value_or(fallback);
}

void setSource(cairo_t* cr, const Color& color, double alpha = 1) {
    cairo_set_source_rgba(cr, color[0], color[1], color[2], color[3] * alpha);
}

UIColor toUIColor(const Color& color) {
    return UIColor::rgba(color[0], color[1], color[2], color[3]);
}

// A rectangle with the masked corners rounded.
void roundedRectangle(cairo_t* cr, CGRect rect, CGFloat radius, std::uint32_t corners) {
    radius = std::min({radius, rect.size.width / 2, rect.size.height / 2});
    if (!(radius > 0)) {
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        return;
    }
    const auto has = [corners](CACornerMask corner) {
        return (corners & static_cast<std::uint32_t>(corner)) != 0;
    };
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    const double tl = has(CACornerMask::minXMinY) ? radius : 0;
    const double tr = has(CACornerMask::maxXMinY) ? radius : 0;
    const double br = has(CACornerMask::maxXMaxY) ? radius : 0;
    const double bl = has(CACornerMask::minXMaxY) ? radius : 0;
    constexpr double quarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - tr, y + tr, tr, -quarter, 0);
    cairo_arc(cr, x + w - br, y + h - br, br, 0, quarter);
    cairo_arc(cr, x + bl, y + h - bl, bl, quarter, 2 * quarter);
    cairo_arc(cr, x + tl, y + tl, tl, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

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

// Draws the image stretched over the rectangle; a tint draws its shape alone in that colour. An
// image that flips for right-to-left layouts is mirrored in its rectangle in one.
void drawImage(cairo_t* cr, const UIImage& image, CGRect rect, const std::optional<Color>& tint,
               const UIView& view) {
    const CairoSurface surface = cairoSurfaceOf(image);
    if (!surface) {
        if (!image.isEmpty() && !image.textDrawing())
            reportOnce(
                fmt::format("An image of a {} has no pixels; it is not drawn.", view.kind()));
        return;
    }
    if (!(rect.size.width > 0) || !(rect.size.height > 0))
        return;
    const bool mirrored = image.flipsForRightToLeftLayoutDirection() &&
                          UIApplication::shared()->userInterfaceLayoutDirection() ==
                              UIUserInterfaceLayoutDirection::rightToLeft;
    cairo_save(cr);
    if (mirrored) {
        cairo_translate(cr, 2 * rect.origin.x + rect.size.width, 0);
        cairo_scale(cr, -1, 1);
    }
    paintCairoSurface(cr, surface.get(), rect.origin.x, rect.origin.y, rect.size.width,
                      rect.size.height, tint);
    cairo_restore(cr);
}

// Where an image of the size goes in the bounds for the content mode.
CGRect contentRect(UIViewContentMode mode, CGSize size, CGRect bounds) {
    const CGFloat w = bounds.size.width, h = bounds.size.height;
    if (!(size.width > 0) || !(size.height > 0))
        return bounds;
    switch (mode) {
        case UIViewContentMode::scaleToFill:
            return bounds;
        case UIViewContentMode::scaleAspectFit:
        case UIViewContentMode::scaleAspectFill: {
            const CGFloat scale = mode == UIViewContentMode::scaleAspectFit
                                      ? std::min(w / size.width, h / size.height)
                                      : std::max(w / size.width, h / size.height);
            const CGSize scaled{size.width * scale, size.height * scale};
            return CGRect::make((w - scaled.width) / 2, (h - scaled.height) / 2, scaled.width,
                                scaled.height);
        }
        case UIViewContentMode::center:
            return CGRect::make((w - size.width) / 2, (h - size.height) / 2, size.width,
                                size.height);
        case UIViewContentMode::top:
            return CGRect::make((w - size.width) / 2, 0, size.width, size.height);
        case UIViewContentMode::bottom:
            return CGRect::make((w - size.width) / 2, h - size.height, size.width, size.height);
        case UIViewContentMode::left:
            return CGRect::make(0, (h - size.height) / 2, size.width, size.height);
        case UIViewContentMode::right:
            return CGRect::make(w - size.width, (h - size.height) / 2, size.width, size.height);
    }
    return bounds;
}

// The tint a template image takes in the view, else nothing (drawn as it is).
std::optional<Color> templateTint(const UIImage& image, const UIView& view) {
    if (image.renderingMode() != UIImageRenderingMode::alwaysTemplate)
        return std::nullopt;
    if (image.tintColor())
        return colorOr(image.tintColor(), view, "image tint", systemBlue);
    return colorOr(view.effectiveTintColor(), view, "tint colour", systemBlue);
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

void drawText(cairo_t* cr, const std::string& text, TextStyle style, CGRect rect) {
    TextLayout::draw(cr, NSAttributedString(text), style, rect);
}

void drawActivityIndicator(cairo_t* cr, const UIActivityIndicatorView& view, CGRect bounds) {
    const Color color = colorOr(view.color(), view, "colour", unselectedGrey);
    const double radius = std::min(bounds.size.width, bounds.size.height) / 2;
    const double cx = bounds.size.width / 2, cy = bounds.size.height / 2;
    constexpr int spokes = 8;
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, std::max(1.5, radius / 5));
    for (int i = 0; i < spokes; ++i) {
        const double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * i / spokes;
        setSource(cr, color, 0.25 + 0.75 * (spokes - i) / spokes);
        cairo_move_to(cr, cx + std::cos(angle) * radius * 0.45,
                      cy + std::sin(angle) * radius * 0.45);
        cairo_line_to(cr, cx + std::cos(angle) * radius * 0.9, cy + std::sin(angle) * radius * 0.9);
        cairo_stroke(cr);
    }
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

void drawButton(cairo_t* cr, const UIButton& button, CGRect bounds) {
    if (const auto background = button.currentBackgroundImage())
        drawImage(cr, *background, bounds, templateTint(*background, button), button);
    const auto image = button.currentImage();
    const auto& label = button.titleLabelIfMade();
    const auto title = button.currentTitle();
    TextStyle style;
    style.font = button.titleFont();
    style.alignment = NSTextAlignment::left;
    // A title label draws the title itself; it only takes its room beside the image.
    CGSize titleSize;
    if (label)
        titleSize = label->intrinsicContentSize();
    else if (title && !title->empty())
        titleSize = TextLayout::measure(NSAttributedString(*title), style);
    const auto layout = buttonContentLayout(button, bounds, titleSize);
    if (image)
        drawImage(cr, *image, layout.image, templateTint(*image, button), button);
    if (label || !(titleSize.width > 0))
        return;
    const Color tint = colorOr(button.effectiveTintColor(), button, "tint colour", systemBlue);
    const Color color = colorOr(button.currentTitleColor(), button, "title colour", tint);
    style.color = toUIColor(color);
    const CGRect content = UIEdgeInsetsInsetRect(bounds, button.contentEdgeInsets());
    drawText(cr, *title, style,
             CGRect::make(layout.title.origin.x, content.origin.y,
                          content.origin.x + content.size.width - layout.title.origin.x,
                          content.size.height));
}

// The platform's clear button: a grey disc with a white cross.
void drawClearButton(cairo_t* cr, CGRect rect) {
    const double radius = std::min(rect.size.width, rect.size.height) / 2;
    const double cx = rect.origin.x + rect.size.width / 2,
                 cy = rect.origin.y + rect.size.height / 2;
    cairo_save(cr);
    setSource(cr, {0.56, 0.56, 0.58, 1});
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    const double arm = radius * 0.38;
    cairo_set_line_width(cr, std::max(1.0, radius * 0.2));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setSource(cr, {1, 1, 1, 1});
    cairo_move_to(cr, cx - arm, cy - arm);
    cairo_line_to(cr, cx + arm, cy + arm);
    cairo_move_to(cr, cx + arm, cy - arm);
    cairo_line_to(cr, cx - arm, cy + arm);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The insertion point of a field or text view being edited, in the tint colour.
void drawInsertionPoint(cairo_t* cr, const UIView& view, CGRect at) {
    setSource(cr, colorOr(view.effectiveTintColor(), view, "tint colour", systemBlue));
    cairo_rectangle(cr, at.origin.x, at.origin.y, at.size.width, at.size.height);
    cairo_fill(cr);
}

// A field being edited shows the insertion point, and its text moved left as far as the point
// needs to stay in sight (never cut short with an ellipsis), as a phone scrolls the field.
void drawEditedTextField(cairo_t* cr, UITextField& field, CGRect rect) {
    TextStyle style;
    style.font = field.font();
    style.alignment = field.textAlignment();
    style.lineBreakMode = NSLineBreakMode::byClipping;
    const bool empty = field.text().empty();
    const NSAttributedString shown(empty ? std::string() : field.displayedText());
    const CGFloat width = TextLayout::measure(shown, style).width;
    const CGFloat before =
        empty ? 0
              : TextLayout::measure(NSAttributedString(field.displayedTextBeforeInsertionPoint()),
                                    style)
                    .width;
    CGRect laid = rect;
    if (width + 2 > rect.size.width) {
        const CGFloat shift =
            std::clamp<CGFloat>(before + 2 - rect.size.width, 0, width + 2 - rect.size.width);
        laid = CGRect::make(rect.origin.x - shift, rect.origin.y, width + 2, rect.size.height);
        style.alignment = NSTextAlignment::left;
    }
    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    if (empty && field.attributedPlaceholder()) {
        TextStyle placeholder = style;
        placeholder.color = toUIColor(placeholderGrey);
        TextLayout::draw(cr, *field.attributedPlaceholder(), placeholder, laid);
    } else if (const auto text = field.displayedText(); !text.empty()) {
        style.color = toUIColor(empty ? placeholderGrey
                                      : colorOr(field.textColor(), field, "text colour", black));
        TextLayout::draw(cr, NSAttributedString(text), style, laid);
    }
    const std::size_t offset = empty ? 0 : field.displayedTextBeforeInsertionPoint().size();
    drawInsertionPoint(cr, field, TextLayout::insertionRect(shown, style, laid, offset));
    cairo_restore(cr);
}

void drawTextField(cairo_t* cr, UITextField& field, CGRect bounds) {
    if (field.showsClearButton())
        drawClearButton(cr, field.clearButtonRect(bounds));
    const CGRect rect = field.isEditing() ? field.editingRect(bounds) : field.textRect(bounds);
    if (field.isEditing())
        return drawEditedTextField(cr, field, rect);
    if (field.text().empty() && field.attributedPlaceholder()) {
        TextStyle style;
        style.font = field.font();
        style.alignment = field.textAlignment();
        style.color = toUIColor(placeholderGrey);
        TextLayout::draw(cr, *field.attributedPlaceholder(), style, rect);
        return;
    }
    const std::string shown = field.displayedText();
    if (shown.empty())
        return;
    TextStyle style;
    style.font = field.font();
    style.alignment = field.textAlignment();
    style.color =
        toUIColor(field.text().empty() ? placeholderGrey
                                       : colorOr(field.textColor(), field, "text colour", black));
    drawText(cr, shown, style, rect);
}

void drawTextView(cairo_t* cr, UITextView& view) {
    TextStyle style = view.textStyle();
    if (style.color && !rgba(*style.color, view, "text colour"))
        style.color.reset();
    const CGRect rect = view.textRect();
    if (const auto& selected = view.selectedRange(); selected && selected->length > 0) {
        // The selection's lines, shaded as a block from its first to its last character.
        (void)selected;
        setSource(cr, systemBlue, 0.2);
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_fill(cr);
    }
    const auto shown = view.displayedText();
    TextLayout::draw(cr, shown, style, rect, TextLayout::Placement::top);
    if (view.isEditable() && view.isFirstResponder())
        drawInsertionPoint(cr, view,
                           TextLayout::insertionRect(shown, style, rect, view.insertionPoint(),
                                                     TextLayout::Placement::top));
}

void drawSwitch(cairo_t* cr, const UISwitch& control, CGRect bounds) {
    const double width = std::min<double>(bounds.size.width, 51);
    const double height = std::min<double>(bounds.size.height, 31);
    const double y = (bounds.size.height - height) / 2;
    const double radius = height / 2;
    const Color track =
        control.isOn() ? colorOr(control.onTintColor(), control, "on tint", {0.2, 0.78, 0.35, 1})
                       : Color{0.47, 0.47, 0.5, 0.16};
    if (control.isOn() || !control.backgroundColor()) {
        setSource(cr, track);
        cairo_new_sub_path(cr);
        cairo_arc(cr, radius, y + radius, radius, std::numbers::pi / 2, 3 * std::numbers::pi / 2);
        cairo_arc(cr, width - radius, y + radius, radius, -std::numbers::pi / 2,
                  std::numbers::pi / 2);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    const Color thumb = colorOr(control.thumbTintColor(), control, "thumb tint", {1, 1, 1, 1});
    const double cx = control.isOn() ? width - radius : radius;
    setSource(cr, {0, 0, 0, 0.15});
    cairo_arc(cr, cx, y + radius + 1, radius - 2, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    setSource(cr, thumb);
    cairo_arc(cr, cx, y + radius, radius - 2, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
}

// The selection band across a wheel and the rows above and below it.
void drawWheelBand(cairo_t* cr, CGRect bounds) {
    const double middle = bounds.size.height / 2;
    setSource(cr, {0.46, 0.46, 0.5, 0.12});
    cairo_rectangle(cr, 8, middle - UIPickerView::rowHeight / 2, bounds.size.width - 16,
                    UIPickerView::rowHeight);
    cairo_fill(cr);
}

void drawPickerView(cairo_t* cr, UIPickerView& picker, CGRect bounds) {
    drawWheelBand(cr, bounds);
    const int components = picker.numberOfComponents();
    if (components == 0)
        return;
    const CGFloat width = bounds.size.width / CGFloat(components);
    const CGFloat middle = bounds.size.height / 2;
    const int visible = static_cast<int>(bounds.size.height / UIPickerView::rowHeight / 2) + 1;
    for (int component = 0; component < components; ++component) {
        const int selected = picker.selectedRow(component);
        if (selected < 0)
            continue;
        for (int offset = -visible; offset <= visible; ++offset) {
            const int row = selected + offset;
            if (row < 0 || row >= picker.numberOfRows(component))
                continue;
            const auto title = picker.title(row, component);
            if (!title)
                continue;
            TextStyle style;
            style.font = UIFont::systemFont(offset == 0 ? 21 : 19);
            style.alignment = NSTextAlignment::center;
            style.color = UIColor::white(0, offset == 0 ? 1 : 0.35);
            const CGFloat top =
                middle + CGFloat(offset) * UIPickerView::rowHeight - UIPickerView::rowHeight / 2;
            drawText(cr, *title, style,
                     CGRect::make(width * CGFloat(component), top, width, UIPickerView::rowHeight));
        }
    }
}

void drawDatePicker(cairo_t* cr, const UIDatePicker& picker, CGRect bounds) {
    drawWheelBand(cr, bounds);
    TextStyle style;
    style.font = UIFont::systemFont(21);
    style.alignment = NSTextAlignment::center;
    style.color = UIColor::blackColor();
    drawText(cr, picker.displayedText(), style,
             CGRect::make(0, bounds.size.height / 2 - UIPickerView::rowHeight / 2,
                          bounds.size.width, UIPickerView::rowHeight));
}

// A bar's background colour: its appearance's, else its tint, else the platform's.
template <class Appearance>
// `above`: how far the background reaches up beyond the bar, as under the status bar.
void drawBarBackground(cairo_t* cr, const UIBar& bar, const std::optional<Appearance>& appearance,
                       CGRect bounds, bool shadowAtTop, CGFloat above = 0) {
    std::optional<Color> color;
    std::optional<Color> shadow = barShadow;
    if (appearance && appearance->background != UIBarAppearance::Background::transparent) {
        if (appearance->backgroundColor)
            color = rgba(*appearance->backgroundColor, bar, "bar background colour");
        if (appearance->shadowColor)
            shadow = rgba(*appearance->shadowColor, bar, "bar shadow colour");
    } else if (appearance) {
        shadow.reset();
    }
    if (!color && bar.barTintColor())
        color = rgba(*bar.barTintColor(), bar, "bar tint colour");
    if (!color && !bar.backgroundColor() &&
        !(appearance && appearance->background == UIBarAppearance::Background::transparent))
        color = barBackground;
    if (color) {
        setSource(cr, *color);
        cairo_rectangle(cr, 0, -above, bounds.size.width, bounds.size.height + above);
        cairo_fill(cr);
    }
    if (shadow) {
        setSource(cr, *shadow);
        cairo_rectangle(cr, 0, shadowAtTop ? 0 : bounds.size.height - 0.5, bounds.size.width, 0.5);
        cairo_fill(cr);
    }
}

void drawTabBar(cairo_t* cr, const UITabBar& bar, CGRect bounds) {
    drawBarBackground(cr, bar, bar.standardAppearance(), bounds, true);
    const auto& items = bar.items();
    if (items.empty())
        return;
    const auto& appearance = bar.standardAppearance();
    const Color selectedColor =
        appearance && appearance->stackedLayoutAppearance.selected.iconColor
            ? colorOr(appearance->stackedLayoutAppearance.selected.iconColor, bar, "icon colour",
                      systemBlue)
            : colorOr(bar.effectiveTintColor(), bar, "tint colour", systemBlue);
    const Color normalColor =
        bar.unselectedItemTintColor()
            ? colorOr(bar.unselectedItemTintColor(), bar, "unselected tint colour", unselectedGrey)
        : appearance && appearance->stackedLayoutAppearance.normal.iconColor
            ? colorOr(appearance->stackedLayoutAppearance.normal.iconColor, bar, "icon colour",
                      unselectedGrey)
            : unselectedGrey;
    const CGFloat width = bounds.size.width / CGFloat(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        const bool selected = i == bar.selectedItemIndex();
        const Color color = selected ? selectedColor : normalColor;
        const CGFloat left = width * CGFloat(i);
        auto image = selected && item->selectedImage() ? item->selectedImage() : item->image();
        if (image) {
            const CGSize size = image->size();
            const CGFloat scale = size.height > 25 ? 25 / size.height : 1;
            const CGRect at = CGRect::make(left + (width - size.width * scale) / 2, 7,
                                           size.width * scale, size.height * scale);
            const bool original = image->renderingMode() == UIImageRenderingMode::alwaysOriginal;
            drawImage(cr, *image, at, original ? std::nullopt : std::optional(color), bar);
        }
        if (item->title() && !item->title()->empty()) {
            TextStyle style;
            style.font = UIFont::systemFont(10, UIFontWeight::medium);
            style.color = toUIColor(color);
            style.alignment = NSTextAlignment::center;
            drawText(cr, *item->title(), style, CGRect::make(left, 34, width, 13));
        }
    }
}

// The chevron leads the title and points the way back: to the left, or mirrored to the right in a
// right-to-left layout, where the button sits at the bar's trailing end.
void drawBackButton(cairo_t* cr, const UINavigationBarButton& button, const TextStyle& style,
                    CGRect frame) {
    if (UIApplication::shared()->userInterfaceLayoutDirection() !=
        UIUserInterfaceLayoutDirection::rightToLeft) {
        drawText(cr, "\u2039 " + button.backTitle, style, frame);
        return;
    }
    // Apart from the title, so that the title's own direction cannot turn the chevron round.
    const std::string chevron = "\u203A";
    const CGFloat chevronWidth =
        TextLayout::measure(NSAttributedString(chevron + " "), style).width;
    TextStyle trailing = style;
    trailing.alignment = NSTextAlignment::right;
    drawText(cr, chevron, trailing, frame);
    drawText(
        cr, button.backTitle, trailing,
        CGRect::make(frame.origin.x, frame.origin.y,
                     std::max<CGFloat>(frame.size.width - chevronWidth, 0), frame.size.height));
}

void drawNavigationBar(cairo_t* cr, const UINavigationBar& bar, CGRect bounds) {
    const CGFloat above = bar.barPosition() == UIBarPosition::topAttached
                              ? std::max<CGFloat>(bar.frame().origin.y, 0)
                              : 0;
    drawBarBackground(cr, bar, bar.standardAppearance(), bounds, false, above);
    const Color tint = colorOr(bar.effectiveTintColor(), bar, "tint colour", systemBlue);
    const CGFloat height = std::min<CGFloat>(bounds.size.height, UINavigationController::barHeight);
    if (const auto top = bar.topItem(); top && top->title() && bar.showsItems()) {
        TextStyle style;
        style.font = UIFont::systemFont(17, UIFontWeight::semibold);
        style.color = UIColor::blackColor();
        style.alignment = NSTextAlignment::center;
        const auto& attributes = bar.standardAppearance()
                                     ? bar.standardAppearance()->titleTextAttributes
                                     : bar.titleTextAttributes();
        if (const auto font = attributes.find(NSFontAttributeName); font != attributes.end())
            if (const auto* value = std::any_cast<std::shared_ptr<UIFont>>(&font->second);
                value && *value)
                style.font = *value;
        if (const auto color = attributes.find(NSForegroundColorAttributeName);
            color != attributes.end())
            if (const auto* value = std::any_cast<UIColor>(&color->second))
                style.color = *value;
        drawText(cr, *top->title(), style, CGRect::make(88, 0, bounds.size.width - 176, height));
    }
    TextStyle itemStyle;
    itemStyle.font = UINavigationBar::buttonFont();
    for (const auto& button : bar.buttons()) {
        // A disabled button is drawn dimmed, as the platform does.
        const Color buttonTint =
            button.isEnabled() ? tint : Color{tint[0], tint[1], tint[2], tint[3] * 0.35};
        itemStyle.color = toUIColor(buttonTint);
        const CGRect frame = button.frame;
        if (button.isBack()) {
            drawBackButton(cr, button, itemStyle, frame);
        } else if (button.item->customView()) {
            // A view of its own, drawn as the bar's subview.
        } else if (const auto& image = button.item->image()) {
            // As in the tab bar, a bar button's image is a template unless it keeps its colours.
            const bool original = image->renderingMode() == UIImageRenderingMode::alwaysOriginal;
            const Color itemTint = colorOr(image->tintColor(), bar, "image tint", buttonTint);
            const CGSize size = image->size();
            drawImage(cr, *image,
                      CGRect::make(frame.origin.x, (frame.size.height - size.height) / 2,
                                   frame.size.width, size.height),
                      original ? std::nullopt : std::optional(itemTint), bar);
        } else if (const auto& title = button.item->title()) {
            drawText(cr, *title, itemStyle, frame);
        }
    }
}

void drawSeparators(cairo_t* cr, const UITableView& table) {
    if (table.separatorStyle() == UITableViewCellSeparatorStyle::none)
        return;
    const Color color = colorOr(table.separatorColor(), table, "separator colour", separatorGrey);
    double scale = 1, unused = 0;
    cairo_user_to_device_distance(cr, &scale, &unused);
    const double hairline = 1 / std::max(std::abs(scale), 1.0);
    const CGPoint origin = table.boundsOrigin();
    setSource(cr, color);
    for (const auto& [cell, last] : table.separatedCells()) {
        if (last || !cell || cell->isHidden())
            continue;
        const CGRect frame = cell->frame();
        cairo_rectangle(
            cr, frame.origin.x - origin.x + table.separatorInset().left,
            frame.origin.y + frame.size.height - hairline - origin.y,
            frame.size.width - table.separatorInset().left - table.separatorInset().right,
            hairline);
    }
    cairo_fill(cr);
}

// What a view of a known kind shows above its background and below its subviews.
void drawContent(cairo_t* cr, UIView& view, CGRect bounds) {
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        const CGRect rect = label->textRect(bounds);
        TextStyle style = label->drawnTextStyle(rect.size.width);
        if (style.color && !rgba(*style.color, view, "text colour"))
            style.color.reset();
        TextLayout::draw(cr, label->displayedText(), style, rect);
    } else if (dynamic_cast<const UIButton*>(&view)) {
        // Drawn over the layer's shapes (drawView).
    } else if (const auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
        if (const auto& image = imageView->image())
            drawImage(cr, *image, contentRect(view.contentMode(), image->size(), bounds),
                      templateTint(*image, view), view);
    } else if (auto* field = dynamic_cast<UITextField*>(&view)) {
        drawTextField(cr, *field, bounds);
    } else if (auto* textView = dynamic_cast<UITextView*>(&view)) {
        drawTextView(cr, *textView);
    } else if (const auto* control = dynamic_cast<const UISwitch*>(&view)) {
        drawSwitch(cr, *control, bounds);
    } else if (auto* picker = dynamic_cast<UIPickerView*>(&view)) {
        drawPickerView(cr, *picker, bounds);
    } else if (const auto* datePicker = dynamic_cast<const UIDatePicker*>(&view)) {
        drawDatePicker(cr, *datePicker, bounds);
    } else if (const auto* indicator = dynamic_cast<const UIActivityIndicatorView*>(&view)) {
        drawActivityIndicator(cr, *indicator, bounds);
    } else if (const auto* tabBar = dynamic_cast<const UITabBar*>(&view)) {
        drawTabBar(cr, *tabBar, bounds);
    } else if (const auto* navigationBar = dynamic_cast<const UINavigationBar*>(&view)) {
        drawNavigationBar(cr, *navigationBar, bounds);
    } else if (const auto* searchBar = dynamic_cast<const UISearchBar*>(&view)) {
        // A background image takes the place of the tinted bar; an empty one leaves it clear.
        if (const auto& image = searchBar->backgroundImage()) {
            if (image->size().width > 0 && image->size().height > 0)
                drawImage(cr, *image, bounds, std::nullopt, view);
        } else if (searchBar->barTintColor())
            if (const auto color = rgba(*searchBar->barTintColor(), view, "bar tint colour")) {
                setSource(cr, *color);
                cairo_rectangle(cr, 0, 0, bounds.size.width, bounds.size.height);
                cairo_fill(cr);
            }
    }
}

CGFloat cornerRadiusOf(const UIView& view) {
    CGFloat radius = view.layer().cornerRadius;
    if (const auto* button = dynamic_cast<const UIButton*>(&view))
        radius = std::max(radius, button->cornerRadius());
    return radius;
}

void drawView(cairo_t* cr, UIView& view) {
    if (view.isHidden())
        return;
    view.draw(view.bounds());
    double alpha = view.alpha();
    if (!std::isfinite(alpha)) {
        reportOnce(
            fmt::format("The alpha of a {} is not a number; it is drawn opaque.", view.kind()));
        alpha = 1;
    }
    if (alpha < 0.01)
        return;
    const CGRect bounds = view.bounds();
    const CALayer& layer = view.layer();
    const CGFloat radius = cornerRadiusOf(view);
    cairo_save(cr);
    // A running turn of the layer adds to the view's transform, about the same centre.
    const double turn = layer.presentedRotation(Clock::current()->now());
    if (!view.transform().isIdentity() || turn != 0) {
        const CGAffineTransform t =
            view.transform().concatenating(CGAffineTransform::rotation(turn));
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_translate(cr, bounds.size.width / 2, bounds.size.height / 2);
        cairo_transform(cr, &matrix);
        cairo_translate(cr, -bounds.size.width / 2, -bounds.size.height / 2);
    }
    const bool group = alpha < 1;
    if (group)
        cairo_push_group(cr);
    drawShadow(cr, view, bounds, radius);
    if (layer.mask)
        cairo_push_group(cr);
    const bool clips = view.clipsToBounds() || layer.masksToBounds;
    cairo_save(cr);
    if (clips) {
        roundedRectangle(cr, bounds, radius, layer.maskedCorners);
        cairo_clip(cr);
    }
    if (view.backgroundColor()) {
        if (const auto color = rgba(*view.backgroundColor(), view, "background colour")) {
            roundedRectangle(cr, bounds, radius, layer.maskedCorners);
            setSource(cr, *color);
            cairo_fill(cr);
        }
    }
    if (layer.contents) {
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
        drawView(cr, subview);
        cairo_restore(cr);
    };
    // A bar's background and items are views of their own on the platform, so a subview put
    // behind them (a negative z-position) is covered by the bar where they overlap.
    auto next = subviews.begin();
    if (dynamic_cast<const UIBar*>(&view)) {
        for (; next != subviews.end() && (*next)->layer().zPosition < 0; ++next)
            drawSubview(**next);
    }
    drawContent(cr, view, bounds);
    for (const auto& shape : layer.shapeSublayers)
        drawShapeLayer(cr, shape, view);
    // A button's images and title are views of their own on the platform, over whatever the
    // button draws itself.
    if (const auto* button = dynamic_cast<const UIButton*>(&view))
        drawButton(cr, *button, bounds);
    for (; next != subviews.end(); ++next)
        drawSubview(**next);
    if (const auto* table = dynamic_cast<const UITableView*>(&view))
        drawSeparators(cr, *table);
    cairo_restore(cr);
    if (layer.borderWidth > 0) {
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
    drawView(context, view);
}

}  // namespace ViewRenderer
