#pragma once
// The image file formats the platform reads and writes, one library each: PNG (libpng), JPEG
// (libjpeg-turbo, with the EXIF orientation through libexif) and HEIC (libheif, which turns its
// pictures upright as it decodes). Headers are read without decoding the pixels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/UIKit/UIImage.h"

namespace ImageCodecs {

enum class Format { png, jpeg, heic };

struct Header {
    Format format = Format::png;
    // Of the stored pixels, before the orientation is applied.
    std::size_t width = 0;
    std::size_t height = 0;
    UIImageOrientation orientation = UIImageOrientation::up;
};

std::optional<Format> formatOf(std::span<const std::uint8_t> data);
// Nothing for data of no known format, or whose header cannot be read.
std::optional<Header> readHeader(std::span<const std::uint8_t> data);
// The stored pixels. A JPEG may be decoded smaller when `atLeast` allows (by halves, down to an
// eighth, never below it on either side); nothing for data that does not decode.
std::optional<UIImageBitmap> decode(
    std::span<const std::uint8_t> data,
    std::optional<std::pair<std::size_t, std::size_t>> atLeast = {});

// A baseline JPEG at the quality (0 smallest, 1 best; out of range clamped, NaN as 1), with the
// orientation in its EXIF data unless it is up. Nothing for an empty bitmap.
std::optional<std::vector<std::uint8_t>> encodeJPEG(const UIImageBitmap& bitmap, double quality,
                                                    UIImageOrientation orientation);

// The EXIF orientation value (1 to 8) of an orientation, and back (anything else is up).
int exifOrientation(UIImageOrientation orientation);
UIImageOrientation orientationFromEXIF(int value);

}  // namespace ImageCodecs
