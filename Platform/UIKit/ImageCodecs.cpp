/*
 * Tells PNG, JPEG and HEIC data apart by their first bytes and hands them to the matching library,
 * to read the header alone or to decode into RGBA pixels; it also writes JPEGs. formatOf chooses
 * the path for both readHeader and decode, so a new format needs a branch there and a case in
 * each. Failure inside a library comes back as an empty optional, after its resources are
 * released. Orientation travels beside the pixels for JPEG, is up for PNG, and is already applied
 * for HEIC. No state is kept between calls.
 */
#include "Platform/UIKit/ImageCodecs.h"

#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <libheif/heif.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ImageCodecs {

namespace {

// The decoders and the encoder cast pixel vectors to plain bytes and count four to a pixel, so any
// other size would misplace every row.
static_assert(sizeof(UIImagePixel) == 4);

// libjpeg reports fatal errors through a callback that must not return: it jumps back here.
struct JPEGErrors {
    // Has to stay the first member: the error callback gets a pointer to this manager and casts it
    // to the whole JPEGErrors to reach the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Called before jpeg_create_decompress, which can itself report an error. `info` keeps a pointer
// into `errors`, so both must live equally long, and the caller must have run setjmp on
// `errors.jump` before its first libjpeg call.
void installJPEGErrors(jpeg_decompress_struct& info, JPEGErrors& errors) {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JPEGErrors*>(common->err)->jump, 1);
    };
    // Warnings about damaged but readable data would otherwise be printed to stderr.
    errors.manager.output_message = [](j_common_ptr) {};
}

struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataRelease>;

// Takes the whole JPEG, as libexif finds the EXIF segment in it by itself. Up is the answer
// whenever there is no usable orientation entry, so a missing or odd tag never makes the header
// fail.
UIImageOrientation jpegOrientation(std::span<const std::uint8_t> data) {
    ExifDataPtr exif(exif_data_new_from_data(data.data(), static_cast<unsigned int>(data.size())));
    if (!exif)
        return UIImageOrientation::up;
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // exif_get_short reads two bytes whatever the entry holds, so its type and count are checked
    // first.
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data)
        return UIImageOrientation::up;
    // The value is stored in the byte order the EXIF block declares, which differs between files.
    return orientationFromEXIF(exif_get_short(entry->data, exif_data_get_byte_order(exif.get())));
}

std::optional<Header> jpegHeader(std::span<const std::uint8_t> data) {
    jpeg_decompress_struct info{};
    JPEGErrors errors{};
    installJPEGErrors(info, errors);
    // Every fatal libjpeg error after this point lands here. `info` started zeroed, so destroying
    // it is fine even when the error came from jpeg_create_decompress.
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
    // The sides are not swapped here: a 4032 x 3024 picture with EXIF value 6 is reported as 4032
    // x 3024 with the orientation right. They are copied out before `info` is destroyed.
    Header header{Format::jpeg, info.image_width, info.image_height, jpegOrientation(data)};
    jpeg_destroy_decompress(&info);
    return header;
}

// Gives the pixels as stored, without looking at the orientation; `atLeast` is therefore compared
// with the stored width and height too.
std::optional<UIImageBitmap> decodeJPEG(
    std::span<const std::uint8_t> data,
    std::optional<std::pair<std::size_t, std::size_t>> atLeast) {
    jpeg_decompress_struct info{};
    JPEGErrors errors{};
    installJPEGErrors(info, errors);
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
    if (atLeast) {
        // The DCT scales the picture down almost for free; the largest eighth that still covers
        // what the caller needs.
        for (unsigned numerator = 1; numerator < 8; ++numerator) {
            // Rounded up, as libjpeg computes its output size. For 4000 x 3000 and at least 1000 x
            // 700, 1/8 gives 500 x 375, which is too small, and 2/8 gives 1000 x 750, which is
            // taken. When no fraction below 8/8 covers both sides, the picture is decoded at full
            // size.
            const auto width = (static_cast<std::size_t>(info.image_width) * numerator + 7) / 8;
            const auto height = (static_cast<std::size_t>(info.image_height) * numerator + 7) / 8;
            if (width >= atLeast->first && height >= atLeast->second) {
                info.scale_num = numerator;
                info.scale_denom = 8;
                break;
            }
        }
    }
    // jpeg_read_header fills in defaults and jpeg_start_decompress fixes them, so the colour space
    // and the scale can only be set between the two. This libjpeg-turbo layout writes four bytes a
    // pixel, with the alpha opaque.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    // The output size is settled by jpeg_start_decompress and includes the scaling, unlike
    // image_width and image_height.
    const std::size_t width = info.output_width, height = info.output_height;
    pixels->resize(width * height);
    while (info.output_scanline < info.output_height) {
        // output_scanline advances as rows are read, so each row goes straight to its own place in
        // the vector.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&(*pixels)[info.output_scanline * width]);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return UIImageBitmap{width, height, std::move(*pixels)};
}

std::optional<Header> pngHeader(std::span<const std::uint8_t> data) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // A failed begin leaves nothing to free; after a successful one the image must be either freed
    // or read to its end.
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size()))
        return std::nullopt;
    Header header{Format::png, png.width, png.height, UIImageOrientation::up};
    png_image_free(&png);
    return header;
}

std::optional<UIImageBitmap> decodePNG(std::span<const std::uint8_t> data) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size()))
        return std::nullopt;
    // Set before PNG_IMAGE_SIZE, which works out the byte count from the format. libpng converts
    // palette, grey and 16-bit pictures to this layout.
    png.format = PNG_FORMAT_RGBA;
    UIImageBitmap bitmap{png.width, png.height, std::vector<UIImagePixel>(PNG_IMAGE_SIZE(png) / 4)};
    // The 0 stands for tightly packed rows, which is how the bitmap holds them. A successful read
    // releases libpng's own state.
    if (!png_image_finish_read(&png, nullptr, bitmap.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return bitmap;
}

struct HeifContextRelease {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

// The primary picture of a HEIF file, or null.
std::pair<std::unique_ptr<heif_context, HeifContextRelease>,
          std::unique_ptr<heif_image_handle, HeifHandleRelease>>
heifPrimary(std::span<const std::uint8_t> data) {
    // The context reads from `data` without copying it, so the caller's bytes must outlive the
    // returned pair. The pair destroys its second member first: the handle goes before its
    // context.
    std::unique_ptr<heif_context, HeifContextRelease> context(heif_context_alloc());
    if (!context)
        return {};
    if (heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr)
            .code != heif_error_Ok)
        return {};
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok)
        return {};
    return {std::move(context), std::unique_ptr<heif_image_handle, HeifHandleRelease>(handle)};
}

std::optional<Header> heicHeader(std::span<const std::uint8_t> data) {
    const auto [context, handle] = heifPrimary(data);
    if (!handle)
        return std::nullopt;
    // The sizes are those of the picture as shown: libheif turns it as it decodes.
    return Header{Format::heic, static_cast<std::size_t>(heif_image_handle_get_width(handle.get())),
                  static_cast<std::size_t>(heif_image_handle_get_height(handle.get())),
                  UIImageOrientation::up};
}

std::optional<UIImageBitmap> decodeHEIC(std::span<const std::uint8_t> data) {
    const auto [context, handle] = heifPrimary(data);
    if (!handle)
        return std::nullopt;
    heif_image* decoded = nullptr;
    // Without decoding options libheif applies the file's own turns and mirrorings, which is why
    // heicHeader can report up.
    if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          nullptr)
            .code != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, HeifImageRelease> image(decoded);
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // The copy below takes width * 4 bytes from each row, so a shorter stride is refused.
    if (!plane || width <= 0 || height <= 0 || stride < width * 4)
        return std::nullopt;
    UIImageBitmap bitmap{static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                         std::vector<UIImagePixel>(static_cast<std::size_t>(width) * height)};
    // Copied row by row because libheif may pad its rows: with a width of 3 and a stride of 16,
    // row 1 starts at byte 16 of the plane but at pixel 3 (byte 12) of the bitmap.
    for (int y = 0; y < height; ++y)
        std::memcpy(&bitmap.pixels[static_cast<std::size_t>(y) * width],
                    plane + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(width) * 4);
    return bitmap;
}

// The APP1 segment holding an EXIF block with the orientation alone.
std::vector<std::uint8_t> exifOrientationSegment(UIImageOrientation orientation) {
    ExifDataPtr exif(exif_data_new());
    if (!exif)
        return {};
    exif_data_set_byte_order(exif.get(), EXIF_BYTE_ORDER_MOTOROLA);
    ExifEntry* entry = exif_entry_new();
    if (!entry)
        return {};
    // Added before it is initialized, since libexif takes the byte order from the data the entry
    // belongs to. The content holds its own reference, so ours is dropped once the value is set.
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, EXIF_BYTE_ORDER_MOTOROLA,
                   static_cast<ExifShort>(exifOrientation(orientation)));
    exif_entry_unref(entry);
    unsigned char* saved = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif.get(), &saved, &size);
    if (!saved)
        return {};
    // libexif allocated the block with malloc, so it is released with free, on the early return as
    // well.
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(saved, &std::free);
    // The segment's length field has two bytes and counts itself, hence the 2 added here and in
    // the header bytes below.
    if (size + 2 > 0xFFFF)
        return {};
    std::vector<std::uint8_t> segment{0xFF, 0xE1, static_cast<std::uint8_t>((size + 2) >> 8),
                                      static_cast<std::uint8_t>((size + 2) & 0xFF)};
    segment.insert(segment.end(), saved, saved + size);
    return segment;
}

}  // namespace

// The exact inverse of orientationFromEXIF for 1 to 8; the two tables must change together, or a
// written JPEG would be read back turned differently.
int exifOrientation(UIImageOrientation orientation) {
    switch (orientation) {
        case UIImageOrientation::up:
            return 1;
        case UIImageOrientation::upMirrored:
            return 2;
        case UIImageOrientation::down:
            return 3;
        case UIImageOrientation::downMirrored:
            return 4;
        case UIImageOrientation::leftMirrored:
            return 5;
        case UIImageOrientation::right:
            return 6;
        case UIImageOrientation::rightMirrored:
            return 7;
        case UIImageOrientation::left:
            return 8;
    }
    return 1;
}

UIImageOrientation orientationFromEXIF(int value) {
    switch (value) {
        case 2:
            return UIImageOrientation::upMirrored;
        case 3:
            return UIImageOrientation::down;
        case 4:
            return UIImageOrientation::downMirrored;
        case 5:
            return UIImageOrientation::leftMirrored;
        case 6:
            return UIImageOrientation::right;
        case 7:
            return UIImageOrientation::rightMirrored;
        case 8:
            return UIImageOrientation::left;
        default:
            return UIImageOrientation::up;
    }
}

std::optional<Format> formatOf(std::span<const std::uint8_t> data) {
    // Only the first half of PNG's eight-byte signature is compared; libpng checks the rest when
    // it reads the header.
    static constexpr std::uint8_t pngSignature[] = {0x89, 'P', 'N', 'G'};
    if (data.size() >= 4 &&
        std::equal(std::begin(pngSignature), std::end(pngSignature), data.begin()))
        return Format::png;
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return Format::jpeg;
    // A HEIF file opens with a box: four bytes of size, "ftyp", then the major brand at byte 8, so
    // 12 bytes are needed. Compatible brands further on are not looked at.
    if (data.size() >= 12 && std::memcmp(data.data() + 4, "ftyp", 4) == 0) {
        const std::string_view brand(reinterpret_cast<const char*>(data.data() + 8), 4);
        for (std::string_view heif :
             {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"}) {
            if (brand == heif)
                return Format::heic;
        }
    }
    return std::nullopt;
}

std::optional<Header> readHeader(std::span<const std::uint8_t> data) {
    const auto format = formatOf(data);
    if (!format)
        return std::nullopt;
    switch (*format) {
        case Format::png:
            return pngHeader(data);
        case Format::jpeg:
            return jpegHeader(data);
        case Format::heic:
            return heicHeader(data);
    }
    return std::nullopt;
}

// `atLeast` only affects JPEG; PNG and HEIC come back at full size, so callers must use the
// bitmap's own width and height.
std::optional<UIImageBitmap> decode(std::span<const std::uint8_t> data,
                                    std::optional<std::pair<std::size_t, std::size_t>> atLeast) {
    const auto format = formatOf(data);
    if (!format)
        return std::nullopt;
    std::optional<UIImageBitmap> bitmap;
    switch (*format) {
        case Format::png:
            bitmap = decodePNG(data);
            break;
        case Format::jpeg:
            bitmap = decodeJPEG(data, atLeast);
            break;
        case Format::heic:
            bitmap = decodeHEIC(data);
            break;
    }
    if (bitmap && (bitmap->width == 0 || bitmap->height == 0))
        return std::nullopt;
    return bitmap;
}

std::optional<std::vector<std::uint8_t>> encodeJPEG(const UIImageBitmap& bitmap, double quality,
                                                    UIImageOrientation orientation) {
    // The compressor reads width * height pixels through a bare pointer, so the vector has to hold
    // exactly that many.
    if (bitmap.width == 0 || bitmap.height == 0 ||
        bitmap.pixels.size() != bitmap.width * bitmap.height)
        return std::nullopt;
    // std::clamp would pass NaN through, and rounding it to an integer has no defined result.
    if (std::isnan(quality))
        quality = 1;
    // Maps 0 to 1 onto libjpeg's 1 to 100: 0 gives 1, 0.5 gives 51 (49.5 rounds to 50) and 1 gives
    // 100.
    const int level = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 99)) + 1;
    tjhandle handle = tjInitCompress();
    if (!handle)
        return std::nullopt;
    // Left null so that TurboJPEG allocates the output itself; such a buffer must go back through
    // tjFree. It is taken into `owned` before the failure check, so it is released either way.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int failed =
        tjCompress2(handle, reinterpret_cast<const unsigned char*>(bitmap.pixels.data()),
                    static_cast<int>(bitmap.width), 0, static_cast<int>(bitmap.height), TJPF_RGBA,
                    &buffer, &size, TJSAMP_420, level, TJFLAG_ACCURATEDCT);
    tjDestroy(handle);
    std::unique_ptr<unsigned char, decltype(&tjFree)> owned(buffer, &tjFree);
    if (failed || !buffer || size < 2)
        return std::nullopt;
    std::vector<std::uint8_t> jpeg(buffer, buffer + size);
    if (orientation != UIImageOrientation::up) {
        const auto segment = exifOrientationSegment(orientation);
        // After the start of image, and after the JFIF segment when there is one.
        std::size_t at = 2;
        // The JFIF length sits in bytes 4 and 5, high byte first, and counts itself. With the
        // usual 16 the insertion point is 4 + 16 = 20, just past the segment.
        if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0)
            at = 4 + ((static_cast<std::size_t>(jpeg[4]) << 8) | jpeg[5]);
        if (!segment.empty() && at <= jpeg.size())
            jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), segment.begin(),
                        segment.end());
    }
    return jpeg;
}

}  // namespace ImageCodecs
