/*
 * Draws the content of the UIKit views with cairo: labels, buttons, images, text fields, switches,
 * pickers, bars and table separators. A view's drawContent, or the override that draws it above
 * its layer or subviews, hands itself to a drawing function below, which reads the view's state,
 * settles colours and places, and ends in a cairo path, drawImage or TextLayout. Colours pass
 * through rgba or colorOr, so that a component that is not a number gives way to a fallback or to
 * nothing. The drawnRect overrides report how far that drawing can reach outside the bounds, from
 * the same layout helpers, so a change to where something is drawn belongs in both places. Two
 * pieces of state outlast a drawing: the messages already logged and the surfaces kept for images.
 */
#include "Platform/UIKit/ViewDrawing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/OSLog/OSLog.h"
#include "Platform/UIKit/CairoSurfaces.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButtonContentLayout.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIDatePicker.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIPickerView.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UISwitch.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITextView.h"

namespace ViewDrawing {

// A view is drawn again and again, so a fault in it would fill the log. The set remembers each
// text for the life of the process, and insert tells whether it is new. Messages name a kind of
// view and not one instance: two labels with the same fault give one line.
void reportOnce(const std::string& message) {
    static NoDestructor<std::set<std::string>> reported;
    if (reported->insert(message).second) {
        static const OSLog log("UIKit", "Drawing");
        os_log_with_type(log, OSLogType::error, message);
    }
}

// Gives red, green, blue and alpha from 0 to 1, or nullopt when the colour cannot be drawn; `what`
// only names the colour's role in the log message.
std::optional<Color> rgba(const UIColor& color, const UIView& view, const char* what) {
    const auto& c = color.components();
    // Checked before the clamp because std::clamp lets a NaN through. An infinity is refused here
    // too, though clamping could have turned it into 0 or 1.
    if (!std::all_of(c.begin(), c.end(), [](CGFloat v) { return std::isfinite(v); })) {
        reportOnce(
            fmt::format("The {} of a {} is a colour with a component that is not a "
                        "number; it is not drawn.",
                        what, view.kind()));
        return std::nullopt;
    }
    // Components outside the range are brought to its nearer end: 1.2 becomes 1 and -0.1 becomes
    // 0.
    const auto unit = [](CGFloat v) { return std::clamp<double>(v, 0, 1); };
    // A monochrome colour holds its grey first and its alpha second, so grey 0.5 with alpha 0.3
    // becomes 0.5, 0.5, 0.5, 0.3. The other models are read as four components.
    if (color.colorSpaceModel() == UIColor::ColorSpaceModel::monochrome)
        return Color{unit(c[0]), unit(c[0]), unit(c[0]), unit(c[1])};
    return Color{unit(c[0]), unit(c[1]), unit(c[2]), unit(c[3])};
}

// The fallback answers both for a colour that was not set and for one that rgba refuses, so
// callers have a colour to draw with in either case.
Color colorOr(const std::optional<UIColor>& color, const UIView& view, const char* what,
              const Color& fallback) {
    if (!color)
        return fallback;
    return rgba(*color, view, what).value_or(fallback);
}

// The alpha multiplies the colour's own and does not replace it: a colour of alpha 0.5 drawn at
// 0.2 is set at 0.1.
void setSource(cairo_t* cr, const Color& color, double alpha) {
    cairo_set_source_rgba(cr, color[0], color[1], color[2], color[3] * alpha);
}

UIColor toUIColor(const Color& color) {
    return UIColor::rgba(color[0], color[1], color[2], color[3]);
}

// Only adds the outline to the current path; the caller fills, strokes or clips it. `corners` is a
// mask of CACornerMask bits, and a corner whose bit is missing stays square.
void roundedRectangle(cairo_t* cr, CGRect rect, CGFloat radius, std::uint32_t corners) {
    // Held to half the shorter side so that neighbouring arcs cannot overlap: a radius of 30 on a
    // 100 by 40 rectangle becomes 20.
    radius = std::min({radius, rect.size.width / 2, rect.size.height / 2});
    // Written as a negation so that a NaN radius ends here as well as zero and negative ones.
    if (!(radius > 0)) {
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        return;
    }
    const auto has = [corners](CACornerMask corner) {
        return (corners & static_cast<std::uint32_t>(corner)) != 0;
    };
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    // A square corner gets radius 0. Cairo then adds just the arc's centre, which for that radius
    // is the corner point itself.
    const double tl = has(CACornerMask::minXMinY) ? radius : 0;
    const double tr = has(CACornerMask::maxXMinY) ? radius : 0;
    const double br = has(CACornerMask::maxXMaxY) ? radius : 0;
    const double bl = has(CACornerMask::minXMaxY) ? radius : 0;
    constexpr double quarter = std::numbers::pi / 2;
    // Without a new sub-path, cairo would draw a line from the current point to the start of the
    // first arc.
    cairo_new_sub_path(cr);
    // With y pointing down, growing angles run clockwise. The arcs go from top right to bottom
    // right, bottom left and top left, and cairo joins the end of one to the start of the next
    // with the straight sides.
    cairo_arc(cr, x + w - tr, y + tr, tr, -quarter, 0);
    cairo_arc(cr, x + w - br, y + h - br, br, 0, quarter);
    cairo_arc(cr, x + bl, y + h - bl, bl, quarter, 2 * quarter);
    cairo_arc(cr, x + tl, y + tl, tl, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

namespace {

// The surface of an image, kept for the next drawing while its pixels live: a screen draws the
// same pictures again frame after frame (a page's picture under a blinking caret), and making a
// surface copies every pixel. A few, up to a bound of memory; drawing is on the main thread.
CairoSurface keptSurfaceOf(const UIImage& image) {
    // 48 MiB, counted in the bytes of the images' pixels.
    constexpr std::size_t keptBytes = std::size_t(48) << 20;
    struct Kept {
        // Weak, so that the cache does not keep an image's pixels alive. Once they are released
        // the entry is dropped at a later call.
        std::weak_ptr<const UIImageBitmap> pixels;
        CairoSurface surface;
        std::size_t bytes;
    };
    static NoDestructor<std::vector<Kept>> kept;
    const auto& bitmap = image.bitmap();
    if (!bitmap)
        return nullptr;
    // Done before the search, so that surfaces of released pixels stop counting towards the bound.
    std::erase_if(*kept, [](const Kept& entry) { return entry.pixels.expired(); });
    // Two pointers are the same when neither owner comes before the other. This compares the
    // identity of the bitmap, not its contents, and needs no lock: images that share a bitmap
    // share a surface, while equal pixels in two bitmaps get one each.
    const auto same = [&](const Kept& entry) {
        return !entry.pixels.owner_before(bitmap) && !bitmap.owner_before(entry.pixels);
    };
    // A hit moves to the back and the others keep their order: with A, B, C kept, finding A leaves
    // B, C, A. The front is therefore the entry unused for longest, which the eviction below
    // relies on.
    if (const auto found = std::ranges::find_if(*kept, same); found != kept->end()) {
        // The newest last.
        std::rotate(found, found + 1, kept->end());
        // The caller gets a reference of its own, so the surface stays valid for it even if the
        // entry is evicted later.
        return CairoSurface(cairo_surface_reference(kept->back().surface.get()));
    }
    CairoSurface surface = cairoSurfaceOf(image);
    const std::size_t bytes = bitmap->pixels.size() * sizeof(UIImagePixel);
    // A picture larger than the whole bound is handed back without being kept; otherwise it would
    // push out everything else and still not fit. A failed surface is not kept either, so the next
    // drawing tries again.
    if (!surface || bytes > keptBytes)
        return surface;
    // The total starts with the new picture, so that the loop below makes room for it before it is
    // added.
    std::size_t total = bytes;
    for (const auto& entry : *kept)
        total += entry.bytes;
    // Drops entries from the front until the rest fit. With 20 and 20 MiB kept and 15 arriving,
    // the total is 55; dropping the first leaves 35, and the loop stops.
    for (auto entry = kept->begin(); total > keptBytes && entry != kept->end();) {
        total -= entry->bytes;
        entry = kept->erase(entry);
    }
    // One reference goes to the entry and the first one stays with `surface`, which is returned.
    kept->push_back({bitmap, CairoSurface(cairo_surface_reference(surface.get())), bytes});
    return surface;
}

}  // namespace

// Paints the image stretched to `rect`. With a tint the picture is painted as a template in that
// colour; nullopt leaves it its own colours. `view` is used only to name the kind of view in a
// message.
void drawImage(cairo_t* cr, const UIImage& image, CGRect rect, const std::optional<Color>& tint,
               const UIView& view) {
    const CairoSurface surface = keptSurfaceOf(image);
    if (!surface) {
        // An empty image, or one that has a text drawing, is expected to have no surface and is
        // passed over without a message.
        if (!image.isEmpty() && !image.textDrawing())
            reportOnce(
                fmt::format("An image of a {} has no pixels; it is not drawn.", view.kind()));
        return;
    }
    // The negated tests also turn away a NaN size.
    if (!(rect.size.width > 0) || !(rect.size.height > 0))
        return;
    // Both must hold: the image asks to be flipped and the application lays out from right to
    // left.
    const bool mirrored = image.flipsForRightToLeftLayoutDirection() &&
                          UIApplication::shared()->userInterfaceLayoutDirection() ==
                              UIUserInterfaceLayoutDirection::rightToLeft;
    cairo_save(cr);
    if (mirrored) {
        // Moving and then scaling by -1 sends a point p to 2x + width - p. For a rectangle from 10
        // to 40 that is 50 - p, so its edges swap places and the picture turns round without
        // leaving the rectangle.
        cairo_translate(cr, 2 * rect.origin.x + rect.size.width, 0);
        cairo_scale(cr, -1, 1);
    }
    paintCairoSurface(cr, surface.get(), rect.origin.x, rect.origin.y, rect.size.width,
                      rect.size.height, tint);
    cairo_restore(cr);
}

// nullopt means that the image is painted in its own colours. Only an image marked alwaysTemplate
// is tinted here, while the tab and navigation bars tint whatever is not alwaysOriginal.
std::optional<Color> templateTint(const UIImage& image, const UIView& view) {
    if (image.renderingMode() != UIImageRenderingMode::alwaysTemplate)
        return std::nullopt;
    // The image's own tint goes before the one the view has in effect.
    if (image.tintColor())
        return colorOr(image.tintColor(), view, "image tint", systemBlue);
    return colorOr(view.effectiveTintColor(), view, "tint colour", systemBlue);
}

void drawText(cairo_t* cr, const std::string& text, TextStyle style, CGRect rect) {
    TextLayout::draw(cr, NSAttributedString(text), style, rect);
}

}  // namespace ViewDrawing

namespace {

using namespace ViewDrawing;

const Color placeholderGrey{0.24, 0.24, 0.26, 0.3};
const Color separatorGrey{0.24, 0.24, 0.26, 0.29};
const Color unselectedGrey{0.6, 0.6, 0.6, 1};
const Color barBackground{0.97, 0.97, 0.97, 1};
const Color barShadow{0, 0, 0, 0.3};

// Where an image of the size goes in the bounds for the content mode.
CGRect contentRect(UIViewContentMode mode, CGSize size, CGRect bounds) {
    // The aligned and aspect modes count their places from 0, 0 and use only the size of the
    // bounds.
    const CGFloat w = bounds.size.width, h = bounds.size.height;
    // An image without an area has no ratio to keep; leaving here also avoids a division by zero
    // below.
    if (!(size.width > 0) || !(size.height > 0))
        return bounds;
    switch (mode) {
        case UIViewContentMode::scaleToFill:
            return bounds;
        case UIViewContentMode::scaleAspectFit:
        case UIViewContentMode::scaleAspectFill: {
            // Fit takes the smaller ratio and fill the larger. An image of 200 by 100 in bounds of
            // 100 by 100 is fitted at 0.5, as 100 by 50 starting at y 25, and fills at 1, as 200
            // by 100 starting at x -50, reaching out of the bounds on both sides.
            const CGFloat scale = mode == UIViewContentMode::scaleAspectFit
                                      ? std::min(w / size.width, h / size.height)
                                      : std::max(w / size.width, h / size.height);
            const CGSize scaled{size.width * scale, size.height * scale};
            return CGRect::make((w - scaled.width) / 2, (h - scaled.height) / 2, scaled.width,
                                scaled.height);
        }
        // From here on the image keeps its size. One larger than the bounds gets a negative
        // origin: 60 wide in 40 starts at -10.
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

// Eight spokes fading clockwise from the top. The picture depends only on the colour and the
// bounds, so drawing it again gives the same spokes.
void drawActivityIndicator(cairo_t* cr, const UIActivityIndicatorView& view, CGRect bounds) {
    const Color color = colorOr(view.color(), view, "colour", unselectedGrey);
    const double radius = std::min(bounds.size.width, bounds.size.height) / 2;
    const double cx = bounds.size.width / 2, cy = bounds.size.height / 2;
    constexpr int spokes = 8;
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // A fifth of the radius, but not below 1.5, so that a small indicator's spokes stay visible: a
    // radius of 10 gives 2, and a radius of 5 gives 1.5.
    cairo_set_line_width(cr, std::max(1.5, radius / 5));
    for (int i = 0; i < spokes; ++i) {
        // Starts straight up and advances by 45 degrees, clockwise since y points down.
        const double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * i / spokes;
        // The first spoke has the colour's full alpha and the last 0.25 + 0.75 / 8, about 0.34 of
        // it. As the alpha differs, each spoke needs its own stroke.
        setSource(cr, color, 0.25 + 0.75 * (spokes - i) / spokes);
        cairo_move_to(cr, cx + std::cos(angle) * radius * 0.45,
                      cy + std::sin(angle) * radius * 0.45);
        // The line ends at 0.9 of the radius because the round cap adds half the line width, a
        // tenth of the radius at the usual width, which brings the tip to the edge.
        cairo_line_to(cr, cx + std::cos(angle) * radius * 0.9, cy + std::sin(angle) * radius * 0.9);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// Used both to measure the title and to draw it, so the room set aside matches the text. The
// alignment is left because the content layout has already worked out where the title starts.
TextStyle buttonTitleStyle(const UIButton& button) {
    TextStyle style;
    style.font = button.titleFont();
    style.alignment = NSTextAlignment::left;
    return style;
}

// A title label draws the title itself; it only takes its room beside the image.
CGSize buttonTitleSize(const UIButton& button) {
    if (const auto& label = button.titleLabelIfMade())
        return label->intrinsicContentSize();
    // A missing or empty title falls through to a zero size, which drawButton takes as having no
    // text to draw.
    if (const auto title = button.currentTitle(); title && !title->empty())
        return TextLayout::measure(NSAttributedString(*title), buttonTitleStyle(button));
    return {};
}

// Draws from back to front: the background image over the whole bounds, then the image, then the
// title when no label draws it.
void drawButton(cairo_t* cr, const UIButton& button, CGRect bounds) {
    if (const auto background = button.currentBackgroundImage())
        drawImage(cr, *background, bounds, templateTint(*background, button), button);
    const auto image = button.currentImage();
    const auto& label = button.titleLabelIfMade();
    const auto title = button.currentTitle();
    TextStyle style = buttonTitleStyle(button);
    const CGSize titleSize = buttonTitleSize(button);
    const auto layout = buttonContentLayout(button, bounds, titleSize);
    if (image)
        drawImage(cr, *image, layout.image, templateTint(*image, button), button);
    // Past this point a title exists: without a label, a width above zero comes only from a title
    // that is not empty. That is what makes the dereference of `title` below valid.
    if (label || !(titleSize.width > 0))
        return;
    // The tint stands in for a title colour that is missing or unusable.
    const Color tint = colorOr(button.effectiveTintColor(), button, "tint colour", systemBlue);
    const Color color = colorOr(button.currentTitleColor(), button, "title colour", tint);
    style.color = toUIColor(color);
    const CGRect content = UIEdgeInsetsInsetRect(bounds, button.contentEdgeInsets());
    // Only the start of the title comes from the layout; the text may run to the right edge of the
    // content and takes its full height. With content from 10 to 110 and a title starting at 40,
    // it gets a width of 70.
    drawText(cr, *title, style,
             CGRect::make(layout.title.origin.x, content.origin.y,
                          content.origin.x + content.size.width - layout.title.origin.x,
                          content.size.height));
}

// The platform's clear button: a grey disc with a white cross.
void drawClearButton(cairo_t* cr, CGRect rect) {
    // The disc takes the shorter side as its diameter and sits in the middle of the rectangle.
    const double radius = std::min(rect.size.width, rect.size.height) / 2;
    const double cx = rect.origin.x + rect.size.width / 2,
                 cy = rect.origin.y + rect.size.height / 2;
    cairo_save(cr);
    setSource(cr, {0.56, 0.56, 0.58, 1});
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    // Counted along each axis from the centre, so that the diagonal strokes reach about 0.54 of
    // the radius and stay well inside the disc.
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
    // With no text, displayedText may still give a placeholder. It must not be measured as text,
    // or the insertion point would be placed after it.
    const bool empty = field.text().empty();
    const NSAttributedString shown(empty ? std::string() : field.displayedText());
    const CGFloat width = TextLayout::measure(shown, style).width;
    const CGFloat before =
        empty ? 0
              : TextLayout::measure(NSAttributedString(field.displayedTextBeforeInsertionPoint()),
                                    style)
                    .width;
    CGRect laid = rect;
    // Two points are kept free for the insertion point after the last character. Text that fits
    // with them stays where its alignment puts it.
    if (width + 2 > rect.size.width) {
        // Moves the text just far enough for the point to show. In a field 100 wide with text 150
        // wide, a point at 30 gives no shift, at 120 a shift of 22, and at 150 a shift of 52,
        // which is the most allowed. The test above keeps the upper limit over 0, as std::clamp
        // requires.
        const CGFloat shift =
            std::clamp<CGFloat>(before + 2 - rect.size.width, 0, width + 2 - rect.size.width);
        // The rectangle is widened to the whole text so that the layout does not cut it, and
        // aligned left so that the shift counts from the text's start.
        laid = CGRect::make(rect.origin.x - shift, rect.origin.y, width + 2, rect.size.height);
        style.alignment = NSTextAlignment::left;
    }
    cairo_save(cr);
    // The laid rectangle may stick out of the field on both sides; the clip keeps the text from
    // being drawn over what lies beside it.
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    // An attributed placeholder goes before a plain one. The plain one arrives through
    // displayedText and is told from real text by `empty`.
    if (empty && field.attributedPlaceholder()) {
        TextStyle placeholder = style;
        placeholder.color = toUIColor(placeholderGrey);
        TextLayout::draw(cr, *field.attributedPlaceholder(), placeholder, laid);
    } else if (const auto text = field.displayedText(); !text.empty()) {
        style.color = toUIColor(empty ? placeholderGrey
                                      : colorOr(field.textColor(), field, "text colour", black));
        TextLayout::draw(cr, NSAttributedString(text), style, laid);
    }
    // Counted in the displayed text, the string that `shown` lays out; an offset into the stored
    // text would not belong to it.
    const std::size_t offset = empty ? 0 : field.displayedTextBeforeInsertionPoint().size();
    // Needs the very style and rectangle the text was drawn with, or the point would stand apart
    // from its character. Under a placeholder `shown` is empty, so the point stands where typed
    // text would begin.
    drawInsertionPoint(cr, field, TextLayout::insertionRect(shown, style, laid, offset));
    cairo_restore(cr);
}

void drawTextField(cairo_t* cr, UITextField& field, CGRect bounds) {
    if (field.showsClearButton())
        drawClearButton(cr, field.clearButtonRect(bounds));
    // A field has one rectangle for editing and another for showing its text, so the choice comes
    // before anything is laid out.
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
    // Something to show while the text itself is empty is the placeholder, so it is drawn in grey
    // instead of the field's text colour.
    style.color =
        toUIColor(field.text().empty() ? placeholderGrey
                                       : colorOr(field.textColor(), field, "text colour", black));
    drawText(cr, shown, style, rect);
}

void drawTextView(cairo_t* cr, UITextView& view) {
    TextStyle style = view.textStyle();
    // A colour that cannot be drawn is taken out of the style, so the layout is not handed
    // components that are not numbers.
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
    // The placement at the top must be the same here and in insertionRect below, or the insertion
    // point would be on another height than its line.
    TextLayout::draw(cr, shown, style, rect, TextLayout::Placement::top);
    if (view.isEditable() && view.isFirstResponder())
        drawInsertionPoint(cr, view,
                           TextLayout::insertionRect(shown, style, rect, view.insertionPoint(),
                                                     TextLayout::Placement::top));
}

void drawSwitch(cairo_t* cr, const UISwitch& control, CGRect bounds) {
    // The switch does not grow past 51 by 31. In larger bounds it stays at the left edge and is
    // centred in height: bounds 40 high give a y of 4.5.
    const double width = std::min<double>(bounds.size.width, 51);
    const double height = std::min<double>(bounds.size.height, 31);
    const double y = (bounds.size.height - height) / 2;
    const double radius = height / 2;
    const Color track =
        control.isOn() ? colorOr(control.onTintColor(), control, "on tint", {0.2, 0.78, 0.35, 1})
                       : Color{0.47, 0.47, 0.5, 0.16};
    // An off switch that has a background colour gets no track here, so the grey does not dull
    // that colour.
    if (control.isOn() || !control.backgroundColor()) {
        setSource(cr, track);
        cairo_new_sub_path(cr);
        // The left half circle runs from the bottom over the left to the top, the right one from
        // the top to the bottom; cairo joins them with the straight upper edge, and closing the
        // path adds the lower one.
        cairo_arc(cr, radius, y + radius, radius, std::numbers::pi / 2, 3 * std::numbers::pi / 2);
        cairo_arc(cr, width - radius, y + radius, radius, -std::numbers::pi / 2,
                  std::numbers::pi / 2);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    const Color thumb = colorOr(control.thumbTintColor(), control, "thumb tint", {1, 1, 1, 1});
    // The thumb's centre is one track radius from the end it rests at: for 51 by 31 that is x 35.5
    // when on and 15.5 when off.
    const double cx = control.isOn() ? width - radius : radius;
    // The shadow is the thumb's circle moved down by one point. It has to be filled first, so that
    // the thumb covers all but its lower rim. Both circles are 2 points smaller in radius than the
    // track, which leaves a margin around the thumb.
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
    // The band is one row high about the middle and leaves 8 points free at each side.
    cairo_rectangle(cr, 8, middle - UIPickerView::rowHeight / 2, bounds.size.width - 16,
                    UIPickerView::rowHeight);
    cairo_fill(cr);
}

void drawPickerView(cairo_t* cr, UIPickerView& picker, CGRect bounds) {
    drawWheelBand(cr, bounds);
    const int components = picker.numberOfComponents();
    // The band alone is drawn for a picker without components, and the division below would have
    // nothing to divide by.
    if (components == 0)
        return;
    const CGFloat width = bounds.size.width / CGFloat(components);
    const CGFloat middle = bounds.size.height / 2;
    // How many rows to draw on each side of the selected one. A wheel five rows high gives 2.5,
    // cut to 2, and one more makes 3, so rows showing only in part at an edge are not left out.
    const int visible = static_cast<int>(bounds.size.height / UIPickerView::rowHeight / 2) + 1;
    for (int component = 0; component < components; ++component) {
        const int selected = picker.selectedRow(component);
        // A negative row means that the component has no selection to arrange its rows around.
        if (selected < 0)
            continue;
        for (int offset = -visible; offset <= visible; ++offset) {
            const int row = selected + offset;
            // The rows do not wrap round: above the first and below the last the wheel stays
            // empty.
            if (row < 0 || row >= picker.numberOfRows(component))
                continue;
            const auto title = picker.title(row, component);
            if (!title)
                continue;
            TextStyle style;
            style.font = UIFont::systemFont(offset == 0 ? 21 : 19);
            style.alignment = NSTextAlignment::center;
            style.color = UIColor::white(0, offset == 0 ? 1 : 0.35);
            // Offset 0 is centred on the middle, in line with the band; each further row lies one
            // row height away.
            const CGFloat top =
                middle + CGFloat(offset) * UIPickerView::rowHeight - UIPickerView::rowHeight / 2;
            drawText(cr, *title, style,
                     CGRect::make(width * CGFloat(component), top, width, UIPickerView::rowHeight));
        }
    }
}

// Shows the picker's current value as one centred line on the band, without neighbouring rows.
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
    // Stays empty while no colour has been found. The steps below go in order of precedence, and a
    // colour that rgba refuses counts as not found, so the next step is tried.
    std::optional<Color> color;
    std::optional<Color> shadow = barShadow;
    if (appearance && appearance->background != UIBarAppearance::Background::transparent) {
        if (appearance->backgroundColor)
            color = rgba(*appearance->backgroundColor, bar, "bar background colour");
        // A shadow colour that cannot be drawn leaves no shadow at all, not the standard one.
        if (appearance->shadowColor)
            shadow = rgba(*appearance->shadowColor, bar, "bar shadow colour");
    } else if (appearance) {
        // A transparent appearance drops the shadow, and further down it also keeps the standard
        // background away; a bar tint colour is still drawn.
        shadow.reset();
    }
    if (!color && bar.barTintColor())
        color = rgba(*bar.barTintColor(), bar, "bar tint colour");
    // The standard colour is the last resort. It is left out when the bar has a background colour
    // of its own, which it would cover.
    if (!color && !bar.backgroundColor() &&
        !(appearance && appearance->background == UIBarAppearance::Background::transparent))
        color = barBackground;
    if (color) {
        setSource(cr, *color);
        // Starts above the bar and grows by the same amount: with 20 above a bar 44 high, it runs
        // from -20 for a height of 64.
        cairo_rectangle(cr, 0, -above, bounds.size.width, bounds.size.height + above);
        cairo_fill(cr);
    }
    if (shadow) {
        setSource(cr, *shadow);
        // Half a point high and inside the bar: at y 0 for a tab bar, or from 43.5 to 44 at the
        // foot of a navigation bar 44 high.
        cairo_rectangle(cr, 0, shadowAtTop ? 0 : bounds.size.height - 0.5, bounds.size.width, 0.5);
        cairo_fill(cr);
    }
}

void drawTabBar(cairo_t* cr, const UITabBar& bar, CGRect bounds) {
    drawBarBackground(cr, bar, bar.standardAppearance(), bounds, true);
    const auto& items = bar.items();
    // The background is wanted without items too, but the item width below is a division by their
    // number.
    if (items.empty())
        return;
    const auto& appearance = bar.standardAppearance();
    // The colours are settled once for all items and used for both the image and the title. For
    // the selected item the appearance's icon colour goes before the bar's tint.
    const Color selectedColor =
        appearance && appearance->stackedLayoutAppearance.selected.iconColor
            ? colorOr(appearance->stackedLayoutAppearance.selected.iconColor, bar, "icon colour",
                      systemBlue)
            : colorOr(bar.effectiveTintColor(), bar, "tint colour", systemBlue);
    // Here the order is the other way round: the bar's own unselected colour goes before the
    // appearance's icon colour.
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
        // A selected item without a selected image shows its normal one.
        auto image = selected && item->selectedImage() ? item->selectedImage() : item->image();
        if (image) {
            const CGSize size = image->size();
            // Images are only made smaller: one 50 high is halved, one 20 high keeps its size.
            // Starting at 7, the tallest ends at 32, just above the title that begins at 34.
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
    // From left to right the chevron and the title can be one string, as they are read in that
    // order.
    if (UIApplication::shared()->userInterfaceLayoutDirection() !=
        UIUserInterfaceLayoutDirection::rightToLeft) {
        drawText(cr, "\u2039 " + button.backTitle, style, frame);
        return;
    }
    // Apart from the title, so that the title's own direction cannot turn the chevron round.
    const std::string chevron = "\u203A";
    // Measured with a space after it, so that the gap between chevron and title is part of the
    // room taken from the title below.
    const CGFloat chevronWidth =
        TextLayout::measure(NSAttributedString(chevron + " "), style).width;
    TextStyle trailing = style;
    trailing.alignment = NSTextAlignment::right;
    drawText(cr, chevron, trailing, frame);
    // Both texts end at the right of their rectangles, so narrowing the title's puts it left of
    // the chevron: in a frame 100 wide with 10 for the chevron, the title ends at 90. The width
    // does not go below 0 in a frame narrower than the chevron.
    drawText(
        cr, button.backTitle, trailing,
        CGRect::make(frame.origin.x, frame.origin.y,
                     std::max<CGFloat>(frame.size.width - chevronWidth, 0), frame.size.height));
}

// How far a navigation bar's background reaches up beyond it: under the status bar, when it is
// attached to the top.
CGFloat backgroundAbove(const UINavigationBar& bar) {
    // The distance is the bar's own y: one placed at 20 reaches up by 20. A negative y counts as
    // 0. Drawing and drawnRect both ask here, so that they agree.
    return bar.barPosition() == UIBarPosition::topAttached
               ? std::max<CGFloat>(bar.frame().origin.y, 0)
               : 0;
}

void drawNavigationBar(cairo_t* cr, const UINavigationBar& bar, CGRect bounds) {
    drawBarBackground(cr, bar, bar.standardAppearance(), bounds, false, backgroundAbove(bar));
    const Color tint = colorOr(bar.effectiveTintColor(), bar, "tint colour", systemBlue);
    // In a bar taller than the standard height the title stays in its upper part.
    const CGFloat height = std::min<CGFloat>(bounds.size.height, UINavigationController::barHeight);
    if (const auto top = bar.topItem(); top && top->title() && bar.showsItems()) {
        TextStyle style;
        style.font = UIFont::systemFont(17, UIFontWeight::semibold);
        style.color = UIColor::blackColor();
        style.alignment = NSTextAlignment::center;
        // The attributes come from one place: once an appearance is set, the bar's own are not
        // looked at, even for a key the appearance lacks.
        const auto& attributes = bar.standardAppearance()
                                     ? bar.standardAppearance()->titleTextAttributes
                                     : bar.titleTextAttributes();
        // The pointer form of any_cast gives null for a value of another type instead of throwing,
        // so an attribute of the wrong type leaves the default in place.
        if (const auto font = attributes.find(NSFontAttributeName); font != attributes.end())
            if (const auto* value = std::any_cast<std::shared_ptr<UIFont>>(&font->second);
                value && *value)
                style.font = *value;
        if (const auto color = attributes.find(NSForegroundColorAttributeName);
            color != attributes.end())
            if (const auto* value = std::any_cast<UIColor>(&color->second))
                style.color = *value;
        // 88 points are kept free on each side for the buttons, which also keeps the title centred
        // in the bar: a bar 320 wide leaves it 144.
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
        // Tested first, so that `item` is read only for buttons that are not the back button.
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
    // Finds how many device pixels one point spans, so that the line comes out one pixel thick: at
    // a scale of 2 it is 0.5. The absolute value serves a mirrored context, and below a scale of 1
    // the line stays at one point.
    cairo_user_to_device_distance(cr, &scale, &unused);
    const double hairline = 1 / std::max(std::abs(scale), 1.0);
    // Cell frames are in the table's scrolled content. Taking off the bounds origin brings them to
    // where they show: a cell ending at 484 with the table scrolled to 400 has its line end at 84.
    const CGPoint origin = table.boundsOrigin();
    setSource(cr, color);
    for (const auto& [cell, last] : table.separatedCells()) {
        // The cell marked last gets no line below it, and neither does a hidden one.
        if (last || !cell || cell->isHidden())
            continue;
        const CGRect frame = cell->frame();
        cairo_rectangle(
            cr, frame.origin.x - origin.x + table.separatorInset().left,
            frame.origin.y + frame.size.height - hairline - origin.y,
            frame.size.width - table.separatorInset().left - table.separatorInset().right,
            hairline);
    }
    // One fill for all the lines, so that overlapping ones do not add up their alpha and look
    // darker.
    cairo_fill(cr);
}

}  // namespace

void UILabel::drawContent(cairo_t* cr, CGRect bounds) {
    const CGRect rect = textRect(bounds);
    // The style depends on the width the text gets, so the text rectangle has to be known first.
    TextStyle style = drawnTextStyle(rect.size.width);
    if (style.color && !rgba(*style.color, *this, "text colour"))
        style.color.reset();
    TextLayout::draw(cr, displayedText(), style, rect);
}

void UIButton::drawAboveLayer(cairo_t* cr, CGRect bounds) {
    drawButton(cr, *this, bounds);
}

void UIImageView::drawContent(cairo_t* cr, CGRect bounds) {
    if (const auto& shown = image())
        drawImage(cr, *shown, contentRect(contentMode(), shown->size(), bounds),
                  templateTint(*shown, *this), *this);
}

void UITextField::drawContent(cairo_t* cr, CGRect bounds) {
    drawTextField(cr, *this, bounds);
}

// The text view supplies its own text rectangle, so the bounds are not needed.
void UITextView::drawContent(cairo_t* cr, CGRect bounds) {
    (void)bounds;
    drawTextView(cr, *this);
}

void UISwitch::drawContent(cairo_t* cr, CGRect bounds) {
    drawSwitch(cr, *this, bounds);
}

void UIPickerView::drawContent(cairo_t* cr, CGRect bounds) {
    drawPickerView(cr, *this, bounds);
}

void UIDatePicker::drawContent(cairo_t* cr, CGRect bounds) {
    drawDatePicker(cr, *this, bounds);
}

void UIActivityIndicatorView::drawContent(cairo_t* cr, CGRect bounds) {
    drawActivityIndicator(cr, *this, bounds);
}

void UITabBar::drawContent(cairo_t* cr, CGRect bounds) {
    drawTabBar(cr, *this, bounds);
}

void UINavigationBar::drawContent(cairo_t* cr, CGRect bounds) {
    drawNavigationBar(cr, *this, bounds);
}

void UISearchBar::drawContent(cairo_t* cr, CGRect bounds) {
    // A background image takes the place of the tinted bar; an empty one leaves it clear.
    if (const auto& image = backgroundImage()) {
        if (image->size().width > 0 && image->size().height > 0)
            drawImage(cr, *image, bounds, std::nullopt, *this);
    } else if (barTintColor()) {
        // A tint that cannot be drawn leaves the bar unpainted.
        if (const auto color = rgba(*barTintColor(), *this, "bar tint colour")) {
            setSource(cr, *color);
            cairo_rectangle(cr, 0, 0, bounds.size.width, bounds.size.height);
            cairo_fill(cr);
        }
    }
}

// Drawn after the subviews because the cells are among them and would cover the lines.
void UITableView::drawAboveSubviews(cairo_t* cr, CGRect bounds) {
    (void)bounds;
    drawSeparators(cr, *this);
}

// Takes in the content area because negative content insets make it larger than the bounds, and
// the image because the layout may place it outside. The layout gets the same title size as in
// drawButton, or the two would disagree about the image's place.
CGRect UIButton::drawnRect() {
    const CGRect shown = bounds();
    const auto layout = buttonContentLayout(*this, shown, buttonTitleSize(*this));
    return CGRectUnion(CGRectUnion(shown, UIEdgeInsetsInsetRect(shown, contentEdgeInsets())),
                       currentImage() ? layout.image : CGRect{});
}

CGRect UIImageView::drawnRect() {
    const CGRect shown = bounds();
    // Asks contentRect just as drawContent does. An image of 200 by 100 filling 100 by 100 thus
    // reports from x -50 to 150.
    if (const auto& drawn = image())
        return CGRectUnion(shown, contentRect(contentMode(), drawn->size(), shown));
    return shown;
}

CGRect UIPickerView::drawnRect() {
    // The rows above and below the band reach a row beyond the wheel.
    const CGRect shown = bounds();
    // Negative insets enlarge: the top moves up by a row and the height grows by two.
    return UIEdgeInsetsInsetRect(shown, {-rowHeight, 0, -rowHeight, 0});
}

CGRect UIDatePicker::drawnRect() {
    const CGRect shown = bounds();
    return UIEdgeInsetsInsetRect(shown, {-UIPickerView::rowHeight, 0, -UIPickerView::rowHeight, 0});
}

CGRect UITabBar::drawnRect() {
    // The items keep their places whatever the bar's height.
    const CGRect shown = bounds();
    // The titles end at 47, so a bar only 30 high still reports 49.
    return CGRectUnion(shown, CGRect::make(0, 0, shown.size.width, 49));
}

CGRect UINavigationBar::drawnRect() {
    CGRect shown = bounds();
    const CGFloat above = backgroundAbove(*this);
    // Takes in the background drawn above the bar: with 20 above a height of 44, the area starts
    // at -20 and is 64 high. The button frames are added after it, as they may reach past the bar.
    shown = UIEdgeInsetsInsetRect(shown, {-above, 0, 0, 0});
    for (const auto& button : buttons())
        shown = CGRectUnion(shown, button.frame);
    return shown;
}
