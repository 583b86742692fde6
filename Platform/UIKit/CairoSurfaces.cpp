#include "Platform/UIKit/CairoSurfaces.h"

#include <algorithm>
#include <bit>

namespace {

// Channel values by alpha and channel, premultiplied and back: a screen's pictures pass through
// here many times a second, in builds without optimisation too, so each pixel is a few loads.
struct CairoAlphaTables {
    std::uint8_t premultiplied[256][256];
    std::uint8_t straight[256][256];

    CairoAlphaTables() {
        for (unsigned alpha = 0; alpha < 256; ++alpha) {
            for (unsigned channel = 0; channel < 256; ++channel) {
                premultiplied[alpha][channel] = std::uint8_t((channel * alpha + 127) / 255);
                straight[alpha][channel] = std::uint8_t(
                    alpha == 0 ? 0 : std::min(255u, (channel * 255 + alpha / 2) / alpha));
            }
        }
    }
};

const CairoAlphaTables& cairoAlphaTables() {
    static const CairoAlphaTables tables;
    return tables;
}

}  // namespace

CairoSurface cairoSurfaceOf(const UIImage& image) {
    const auto& bitmap = image.bitmap();
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0)
        return nullptr;
    CairoSurface surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(bitmap->width), int(bitmap->height)));
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const auto stride = std::size_t(cairo_image_surface_get_stride(surface.get()));
    const auto& premultiplied = cairoAlphaTables().premultiplied;
    const std::size_t width = bitmap->width;
    const UIImagePixel* in = bitmap->pixels.data();
    for (std::size_t y = 0; y < bitmap->height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (std::uint32_t *out = row, *end = row + width; out != end; ++out, ++in) {
            const unsigned alpha = in->alpha;
            const std::uint8_t* times = premultiplied[alpha];
            *out = (std::uint32_t(alpha) << 24) | (std::uint32_t(times[in->red]) << 16) |
                   (std::uint32_t(times[in->green]) << 8) | times[in->blue];
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

UIImageBitmap bitmapOfCairoSurface(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const auto width = std::size_t(cairo_image_surface_get_width(surface));
    const auto height = std::size_t(cairo_image_surface_get_height(surface));
    const auto stride = std::size_t(cairo_image_surface_get_stride(surface));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const auto& straight = cairoAlphaTables().straight;
    // Copied as they are, then turned in place: the copy is one block, where pixels made first
    // and written after would each be written twice. In memory a pixel of the surface (one
    // native 32-bit word, alpha highest) is blue, green, red, alpha on this byte order.
    static_assert(std::endian::native == std::endian::little);
    std::vector<UIImagePixel> pixels;
    pixels.reserve(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const UIImagePixel*>(data + y * stride);
        pixels.insert(pixels.end(), row, row + width);
    }
    for (UIImagePixel *pixel = pixels.data(), *end = pixel + pixels.size(); pixel != end; ++pixel) {
        const std::uint8_t* over = straight[pixel->alpha];
        *pixel = {over[pixel->blue], over[pixel->green], over[pixel->red], pixel->alpha};
    }
    return {width, height, std::move(pixels)};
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
