#include "Platform/UIKit/UIImage.h"

#include <png.h>

#include <filesystem>

#include "Platform/Foundation/Bundle.h"

std::shared_ptr<UIImage> UIImage::make(UIImageBitmap bitmap, CGFloat scale) {
    auto image = std::make_shared<UIImage>(CGSize{static_cast<CGFloat>(bitmap.width) / scale,
                                                  static_cast<CGFloat>(bitmap.height) / scale},
                                           scale);
    image->bitmap_ = std::make_shared<const UIImageBitmap>(std::move(bitmap));
    return image;
}

std::shared_ptr<UIImage> UIImage::contentsOfFile(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return nullptr;
    png.format = PNG_FORMAT_RGBA;
    UIImageBitmap bitmap{png.width, png.height, std::vector<UIImagePixel>(PNG_IMAGE_SIZE(png) / 4)};
    static_assert(sizeof(UIImagePixel) == 4);
    if (!png_image_finish_read(&png, nullptr, bitmap.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return nullptr;
    }
    const std::string stem = std::filesystem::path(path).stem().string();
    const CGFloat scale = stem.ends_with("@3x") ? 3 : stem.ends_with("@2x") ? 2 : 1;
    return make(std::move(bitmap), scale);
}

std::shared_ptr<UIImage> UIImage::named(std::string_view name,
                                        const std::shared_ptr<Bundle>& bundle) {
    if (!bundle || name.empty())
        return nullptr;
    for (const char* suffix : {"", "@2x", "@3x"}) {
        const auto path = bundle->pathForResource(std::string(name) + suffix, "png");
        if (auto image = path ? contentsOfFile(*path) : nullptr) {
            image->setName(std::string(name));
            return image;
        }
    }
    return nullptr;
}
