#include "Platform/UIKit/UIGraphicsImageRenderer.h"

#include <cmath>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/CairoSurfaces.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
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
    if (!(width >= 1) || !(height >= 1) || !std::isfinite(width * height) ||
        width * height > maximumPixels)
        return nullptr;
    view.layoutIfNeeded();
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height)));
    {
        const CairoContext context(cairo_create(surface.get()));
        cairo_set_antialias(context.get(), CAIRO_ANTIALIAS_GRAY);
        if (opaque) {
            cairo_set_source_rgb(context.get(), 1, 1, 1);
            cairo_paint(context.get());
        }
        cairo_scale(context.get(), scale, scale);
        // The view's own frame is where its superview put it; the picture starts at its bounds.
        ViewRenderer::draw(context.get(), view);
    }  // the context is gone before anyone reads the surface
    return surface;
}

}  // namespace

std::shared_ptr<UIImage> UIGraphicsImageRenderer::image(UIView& view) const {
    const CairoSurface surface = render(view, size_, scale_, opaque_);
    if (!surface)
        return nullptr;
    return UIImage::make(bitmapOfCairoSurface(surface.get()), scale_);
}

std::vector<std::uint8_t> UIGraphicsImageRenderer::pngData(UIView& view) const {
    const CairoSurface surface = render(view, size_, scale_, opaque_);
    return surface ? pngDataOfCairoSurface(surface.get()) : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> UIGraphicsImageRenderer::pngData(const UIImage& image) {
    const CairoSurface surface = cairoSurfaceOf(image);
    return surface ? pngDataOfCairoSurface(surface.get()) : std::vector<std::uint8_t>{};
}
