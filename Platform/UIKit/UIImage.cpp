/*
 * Builds images from bitmaps, encoded bytes, files and bundle resources, and hands out their
 * pixels. There are two kinds: one holds its bitmap from the start, the other holds encoded bytes
 * with the sides read from their header and decodes on request. The pixel accessors test encoded_
 * first to tell them apart. Copies made for a rendering mode, tint or mirroring share the pixels
 * or encoded data through shared pointers, so no pixels are duplicated.
 */
#include "Platform/UIKit/UIImage.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/OSLog/OSLog.h"
#include "Platform/UIKit/ImageCodecs.h"
#include "Platform/UIKit/ImageResampling.h"

namespace {

const OSLog& imageLog() {
    static const NoDestructor<OSLog> log("UIKit", "Images");
    return *log;
}

std::optional<UIImageBitmap> decode(const std::vector<std::uint8_t>& data) {
    return ImageCodecs::decode(data);
}

// The orientation a file's header gives; PNG and HEIC pictures are stored upright.
UIImageOrientation orientationOf(const std::vector<std::uint8_t>& data) {
    const auto header = ImageCodecs::readHeader(data);
    return header ? header->orientation : UIImageOrientation::up;
}

}  // namespace

// The sides are read before the bitmap is moved away. The scale divides them, so it must not be
// zero: 80 by 40 pixels at scale 2 make 40 by 20 points, or 20 by 40 when the orientation turns a
// quarter.
std::shared_ptr<UIImage> UIImage::make(UIImageBitmap bitmap, CGFloat scale,
                                       UIImageOrientation orientation) {
    const bool swap = ImageResampling::swapsSides(orientation);
    const auto across = static_cast<CGFloat>(swap ? bitmap.height : bitmap.width);
    const auto down = static_cast<CGFloat>(swap ? bitmap.width : bitmap.height);
    auto image = std::make_shared<UIImage>(CGSize{across / scale, down / scale}, scale);
    image->orientation_ = orientation;
    image->bitmap_ = std::make_shared<const UIImageBitmap>(std::move(bitmap));
    return image;
}

// Only the header is checked here, so bytes with a good header and damaged pixels still give an
// image, whose bitmap() is then null.
std::shared_ptr<UIImage> UIImage::imageWithEncodedData(std::vector<std::uint8_t> data) {
    const auto header = ImageCodecs::readHeader(data);
    if (!header || header->width == 0 || header->height == 0) {
        os_log_with_type(imageLog(), OSLogType::error,
                         "The data (" + std::to_string(data.size()) +
                             " bytes) is not a PNG, JPEG or HEIC image; nothing is drawn for it.");
        return nullptr;
    }
    // Only the size in points is swapped; the width and height kept in encoded_ stay those of the
    // stored pixels. A header of 4032 by 3024 with orientation right gives a size of 3024 by 4032.
    const bool swap = ImageResampling::swapsSides(header->orientation);
    auto image = std::make_shared<UIImage>(
        CGSize{static_cast<CGFloat>(swap ? header->height : header->width),
               static_cast<CGFloat>(swap ? header->width : header->height)},
        1);
    image->orientation_ = header->orientation;
    image->encoded_ = std::make_shared<Encoded>();
    image->encoded_->data = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
    image->encoded_->width = header->width;
    image->encoded_->height = header->height;
    return image;
}

// encodedData() returns a reference, so images without encoded bytes need a null pointer that
// outlives the call.
const std::shared_ptr<const std::vector<std::uint8_t>>& UIImage::noData() {
    static const NoDestructor<std::shared_ptr<const std::vector<std::uint8_t>>> none;
    return *none;
}

const std::shared_ptr<const UIImageBitmap>& UIImage::bitmap() const {
    if (!encoded_)
        return bitmap_;
    // Held during the decoding, so threads asking at the same time wait for one result instead of
    // each decoding. A failed decode leaves kept null, and the next call tries again.
    veltra::MutexLock lock(encoded_->mutex);
    if (!encoded_->kept) {
        if (auto decoded = ImageCodecs::decode(*encoded_->data))
            encoded_->kept = std::make_shared<const UIImageBitmap>(std::move(*decoded));
    }
    return encoded_->kept;
}

std::shared_ptr<const UIImageBitmap> UIImage::decodedBitmap(
    std::optional<std::pair<std::size_t, std::size_t>> atLeast) const {
    if (!encoded_)
        return bitmap_;
    {
        // The lock covers only the look at kept; the decoding below runs outside it, so callers do
        // not wait for each other but may each decode. Pixels already kept are returned in full
        // size, whatever atLeast says.
        veltra::MutexLock lock(encoded_->mutex);
        if (encoded_->kept)
            return encoded_->kept;
    }
    auto decoded = ImageCodecs::decode(*encoded_->data, atLeast);
    if (!decoded)
        return nullptr;
    return std::make_shared<const UIImageBitmap>(std::move(*decoded));
}

std::size_t UIImage::pixelWidth() const {
    return encoded_ ? encoded_->width : bitmap_ ? bitmap_->width : 0;
}

std::size_t UIImage::pixelHeight() const {
    return encoded_ ? encoded_->height : bitmap_ ? bitmap_->height : 0;
}

std::optional<std::vector<std::uint8_t>> UIImageJPEGRepresentation(const UIImage& image,
                                                                   CGFloat compressionQuality) {
    // decodedBitmap() is used so that encoding a photo does not leave its decoded pixels in
    // memory. They are not turned upright, hence the orientation passed along below.
    const auto bitmap = image.decodedBitmap();
    if (!bitmap)
        return std::nullopt;
    return ImageCodecs::encodeJPEG(*bitmap, compressionQuality, image.imageOrientation());
}

std::shared_ptr<UIImage> UIImage::imageWithData(const std::vector<std::uint8_t>& data,
                                                CGFloat scale) {
    auto bitmap = decode(data);
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0) {
        os_log_with_type(imageLog(), OSLogType::error,
                         "The data (" + std::to_string(data.size()) +
                             " bytes) is not a PNG, JPEG or HEIC image; nothing is drawn for it.");
        return nullptr;
    }
    // The decoded bitmap carries no orientation, so the header is read again for it. A scale that
    // is zero, negative or NaN becomes 1.
    return make(std::move(*bitmap), scale > 0 ? scale : 1, orientationOf(data));
}

std::shared_ptr<UIImage> UIImage::contentsOfFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
    auto bitmap = decode(data);
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0) {
        os_log_with_type(
            imageLog(), OSLogType::error,
            "The file " + path + " is not a PNG, JPEG or HEIC image; nothing is drawn for it.");
        return nullptr;
    }
    const std::string stem = std::filesystem::path(path).stem().string();
    const CGFloat scale = stem.ends_with("@3x") ? 3 : stem.ends_with("@2x") ? 2 : 1;
    return make(std::move(*bitmap), scale, orientationOf(data));
}

std::shared_ptr<UIImage> UIImage::named(std::string_view name,
                                        const std::shared_ptr<Bundle>& bundle) {
    if (!bundle || name.empty())
        return nullptr;
    // The first suffix that yields an image wins, so a plain file is preferred to its "@2x" and
    // "@3x" versions. A file that is found but does not decode is passed over for the next suffix.
    for (const char* suffix : {"", "@2x", "@3x"}) {
        const auto path = bundle->pathForResource(std::string(name) + suffix, "png");
        if (auto image = path ? contentsOfFile(*path) : nullptr) {
            // The name asked for, without the suffix that matched.
            image->setName(std::string(name));
            return image;
        }
    }
    return nullptr;
}

std::shared_ptr<UIImage> UIImage::withRenderingMode(UIImageRenderingMode mode) const {
    // The copy points to the same Encoded, so pixels decoded through bitmap() on either image are
    // kept for both.
    auto copy = std::make_shared<UIImage>(*this);
    copy->renderingMode_ = mode;
    return copy;
}

std::shared_ptr<UIImage> UIImage::withTintColor(UIColor color) const {
    // Template mode is set along with the colour, since a tint fills the image's shape and
    // replaces its own colours.
    auto copy = withRenderingMode(UIImageRenderingMode::alwaysTemplate);
    copy->tintColor_ = std::move(color);
    return copy;
}

std::shared_ptr<UIImage> UIImage::imageFlippedForRightToLeftLayoutDirection() const {
    auto copy = std::make_shared<UIImage>(*this);
    copy->flipsForRightToLeft_ = true;
    return copy;
}
