#pragma once
// An image: its size in points, its scale, its orientation and, for images drawn in a bitmap
// context or read from a PNG, JPEG or HEIC file (ImageCodecs.h), its pixels. Pixels are stored as
// the file holds them and the orientation says how to turn them upright; the size is that of the
// upright image. An image made from encoded data (a photo) keeps the data and decodes it only when
// its pixels are asked for. An image drawn from text also keeps what was drawn (text, font,
// transform), so tests can read it back. A template image is drawn as its shape alone, in the tint
// colour of the view showing it; an image may ask to be drawn mirrored in right-to-left layouts.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Platform/Foundation/Mutex.h"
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

// One pixel: 8-bit red, green, blue and alpha, not premultiplied. Trivial, so that a bitmap's
// pixels are made, copied and compared as one block of memory, as a screen's pictures are many
// times a second; `UIImagePixel{}` and a vector's new pixels are clear.
struct UIImagePixel {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t alpha;
    bool operator==(const UIImagePixel&) const = default;
};
static_assert(std::is_trivial_v<UIImagePixel> && sizeof(UIImagePixel) == 4);

// The pixels of a bitmap, rows from the top.
struct UIImageBitmap {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<UIImagePixel> pixels;  // width * height

    const UIImagePixel& at(std::size_t x, std::size_t y) const { return pixels[y * width + x]; }
};

class Bundle;

// How the stored pixels are turned to show the image upright, as EXIF orientations say it: `right`
// (EXIF 6) turns them a quarter clockwise, `left` (EXIF 8) a quarter anticlockwise.
enum class UIImageOrientation {
    up = 0,
    down = 1,
    left = 2,
    right = 3,
    upMirrored = 4,
    downMirrored = 5,
    leftMirrored = 6,
    rightMirrored = 7,
};

// Whether an image is drawn with its own colours or as a template filled with a tint.
enum class UIImageRenderingMode { automatic = 0, alwaysOriginal = 1, alwaysTemplate = 2 };

class UIImage {
  public:
    explicit UIImage(CGSize size = {}, CGFloat scale = 1) : size_(size), scale_(scale) {}
    static std::shared_ptr<UIImage> make(CGSize size = {}, CGFloat scale = 1) {
        return std::make_shared<UIImage>(size, scale);
    }
    // An image of the bitmap's size divided by the scale (sides swapped for orientations that
    // turn a quarter).
    static std::shared_ptr<UIImage> make(UIImageBitmap bitmap, CGFloat scale,
                                         UIImageOrientation orientation = UIImageOrientation::up);
    // The pixels of a PNG, JPEG or HEIC file, at the scale its name gives ("@2x", "@3x"; else 1).
    // Null, with a log line, when the file cannot be read or is no image of these formats.
    static std::shared_ptr<UIImage> contentsOfFile(const std::string& path);
    // The pixels of PNG, JPEG or HEIC bytes at the scale; null, with a log line, for other bytes.
    static std::shared_ptr<UIImage> imageWithData(const std::vector<std::uint8_t>& data,
                                                  CGFloat scale = 1);
    // An image of PNG, JPEG or HEIC bytes at scale 1 that decodes them only when its pixels are
    // asked for; its header is read now. Null, with a log line, for other bytes.
    static std::shared_ptr<UIImage> imageWithEncodedData(std::vector<std::uint8_t> data);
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
    UIImageOrientation imageOrientation() const { return orientation_; }
    // The stored pixels, decoded and kept on first use for an image of encoded data. Null for
    // images that were not drawn (loaded by name, or made empty) and for data that does not
    // decode.
    const std::shared_ptr<const UIImageBitmap>& bitmap() const;
    // The stored pixels without keeping them: an image of encoded data decodes them for this
    // caller alone, a JPEG possibly smaller when `atLeast` (pixels across and down, of the stored
    // pixels) allows.
    std::shared_ptr<const UIImageBitmap> decodedBitmap(
        std::optional<std::pair<std::size_t, std::size_t>> atLeast = std::nullopt) const;
    // Of the stored pixels; 0 for an image without pixels.
    std::size_t pixelWidth() const;
    std::size_t pixelHeight() const;
    // The bytes an image of encoded data was made from; null for others.
    const std::shared_ptr<const std::vector<std::uint8_t>>& encodedData() const {
        return encoded_ ? encoded_->data : noData();
    }
    bool isEmpty() const { return size_ == CGSize{} && !textDrawing_; }
    UIImageRenderingMode renderingMode() const { return renderingMode_; }
    // A copy drawn in the given mode.
    std::shared_ptr<UIImage> withRenderingMode(UIImageRenderingMode mode) const;
    // A template copy that draws in the colour whatever view shows it.
    std::shared_ptr<UIImage> withTintColor(UIColor color) const;
    const std::optional<UIColor>& tintColor() const { return tintColor_; }
    // A copy that views draw mirrored in a right-to-left layout, as an arrow that points the way
    // back or forward must be.
    std::shared_ptr<UIImage> imageFlippedForRightToLeftLayoutDirection() const;
    bool flipsForRightToLeftLayoutDirection() const { return flipsForRightToLeft_; }

  private:
    // What an image of encoded data shares with its copies.
    struct Encoded {
        // Set by imageWithEncodedData() before the image is shared, read-only after: not guarded.
        std::shared_ptr<const std::vector<std::uint8_t>> data;
        std::size_t width = 0;
        std::size_t height = 0;
        veltra::Mutex mutex;
        std::shared_ptr<const UIImageBitmap> kept GUARDED_BY(mutex);
    };
    static const std::shared_ptr<const std::vector<std::uint8_t>>& noData();

    CGSize size_;
    CGFloat scale_;
    UIImageOrientation orientation_ = UIImageOrientation::up;
    std::shared_ptr<Encoded> encoded_;
    UIImageRenderingMode renderingMode_ = UIImageRenderingMode::automatic;
    std::optional<UIColor> tintColor_;
    bool flipsForRightToLeft_ = false;
    std::optional<std::string> name_;
    std::optional<UIImageTextDrawing> textDrawing_;
    std::shared_ptr<const UIImageBitmap> bitmap_;
};

// The image as a JPEG file at the compression quality (0 smallest, 1 best), its orientation kept
// in the file's EXIF data; nothing for an image without pixels.
std::optional<std::vector<std::uint8_t>> UIImageJPEGRepresentation(const UIImage& image,
                                                                   CGFloat compressionQuality);
