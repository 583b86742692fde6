#pragma once
// Owning handles of Cairo objects: each destroys its object when it goes, so that no early
// return or exception leaks a surface, a drawing context or a pattern.
//
//   CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
//   CairoContext context(cairo_create(surface.get()));

#include <cairo.h>

#include <memory>

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;

struct CairoContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using CairoContext = std::unique_ptr<cairo_t, CairoContextDeleter>;

struct CairoPatternDeleter {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using CairoPattern = std::unique_ptr<cairo_pattern_t, CairoPatternDeleter>;
