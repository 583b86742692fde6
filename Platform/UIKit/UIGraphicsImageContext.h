#pragma once
// A bitmap drawing context, as UIGraphicsBeginImageContextWithOptions gives one: a transparent
// (or opaque white) canvas of a size in points at a scale, a current transform that drawing goes
// through, an optional clip mask, and an image of what was drawn. Text is rasterised from the
// font's file through FreeType with anti-aliasing; images are turned upright and resized
// (ImageResampling.h); fills, text and images blend source-over. An image drawn over the whole of
// a fresh transparent canvas is kept as it is, so redrawing a photo smaller costs its resizing
// alone.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImage.h"

class UIFont;

class UIGraphicsImageContext {
  public:
    // Nothing when the size has no area or the scale is not positive, as no context can be made.
    static std::optional<UIGraphicsImageContext> begin(CGSize size, bool opaque, CGFloat scale);

    CGSize size() const { return size_; }
    CGFloat scale() const { return scale_; }
    // The current transform, from user space in points to the bitmap's pixels.
    const CGAffineTransform& transform() const { return transform_; }
    void translateBy(CGFloat x, CGFloat y);
    void rotateBy(CGFloat radians);
    void scaleBy(CGFloat x, CGFloat y);

    // Later drawing is limited to where the image (stretched over the rectangle's pixels, which
    // the current transform must keep axis-aligned) is not transparent, weighted by its alpha.
    // An image without pixels masks everything out.
    void clipToMask(CGRect rect, const UIImage& mask);
    void fill(CGRect rect, const UIColor& color);
    // One line of text, centred horizontally in the rectangle, its first baseline the font's
    // ascender below the rectangle's top. False when the font has no file or a character has no
    // glyph; nothing is drawn then.
    bool drawText(std::string_view text, const UIFont& font, const UIColor& color, CGRect rect);
    // The image upright (its orientation applied), resized over the rectangle. The current
    // transform must keep the rectangle axis-aligned; nothing is drawn otherwise, nor for an image
    // without pixels.
    void drawImage(const UIImage& image, CGRect rect);
    // The pixels drawn so far.
    std::shared_ptr<UIImage> image() const;

  private:
    UIGraphicsImageContext(CGSize size, CGFloat scale, std::size_t width, std::size_t height);
    // Blends the colour over one pixel with the coverage (0 to 1), through the clip mask.
    void blend(std::size_t x, std::size_t y, const UIColor& color, double coverage);
    // Makes the canvas of doubles that drawing blends into, from the kept picture if there is one.
    void materialize();

    CGSize size_;
    CGFloat scale_;
    std::size_t width_;
    std::size_t height_;
    CGAffineTransform transform_;
    bool opaque_ = false;
    // Red, green, blue and alpha per pixel; empty until something is blended.
    std::vector<double> premultiplied_;
    std::optional<std::vector<double>> mask_;
    // A picture drawn over the whole fresh canvas, kept as it is until something else is drawn.
    std::optional<UIImageBitmap> kept_;
};
