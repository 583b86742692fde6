/*
 * Lays out a view tree and draws it through Cairo into an ARGB surface, which then becomes a
 * UIImage or PNG bytes. The single-picture renderer keeps nothing between calls. The window
 * renderer holds its last image and a weak reference to the window it came from, redraws the
 * pixels that changed and merges them into a copy of that image. In both, layout runs before
 * anything is measured or drawn, and the Cairo context is destroyed before the surface's pixels
 * are read.
 */
#include "Platform/UIKit/UIGraphicsImageRenderer.h"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/CairoSurfaces.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/UIKit/ViewRenderer.h"

namespace {

// The biggest picture drawn: larger sizes are refused rather than allocated.
constexpr double maximumPixels = 8192.0 * 8192.0;

}  // namespace

UIGraphicsImageRenderer::UIGraphicsImageRenderer(CGSize size, UIGraphicsImageRendererFormat format)
    : size_(size),
      scale_(format.scale > 0 ? format.scale : UIScreen::mainScreenScale()),
      opaque_(format.opaque) {}

namespace {

// The view drawn into a new surface; null for sizes that make no picture.
CairoSurface render(UIView& view, CGSize size, CGFloat scale, bool opaque) {
    veltra::checkOnMainThread();
    const double width = std::ceil(size.width * scale), height = std::ceil(size.height * scale);
    // The comparisons are negated so that NaN, which fails every comparison, is refused too. With
    // both sides at least 1 and their product at most maximumPixels, each side also fits the int
    // casts below.
    if (!(width >= 1) || !(height >= 1) || !std::isfinite(width * height) ||
        width * height > maximumPixels)
        return nullptr;
    // Layout must come first, or the drawing would use frames that are still waiting to be
    // updated.
    view.layoutIfNeeded();
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height)));
    {
        const CairoContext context(cairo_create(surface.get()));
        cairo_set_antialias(context.get(), CAIRO_ANTIALIAS_GRAY);
        if (opaque) {
            cairo_set_source_rgb(context.get(), 1, 1, 1);
            cairo_paint(context.get());
        }
        // Set after the white paint, which fills the surface whatever the transform; from here the
        // views draw in points.
        cairo_scale(context.get(), scale, scale);
        // The view's own frame is where its superview put it; the picture starts at its bounds.
        ViewRenderer::draw(context.get(), view);
    }  // the context is gone before anyone reads the surface
    return surface;
}

}  // namespace

std::shared_ptr<UIImage> UIGraphicsImageRenderer::image(UIView& view) const {
    veltra::checkOnMainThread();
    const CairoSurface surface = render(view, size_, scale_, opaque_);
    if (!surface)
        return nullptr;
    // The image's size in points comes from the rounded pixels, so it can be slightly larger than
    // size_: 33.4 points at scale 2 make 66.8, rounded up to 67 pixels, which is 33.5 points.
    return UIImage::make(bitmapOfCairoSurface(surface.get()), scale_);
}

std::vector<std::uint8_t> UIGraphicsImageRenderer::pngData(UIView& view) const {
    veltra::checkOnMainThread();
    const CairoSurface surface = render(view, size_, scale_, opaque_);
    return surface ? pngDataOfCairoSurface(surface.get()) : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> UIGraphicsImageRenderer::pngData(const UIImage& image) {
    const CairoSurface surface = cairoSurfaceOf(image);
    return surface ? pngDataOfCairoSurface(surface.get()) : std::vector<std::uint8_t>{};
}

UIWindowPictureRenderer::UIWindowPictureRenderer(CGFloat scale, bool opaque)
    : scale_(scale > 0 ? scale : UIScreen::mainScreenScale()), opaque_(opaque) {}

UIWindowPictureRenderer::Picture UIWindowPictureRenderer::draw(UIWindow& window, bool whole) {
    veltra::checkOnMainThread();
    const CGSize size = window.bounds().size;
    const double width = std::ceil(size.width * scale_), height = std::ceil(size.height * scale_);
    if (!(width >= 1) || !(height >= 1) || !std::isfinite(width * height) ||
        width * height > maximumPixels) {
        // Forgetting the last picture makes the next call with a usable size draw whole, since
        // there is nothing to merge into.
        last_ = nullptr;
        return {};
    }
    window.layoutIfNeeded();
    // Measured every time, so that the views know where they are drawn in the picture kept.
    const CGRect changed = ViewRenderer::measureChanges(window);
    const auto w = std::size_t(width), h = std::size_t(height);
    // Comparing through the weak reference means a new window at a destroyed window's address is
    // not taken for the old one: lock() then gives null. The pixel sizes must match too, because
    // the merge below copies rows by position.
    const bool same = last_ && window_.lock().get() == &window && last_->bitmap() &&
                      last_->bitmap()->width == w && last_->bitmap()->height == h;
    window_ = std::static_pointer_cast<UIWindow>(window.shared_from_this());
    PictureRegion region{0, 0, w, h};
    if (same && !whole) {
        // Nothing changed, so the same image object is handed out again. Being negated, the test
        // also takes a NaN side as no change.
        if (!(changed.size.width > 0) || !(changed.size.height > 0))
            return {last_, std::nullopt};
        // Whole pixels, so that each is drawn as it is in a picture drawn whole.
        const auto edge = [&](double at, std::size_t limit) {
            // Clamped while still a double, because converting a negative or too large double to
            // size_t is undefined.
            return std::size_t(std::clamp(at, 0.0, double(limit)));
        };
        // Rounded outwards so that partly covered pixels are included. At scale 2, a change from x
        // 10.3 that is 5.1 wide spans 20.6 to 30.8, giving left 20, right 31 and a region 11
        // pixels wide.
        const std::size_t left = edge(std::floor(changed.origin.x * scale_), w);
        const std::size_t top = edge(std::floor(changed.origin.y * scale_), h);
        const std::size_t right =
            edge(std::ceil((changed.origin.x + changed.size.width) * scale_), w);
        const std::size_t bottom =
            edge(std::ceil((changed.origin.y + changed.size.height) * scale_), h);
        // A change wholly outside the window has both edges clamped to the same limit and leaves
        // nothing to draw.
        if (right <= left || bottom <= top)
            return {last_, std::nullopt};
        region = {left, top, right - left, bottom - top};
    }
    CairoSurface surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(region.width), int(region.height)));
    {
        const CairoContext context(cairo_create(surface.get()));
        cairo_set_antialias(context.get(), CAIRO_ANTIALIAS_GRAY);
        if (opaque_) {
            cairo_set_source_rgb(context.get(), 1, 1, 1);
            cairo_paint(context.get());
        }
        // Translating before scaling keeps the offset in pixels. With region.x 20 and scale 2, the
        // point at x 10 lands on 20 - 20 = 0, the left edge of the small surface.
        cairo_translate(context.get(), -double(region.x), -double(region.y));
        cairo_scale(context.get(), scale_, scale_);
        const CGRect points =
            CGRect::make(double(region.x) / scale_, double(region.y) / scale_,
                         double(region.width) / scale_, double(region.height) / scale_);
        ViewRenderer::drawRegion(context.get(), window, points);
    }  // the context is gone before anyone reads the surface
    UIImageBitmap drawn = bitmapOfCairoSurface(surface.get());
    // Also taken when the changes cover everything, which saves copying the old picture. Past this
    // point the region is partial, which requires same to be true, so last_ has a bitmap of w by
    // h.
    if (region.width == w && region.height == h) {
        last_ = UIImage::make(std::move(drawn), scale_);
        return {last_, region};
    }
    // Merged into a copy, because callers may still hold the previous image and its pixels must
    // not change under them.
    UIImageBitmap bitmap = *last_->bitmap();
    // Row y of the small bitmap goes to row region.y + y of the full one. With w 100 and a region
    // at x 20, y 5, the first row is written from index 5 * 100 + 20 = 520.
    for (std::size_t y = 0; y < region.height; ++y)
        std::copy_n(drawn.pixels.begin() + std::ptrdiff_t(y * region.width), region.width,
                    bitmap.pixels.begin() + std::ptrdiff_t((region.y + y) * w + region.x));
    last_ = UIImage::make(std::move(bitmap), scale_);
    return {last_, region};
}
