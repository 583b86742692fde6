#include "Platform/UIKit/CairoSurfaces.h"

#include <algorithm>

CairoSurface cairoSurfaceOf(const UIImage& image) {
    const auto& bitmap = image.bitmap();
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0)
        return nullptr;
    CairoSurface surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(bitmap->width), int(bitmap->height)));
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (std::size_t y = 0; y < bitmap->height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * std::size_t(stride));
        for (std::size_t x = 0; x < bitmap->width; ++x) {
            const UIImagePixel& p = bitmap->at(x, y);
            const auto premultiply = [&p](std::uint8_t c) {
                return std::uint32_t((unsigned(c) * p.alpha + 127) / 255);
            };
            row[x] = (std::uint32_t(p.alpha) << 24) | (premultiply(p.red) << 16) |
                     (premultiply(p.green) << 8) | premultiply(p.blue);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

UIImageBitmap bitmapOfCairoSurface(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const auto width = std::size_t(cairo_image_surface_get_width(surface));
    const auto height = std::size_t(cairo_image_surface_get_height(surface));
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    UIImageBitmap bitmap{width, height, std::vector<UIImagePixel>(width * height)};
    for (std::size_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * std::size_t(stride));
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            const unsigned alpha = pixel >> 24;
            const auto straight = [alpha](unsigned channel) {
                return std::uint8_t(
                    alpha == 0 ? 0 : std::min(255u, (channel * 255 + alpha / 2) / alpha));
            };
            bitmap.pixels[y * width + x] = {straight((pixel >> 16) & 0xFF),
                                            straight((pixel >> 8) & 0xFF), straight(pixel & 0xFF),
                                            std::uint8_t(alpha)};
        }
    }
    return bitmap;
}

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::vector<std::uint8_t> pngDataOfCairoSurface(cairo_surface_t* surface) {
    std::vector<std::uint8_t> bytes;
    if (cairo_surface_write_to_png_stream(surface, appendBytes, &bytes) != CAIRO_STATUS_SUCCESS)
        bytes.clear();
    return bytes;
}

void paintCairoSurface(cairo_t* cr, cairo_surface_t* surface, double x, double y, double width,
                       double height, const std::optional<std::array<double, 4>>& tint) {
    const double surfaceWidth = cairo_image_surface_get_width(surface);
    const double surfaceHeight = cairo_image_surface_get_height(surface);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, width / surfaceWidth, height / surfaceHeight);
    // Only the rectangle, and with its edge pixels carried out to its edges: the filter would
    // otherwise blend the picture with the transparency around it, so that an image stretched
    // far (a one-pixel fill over a button) fades into its surroundings.
    cairo_rectangle(cr, 0, 0, surfaceWidth, surfaceHeight);
    cairo_clip(cr);
    const CairoPattern pattern(cairo_pattern_create_for_surface(surface));
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_GOOD);
    if (tint) {
        const auto& c = *tint;
        cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
        cairo_mask(cr, pattern.get());
    } else {
        cairo_set_source(cr, pattern.get());
        cairo_paint(cr);
    }
    cairo_restore(cr);
}
