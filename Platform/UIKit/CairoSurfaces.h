#pragma once
// Images and Cairo image surfaces, both ways, and PNG encoding of a surface; for the drawing code
// (the only code that sees Cairo).

#include <cairo.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/UIKit/CairoHandles.h"
#include "Platform/UIKit/UIImage.h"

// The image's pixels as a premultiplied ARGB surface; null when it has none.
CairoSurface cairoSurfaceOf(const UIImage& image);
// The surface's pixels, straight alpha.
UIImageBitmap bitmapOfCairoSurface(cairo_surface_t* surface);
// PNG bytes of the surface; empty when encoding fails.
std::vector<std::uint8_t> pngDataOfCairoSurface(cairo_surface_t* surface);
// Paints the surface stretched over the rectangle (x, y, width, height); a tint (RGBA, straight
// alpha) paints its shape alone in that colour.
void paintCairoSurface(cairo_t* cr, cairo_surface_t* surface, double x, double y, double width,
                       double height, const std::optional<std::array<double, 4>>& tint);
