#pragma once
// An image: its size in points, its scale and, for images drawn in a bitmap context or read from
// a PNG or JPEG file (libpng and libjpeg-turbo, the one decoder of each format), its pixels. An
// image drawn from text also keeps what was drawn (text, font, transform), so tests can read it
// back. A template image is drawn as its shape alone, in the tint colour of the view showing it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIColor.h"

class UIFont;

// What was drawn into an image made from text.
struct UIImageTextDrawing {
    std::string text;
    std::shared_ptr<UIFont> font;
    CGFloat rotationRadians = 0;
    CGFloat scaleX = 1;
    CGFloat scaleY = 1;
};

// One pixel: 8-bit red, green, blue and alpha, not premultiplied.
struct UIImagePixel {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
    bool operator==(const UIImagePixel&) const = default;
};

// The pixels of a bitmap, rows from the top.
struct UIImageBitmap {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<UIImagePixel> pixels;  // width * height

    const UIImagePixel& at(std::size_t x, std::size_t y) const { return pixels[y * width + x]; }
};

class Bundle;

// Whether an image is drawn with its own colours or as a template filled with a tint.
enum class UIImageRenderingMode { automatic = 0, alwaysOriginal = 1, alwaysTemplate = 2 };

class UIImage {
  public:
    explicit UIImage(CGSize size = {}, CGFloat scale = 1) : size_(size), scale_(scale) {}
    static std::shared_ptr<UIImage> make(CGSize size = {}, CGFloat scale = 1) {
        return std::make_shared<UIImage>(size, scale);
    }
    // An image of the bitmap's size divided by the scale.
    static std::shared_ptr<UIImage> make(UIImageBitmap bitmap, CGFloat scale);
    // The pixels of a PNG or JPEG file, at the scale its name gives ("@2x", "@3x"; else 1). Null,
    // with a log line, when the file cannot be read or is no image of either format.
    static std::shared_ptr<UIImage> contentsOfFile(const std::string& path);
    // The pixels of PNG or JPEG bytes at the scale; null, with a log line, for other bytes.
    static std::shared_ptr<UIImage> imageWithData(const std::vector<std::uint8_t>& data,
                                                  CGFloat scale = 1);
    // The image of the name among the bundle's resources ("<name>.png", else its "@2x" and "@3x"
    // files), named after it; null when the bundle is null or has no such image.
    static std::shared_ptr<UIImage> named(std::string_view name,
                                          const std::shared_ptr<Bundle>& bundle);

    CGSize size() const { return size_; }
    CGFloat scale() const { return scale_; }
    // The resource name the image was loaded by, if any.
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    const std::optional<UIImageTextDrawing>& textDrawing() const { return textDrawing_; }
    void setTextDrawing(UIImageTextDrawing drawing) { textDrawing_ = std::move(drawing); }
    // Null for images that were not drawn (loaded by name, or made empty).
    const std::shared_ptr<const UIImageBitmap>& bitmap() const { return bitmap_; }
    bool isEmpty() const { return size_ == CGSize{} && !textDrawing_; }
    UIImageRenderingMode renderingMode() const { return renderingMode_; }
    // A copy drawn in the given mode.
    std::shared_ptr<UIImage> withRenderingMode(UIImageRenderingMode mode) const;
    // A template copy that draws in the colour whatever view shows it.
    std::shared_ptr<UIImage> withTintColor(UIColor color) const;
    const std::optional<UIColor>& tintColor() const { return tintColor_; }

  private:
    CGSize size_;
    CGFloat scale_;
    UIImageRenderingMode renderingMode_ = UIImageRenderingMode::automatic;
    std::optional<UIColor> tintColor_;
    std::optional<std::string> name_;
    std::optional<UIImageTextDrawing> textDrawing_;
    std::shared_ptr<const UIImageBitmap> bitmap_;
};
