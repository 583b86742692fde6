#pragma once
// What the drawing code shares: the views' own drawing (their drawContent overrides, in
// ViewDrawing.cpp) and the renderer's walk of the tree (ViewRenderer.cpp). Colours are red,
// green, blue and alpha in 0...1. Called as the views are drawn, on the main thread.

#include <cairo.h>

#include <array>
#include <optional>
#include <string>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/TextLayout.h"
#include "Platform/UIKit/UIColor.h"

class UIImage;
class UIView;

namespace ViewDrawing {

using Color = std::array<double, 4>;

inline constexpr Color systemBlue{0, 122.0 / 255, 1, 1};
inline constexpr Color black{0, 0, 0, 1};

// Says the message in the log the first time only.
void reportOnce(const std::string& message);
// The colour's components; nothing, said once in the log, when a component is not a number.
std::optional<Color> rgba(const UIColor& color, const UIView& view, const char* what);
Color colorOr(const std::optional<UIColor>& color, const UIView& view, const char* what,
              const Color& fallback);
void setSource(cairo_t* cr, const Color& color, double alpha = 1);
UIColor toUIColor(const Color& color);
// A rectangle with the masked corners (CACornerMask bits) rounded.
void roundedRectangle(cairo_t* cr, CGRect rect, CGFloat radius, std::uint32_t corners);
// Draws the image stretched over the rectangle; a tint draws its shape alone in that colour. An
// image that flips for right-to-left layouts is mirrored in its rectangle in one.
void drawImage(cairo_t* cr, const UIImage& image, CGRect rect, const std::optional<Color>& tint,
               const UIView& view);
// The tint a template image takes in the view, else nothing (drawn as it is).
std::optional<Color> templateTint(const UIImage& image, const UIView& view);
void drawText(cairo_t* cr, const std::string& text, TextStyle style, CGRect rect);

}  // namespace ViewDrawing
