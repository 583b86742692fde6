#include "Platform/UIKit/UIImage.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/Bundle.h"
#include "Platform/OSLog/OSLog.h"

namespace {

const OSLog& imageLog() {
    static const OSLog log("UIKit", "Images");
    return log;
}

std::optional<UIImageBitmap> decodePNG(const std::vector<std::uint8_t>& data) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size()))
        return std::nullopt;
    png.format = PNG_FORMAT_RGBA;
    UIImageBitmap bitmap{png.width, png.height, std::vector<UIImagePixel>(PNG_IMAGE_SIZE(png) / 4)};
    static_assert(sizeof(UIImagePixel) == 4);
    if (!png_image_finish_read(&png, nullptr, bitmap.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return bitmap;
}

// libjpeg reports fatal errors through a callback that must not return: it jumps back here.
struct JPEGErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

std::optional<UIImageBitmap> decodeJPEG(const std::vector<std::uint8_t>& data) {
    jpeg_decompress_struct info{};
    JPEGErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JPEGErrors*>(common->err)->jump, 1);
    };
    errors.manager.output_message = [](j_common_ptr) {};
    // The pointer is not written after setjmp, so it is intact after a jump; only what it points
    // to changes.
    const auto pixels = std::make_unique<std::vector<UIImagePixel>>();
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const std::size_t width = info.output_width, height = info.output_height;
    pixels->resize(width * height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&(*pixels)[info.output_scanline * width]);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return UIImageBitmap{width, height, std::move(*pixels)};
}

std::optional<UIImageBitmap> decode(const std::vector<std::uint8_t>& data) {
    static constexpr std::uint8_t pngSignature[] = {0x89, 'P', 'N', 'G'};
    if (data.size() >= 4 &&
        std::equal(std::begin(pngSignature), std::end(pngSignature), data.begin()))
        return decodePNG(data);
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return decodeJPEG(data);
    return std::nullopt;
}

}  // namespace

std::shared_ptr<UIImage> UIImage::make(UIImageBitmap bitmap, CGFloat scale) {
    auto image = std::make_shared<UIImage>(CGSize{static_cast<CGFloat>(bitmap.width) / scale,
                                                  static_cast<CGFloat>(bitmap.height) / scale},
                                           scale);
    image->bitmap_ = std::make_shared<const UIImageBitmap>(std::move(bitmap));
    return image;
}

std::shared_ptr<UIImage> UIImage::imageWithData(const std::vector<std::uint8_t>& data,
                                                CGFloat scale) {
    auto bitmap = decode(data);
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0) {
        os_log_with_type(imageLog(), OSLogType::error,
                         "The data (" + std::to_string(data.size()) +
                             " bytes) is not a PNG or JPEG image; nothing is drawn for it.");
        return nullptr;
    }
    return make(std::move(*bitmap), scale > 0 ? scale : 1);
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
            "The file " + path + " is not a PNG or JPEG image; nothing is drawn for it.");
        return nullptr;
    }
    const std::string stem = std::filesystem::path(path).stem().string();
    const CGFloat scale = stem.ends_with("@3x") ? 3 : stem.ends_with("@2x") ? 2 : 1;
    return make(std::move(*bitmap), scale);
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

std::shared_ptr<UIImage> UIImage::withRenderingMode(UIImageRenderingMode mode) const {
    auto copy = std::make_shared<UIImage>(*this);
    copy->renderingMode_ = mode;
    return copy;
}

std::shared_ptr<UIImage> UIImage::withTintColor(UIColor color) const {
    auto copy = withRenderingMode(UIImageRenderingMode::alwaysTemplate);
    copy->tintColor_ = std::move(color);
    return copy;
}
