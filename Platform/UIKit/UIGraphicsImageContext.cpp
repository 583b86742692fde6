#include "Platform/UIKit/UIGraphicsImageContext.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Platform/UIKit/ImageResampling.h"
#include "Platform/UIKit/UIFont.h"

namespace {

// Red, green, blue and alpha of a colour, clamped to 0...1.
std::array<double, 4> rgba(const UIColor& color) {
    const auto& c = color.components();
    auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    if (color.colorSpaceModel() == UIColor::ColorSpaceModel::monochrome)
        return {unit(c[0]), unit(c[0]), unit(c[0]), unit(c[1])};
    return {unit(c[0]), unit(c[1]), unit(c[2]), unit(c[3])};
}

// Nothing for a transform that collapses the plane.
std::optional<CGAffineTransform> inverted(const CGAffineTransform& t) {
    const double determinant = t.a * t.d - t.b * t.c;
    if (std::abs(determinant) < 1e-12)
        return std::nullopt;
    const double a = t.d / determinant, b = -t.b / determinant, c = -t.c / determinant,
                 d = t.a / determinant;
    return CGAffineTransform{a, b, c, d, -(a * t.tx + c * t.ty), -(b * t.tx + d * t.ty)};
}

std::uint8_t byte(double unit) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255));
}

}  // namespace

std::optional<UIGraphicsImageContext> UIGraphicsImageContext::begin(CGSize size, bool opaque,
                                                                    CGFloat scale) {
    if (!(size.width > 0) || !(size.height > 0) || !(scale > 0))
        return std::nullopt;
    const auto width = static_cast<std::size_t>(std::ceil(size.width * scale));
    const auto height = static_cast<std::size_t>(std::ceil(size.height * scale));
    UIGraphicsImageContext context(size, scale, width, height);
    context.opaque_ = opaque;
    return context;
}

UIGraphicsImageContext::UIGraphicsImageContext(CGSize size, CGFloat scale, std::size_t width,
                                               std::size_t height)
    : size_(size), scale_(scale), width_(width), height_(height), transform_{scale, 0, 0,
                                                                             scale, 0, 0} {}

void UIGraphicsImageContext::materialize() {
    if (!premultiplied_.empty())
        return;
    premultiplied_.assign(width_ * height_ * 4, opaque_ ? 1.0 : 0.0);
    if (!kept_)
        return;
    for (std::size_t i = 0; i < kept_->pixels.size(); ++i) {
        const auto& pixel = kept_->pixels[i];
        const double alpha = pixel.alpha / 255.0;
        double* target = &premultiplied_[i * 4];
        target[0] = pixel.red / 255.0 * alpha;
        target[1] = pixel.green / 255.0 * alpha;
        target[2] = pixel.blue / 255.0 * alpha;
        target[3] = alpha;
    }
    kept_.reset();
}

void UIGraphicsImageContext::translateBy(CGFloat x, CGFloat y) {
    transform_ = transform_.concatenating({1, 0, 0, 1, x, y});
}

void UIGraphicsImageContext::rotateBy(CGFloat radians) {
    const double cosine = std::cos(radians), sine = std::sin(radians);
    transform_ = transform_.concatenating({cosine, sine, -sine, cosine, 0, 0});
}

void UIGraphicsImageContext::scaleBy(CGFloat x, CGFloat y) {
    transform_ = transform_.concatenating({x, 0, 0, y, 0, 0});
}

void UIGraphicsImageContext::clipToMask(CGRect rect, const UIImage& mask) {
    materialize();
    std::vector<double> weights(width_ * height_, 0.0);
    const auto& bitmap = mask.bitmap();
    const auto toUser = inverted(transform_);
    if (bitmap && bitmap->width > 0 && bitmap->height > 0 && toUser && rect.size.width > 0 &&
        rect.size.height > 0) {
        for (std::size_t y = 0; y < height_; ++y) {
            for (std::size_t x = 0; x < width_; ++x) {
                const CGPoint user = toUser->apply({x + 0.5, y + 0.5});
                if (!CGRectContainsPoint(rect, user))
                    continue;
                const auto u = static_cast<std::size_t>((user.x - rect.origin.x) / rect.size.width *
                                                        bitmap->width);
                const auto v = static_cast<std::size_t>((user.y - rect.origin.y) /
                                                        rect.size.height * bitmap->height);
                weights[y * width_ + x] =
                    bitmap->at(std::min(u, bitmap->width - 1), std::min(v, bitmap->height - 1))
                        .alpha /
                    255.0;
            }
        }
    }
    if (mask_) {
        for (std::size_t i = 0; i < weights.size(); ++i)
            weights[i] *= (*mask_)[i];
    }
    mask_ = std::move(weights);
}

void UIGraphicsImageContext::blend(std::size_t x, std::size_t y, const UIColor& color,
                                   double coverage) {
    const std::size_t index = y * width_ + x;
    if (mask_)
        coverage *= (*mask_)[index];
    if (coverage <= 0)
        return;
    materialize();
    const auto [red, green, blue, alpha] = rgba(color);
    const double source = alpha * coverage;
    double* pixel = &premultiplied_[index * 4];
    const double keep = 1 - source;
    pixel[0] = red * source + pixel[0] * keep;
    pixel[1] = green * source + pixel[1] * keep;
    pixel[2] = blue * source + pixel[2] * keep;
    pixel[3] = source + pixel[3] * keep;
}

void UIGraphicsImageContext::fill(CGRect rect, const UIColor& color) {
    const auto toUser = inverted(transform_);
    if (!toUser)
        return;
    for (std::size_t y = 0; y < height_; ++y) {
        for (std::size_t x = 0; x < width_; ++x) {
            if (CGRectContainsPoint(rect, toUser->apply({x + 0.5, y + 0.5})))
                blend(x, y, color, 1);
        }
    }
}

bool UIGraphicsImageContext::drawText(std::string_view text, const UIFont& font,
                                      const UIColor& color, CGRect rect) {
    const auto ascender = font.ascender();
    const auto lineWidth = font.advanceWidth(text);
    if (!ascender || !lineWidth)
        return false;
    const CGPoint baseline{rect.origin.x + (rect.size.width - *lineWidth) / 2,
                           rect.origin.y + *ascender};
    return font.rasterize(
        text, baseline, transform_, width_, height_,
        [&](std::size_t x, std::size_t y, double coverage) { blend(x, y, color, coverage); });
}

void UIGraphicsImageContext::drawImage(const UIImage& image, CGRect rect) {
    const CGAffineTransform& t = transform_;
    if (t.b != 0 || t.c != 0 || !(rect.size.width > 0) || !(rect.size.height > 0))
        return;
    const CGPoint a = t.apply(rect.origin);
    const CGPoint b = t.apply({rect.origin.x + rect.size.width, rect.origin.y + rect.size.height});
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const auto across = static_cast<long>(std::lround(std::abs(b.x - a.x)));
    const auto down = static_cast<long>(std::lround(std::abs(b.y - a.y)));
    if (across <= 0 || down <= 0)
        return;
    // Decoding a JPEG at a fraction of its size is much cheaper than shrinking it afterwards.
    const bool swap = ImageResampling::swapsSides(image.imageOrientation());
    const auto stored = image.decodedBitmap(
        std::pair<std::size_t, std::size_t>(static_cast<std::size_t>(swap ? down : across),
                                            static_cast<std::size_t>(swap ? across : down)));
    if (!stored)
        return;
    auto upright = ImageResampling::uprightResized(*stored, image.imageOrientation(),
                                                   static_cast<std::size_t>(across),
                                                   static_cast<std::size_t>(down));
    const auto x0 = static_cast<long>(std::lround(left)), y0 = static_cast<long>(std::lround(top));
    if (premultiplied_.empty() && !kept_ && !opaque_ && !mask_ && x0 == 0 && y0 == 0 &&
        static_cast<std::size_t>(across) == width_ && static_cast<std::size_t>(down) == height_) {
        kept_ = std::move(upright);
        return;
    }
    materialize();
    for (long y = 0; y < down; ++y) {
        const long py = y0 + y;
        if (py < 0 || py >= static_cast<long>(height_))
            continue;
        for (long x = 0; x < across; ++x) {
            const long px = x0 + x;
            if (px < 0 || px >= static_cast<long>(width_))
                continue;
            const auto& pixel = upright.pixels[static_cast<std::size_t>(y * across + x)];
            const std::size_t index = static_cast<std::size_t>(py) * width_ + px;
            const double source = pixel.alpha / 255.0 * (mask_ ? (*mask_)[index] : 1.0);
            if (source <= 0)
                continue;
            double* target = &premultiplied_[index * 4];
            const double keep = 1 - source;
            target[0] = pixel.red / 255.0 * source + target[0] * keep;
            target[1] = pixel.green / 255.0 * source + target[1] * keep;
            target[2] = pixel.blue / 255.0 * source + target[2] * keep;
            target[3] = source + target[3] * keep;
        }
    }
}

std::shared_ptr<UIImage> UIGraphicsImageContext::image() const {
    if (kept_)
        return UIImage::make(*kept_, scale_);
    if (premultiplied_.empty()) {
        const std::uint8_t level = opaque_ ? 255 : 0;
        return UIImage::make(UIImageBitmap{width_, height_,
                                           std::vector<UIImagePixel>(width_ * height_,
                                                                     {level, level, level, level})},
                             scale_);
    }
    UIImageBitmap bitmap{width_, height_, std::vector<UIImagePixel>(width_ * height_)};
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
        const double* pixel = &premultiplied_[i * 4];
        const double alpha = pixel[3];
        auto straight = [&](double component) { return alpha > 0 ? component / alpha : 0.0; };
        bitmap.pixels[i] = {byte(straight(pixel[0])), byte(straight(pixel[1])),
                            byte(straight(pixel[2])), byte(alpha)};
    }
    return UIImage::make(std::move(bitmap), scale_);
}
