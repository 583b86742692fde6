#include "TestSupport/TestMedia.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Platform/AVFoundation/MediaCoding.h"
#include "Platform/UIKit/ImageCodecs.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"

namespace TestMedia {

namespace {

constexpr UIImagePixel grey{128, 128, 128, 255};
constexpr UIImagePixel red{220, 30, 30, 255};
constexpr UIImagePixel green{30, 200, 30, 255};
constexpr UIImagePixel blue{30, 30, 220, 255};

}  // namespace

UIImageBitmap testCard(std::size_t width, std::size_t height) {
    UIImageBitmap card{width, height, std::vector<UIImagePixel>(width * height, grey)};
    const std::size_t blockWidth = std::max<std::size_t>(1, width / 6);
    const std::size_t blockHeight = std::max<std::size_t>(1, height / 6);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const bool top = y < blockHeight, bottom = y >= height - blockHeight;
            const bool left = x < blockWidth, right = x >= width - blockWidth;
            auto& pixel = card.pixels[y * width + x];
            if (top && left)
                pixel = red;
            else if (top && right)
                pixel = green;
            else if (bottom && left)
                pixel = blue;
        }
    }
    return card;
}

std::string blockColour(const UIImagePixel& pixel) {
    if (pixel.red > 150 && pixel.green < 100 && pixel.blue < 100)
        return "red";
    if (pixel.green > 150 && pixel.red < 100 && pixel.blue < 100)
        return "green";
    if (pixel.blue > 150 && pixel.red < 100 && pixel.green < 100)
        return "blue";
    return "grey";
}

std::string corners(const UIImageBitmap& bitmap) {
    if (bitmap.width < 4 || bitmap.height < 4)
        return "";
    // A little inside each corner, away from the edges that scaling blurs.
    const std::size_t dx = std::max<std::size_t>(1, bitmap.width / 24);
    const std::size_t dy = std::max<std::size_t>(1, bitmap.height / 24);
    const std::size_t right = bitmap.width - 1 - dx, bottom = bitmap.height - 1 - dy;
    return blockColour(bitmap.at(dx, dy)) + " " + blockColour(bitmap.at(right, dy)) + " " +
           blockColour(bitmap.at(right, bottom)) + " " + blockColour(bitmap.at(dx, bottom));
}

std::vector<std::uint8_t> jpeg(std::size_t width, std::size_t height,
                               UIImageOrientation orientation, double quality) {
    auto data = ImageCodecs::encodeJPEG(testCard(width, height), quality, orientation);
    EXPECT_TRUE(data) << "the test card did not encode";
    return data.value_or(std::vector<std::uint8_t>{});
}

std::vector<std::uint8_t> png(std::size_t width, std::size_t height) {
    return UIGraphicsImageRenderer::pngData(*UIImage::make(testCard(width, height), 1));
}

std::vector<std::uint8_t> heic(std::size_t width, std::size_t height) {
    std::vector<std::uint8_t> out;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    auto release = [&] {
        if (image)
            heif_image_release(image);
        if (encoder)
            heif_encoder_release(encoder);
        heif_context_free(context);
    };
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code !=
            heif_error_Ok ||
        heif_image_create(static_cast<int>(width), static_cast<int>(height), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, &image)
                .code != heif_error_Ok ||
        heif_image_add_plane(image, heif_channel_interleaved, static_cast<int>(width),
                             static_cast<int>(height), 8)
                .code != heif_error_Ok) {
        ADD_FAILURE() << "no HEIC encoder";
        release();
        return out;
    }
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const auto card = testCard(width, height);
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(plane + y * stride, &card.pixels[y * width], width * 4);
    heif_encoder_set_lossy_quality(encoder, 80);
    heif_encoder_set_parameter(encoder, "x265:log-level", "error");
    if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code !=
        heif_error_Ok) {
        ADD_FAILURE() << "the HEIC did not encode";
        release();
        return out;
    }
    heif_writer writer{
        1, [](heif_context*, const void* data, size_t size, void* target) -> heif_error {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(target);
            const auto* begin = static_cast<const std::uint8_t*>(data);
            bytes->insert(bytes->end(), begin, begin + size);
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
        }};
    heif_context_write(context, &writer, &out);
    release();
    return out;
}

void writeMovie(const std::filesystem::path& path, const Movie& movie) {
    std::optional<MediaCoding::MediaWriter::Audio> audio;
    if (movie.withAudio)
        audio = MediaCoding::MediaWriter::Audio{44100, 1, 64000};
    auto writer = MediaCoding::MediaWriter::open(
        path,
        MediaCoding::MediaWriter::Video{movie.codec == VideoCodec::hevc
                                            ? MediaCoding::VideoCodec::hevc
                                            : MediaCoding::VideoCodec::h264,
                                        movie.width, movie.height, 30, 28},
        audio);
    ASSERT_TRUE(writer) << writer.error()->localizedDescription();
    const auto card = testCard(movie.width, movie.height);
    std::vector<float> tone(44100 / 30);
    for (int frame = 0; frame < movie.frames; ++frame) {
        ASSERT_EQ(writer.value()->addVideoFrame(card), nullptr);
        if (movie.withAudio) {
            for (std::size_t i = 0; i < tone.size(); ++i)
                tone[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440 *
                                                             (frame * tone.size() + i) / 44100.0));
            ASSERT_EQ(writer.value()->addAudioSamples(tone), nullptr);
        }
    }
    ASSERT_EQ(writer.value()->finish(), nullptr);
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace TestMedia
