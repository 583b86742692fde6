/*
 * Scales a bitmap with libswscale, then rearranges its pixels so that it stands upright.
 * uprightResized checks the input, asks swapsSides whether the stored picture lies on its side,
 * has it scaled to the size it needs before turning, and copies each pixel to its final place. The
 * source is not changed, and nothing is kept between calls.
 */
#include "Platform/UIKit/ImageResampling.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>
#include <memory>

namespace ImageResampling {

namespace {

struct ScaleContextRelease {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

UIImageBitmap scaled(const UIImageBitmap& source, std::size_t width, std::size_t height) {
    // The same size needs no filtering, so the pixels stay exact.
    if (source.width == width && source.height == height)
        return source;
    // Judged by area, not by side: 100 x 100 to 200 x 40 counts as shrinking, as 8000 is less than
    // 10000.
    const bool shrinking = width * height < source.width * source.height;
    std::unique_ptr<SwsContext, ScaleContextRelease> context(sws_getContext(
        static_cast<int>(source.width), static_cast<int>(source.height), AV_PIX_FMT_RGBA,
        static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_RGBA,
        (shrinking ? SWS_AREA : SWS_BICUBIC) | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    UIImageBitmap result{width, height, std::vector<UIImagePixel>(width * height)};
    if (!context)
        return result;
    // libswscale takes four planes and strides; packed RGBA uses only the first.
    const std::uint8_t* sourcePlanes[] = {
        reinterpret_cast<const std::uint8_t*>(source.pixels.data()), nullptr, nullptr, nullptr};
    const int sourceStrides[] = {static_cast<int>(source.width * 4), 0, 0, 0};
    std::uint8_t* targetPlanes[] = {reinterpret_cast<std::uint8_t*>(result.pixels.data()), nullptr,
                                    nullptr, nullptr};
    const int targetStrides[] = {static_cast<int>(width * 4), 0, 0, 0};
    sws_scale(context.get(), sourcePlanes, sourceStrides, 0, static_cast<int>(source.height),
              targetPlanes, targetStrides);
    return result;
}

}  // namespace

bool swapsSides(UIImageOrientation orientation) {
    switch (orientation) {
        case UIImageOrientation::left:
        case UIImageOrientation::right:
        case UIImageOrientation::leftMirrored:
        case UIImageOrientation::rightMirrored:
            return true;
        default:
            return false;
    }
}

UIImageBitmap uprightResized(const UIImageBitmap& source, UIImageOrientation orientation,
                             std::size_t width, std::size_t height) {
    // Mismatched pixel counts are refused too, since scaling reads by width and height alone.
    if (width == 0 || height == 0 || source.width == 0 || source.height == 0 ||
        source.pixels.size() != source.width * source.height)
        return {};
    // The target size is the upright one, so a quarter turn scales to its swapped sides: for 150 x
    // 200 and right, the stored picture becomes 200 x 150.
    const bool swap = swapsSides(orientation);
    // Scaling first keeps the turning on the smaller picture.
    UIImageBitmap stored = scaled(source, swap ? height : width, swap ? width : height);
    if (orientation == UIImageOrientation::up)
        return stored;
    const std::size_t w = stored.width, h = stored.height;
    UIImageBitmap upright{width, height, std::vector<UIImagePixel>(width * height)};
    for (std::size_t y = 0; y < height; ++y) {
        UIImagePixel* row = &upright.pixels[y * width];
        for (std::size_t x = 0; x < width; ++x) {
            // Runs over the target and looks up where each pixel comes from, so every one is
            // written once. With right and a stored 200 x 150, target (0, 0) reads (0, 149) and
            // target (149, 0) reads (0, 0): the stored top left ends up top right, a clockwise
            // turn.
            std::size_t sx = x, sy = y;
            switch (orientation) {
                case UIImageOrientation::up:
                    break;
                case UIImageOrientation::down:
                    sx = w - 1 - x, sy = h - 1 - y;
                    break;
                case UIImageOrientation::left:
                    sx = w - 1 - y, sy = x;
                    break;
                case UIImageOrientation::right:
                    sx = y, sy = h - 1 - x;
                    break;
                case UIImageOrientation::upMirrored:
                    sx = w - 1 - x;
                    break;
                case UIImageOrientation::downMirrored:
                    sy = h - 1 - y;
                    break;
                case UIImageOrientation::leftMirrored:
                    // Swapping the coordinates mirrors along the main diagonal; rightMirrored does
                    // so along the other one.
                    sx = y, sy = x;
                    break;
                case UIImageOrientation::rightMirrored:
                    sx = w - 1 - y, sy = h - 1 - x;
                    break;
            }
            row[x] = stored.pixels[sy * w + sx];
        }
    }
    return upright;
}

}  // namespace ImageResampling
