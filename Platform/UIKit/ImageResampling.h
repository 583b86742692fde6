#pragma once
// Pictures turned upright and resized, as drawing an image into a bitmap does: the stored pixels
// are scaled with libswscale (averaging areas when shrinking, bicubic when growing), then turned
// and mirrored by the image's orientation.

#include <cstddef>

#include "Platform/UIKit/UIImage.h"

namespace ImageResampling {

// The size of the stored pixels once the orientation is applied (width and height swap for the
// orientations that turn a quarter).
bool swapsSides(UIImageOrientation orientation);

// `source` drawn upright into `width` x `height` pixels; an empty bitmap when either is 0 or the
// source is empty.
UIImageBitmap uprightResized(const UIImageBitmap& source, UIImageOrientation orientation,
                             std::size_t width, std::size_t height);

}  // namespace ImageResampling
