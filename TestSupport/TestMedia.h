#pragma once
// Pictures and movies that tests make as they need them, instead of binary fixtures: a test card
// whose corners can be told apart (so a test sees how a picture was turned), as JPEG (with an EXIF
// orientation), PNG or HEIC (x265 through libheif), and short movies encoded with x264 or x265,
// optionally with an AAC sound track.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/UIKit/UIImage.h"

namespace TestMedia {

// Grey, with a red block in the top left corner, a green one top right, a blue one bottom left;
// the blocks are a sixth of the sides.
UIImageBitmap testCard(std::size_t width, std::size_t height);
// The colour that dominates the pixel's block: "red", "green", "blue" or "grey".
std::string blockColour(const UIImagePixel& pixel);
// The colours at the four corners of a bitmap, clockwise from the top left: "red green grey blue"
// for an upright test card.
std::string corners(const UIImageBitmap& bitmap);

std::vector<std::uint8_t> jpeg(std::size_t width, std::size_t height,
                               UIImageOrientation orientation = UIImageOrientation::up,
                               double quality = 0.9);
std::vector<std::uint8_t> png(std::size_t width, std::size_t height);
std::vector<std::uint8_t> heic(std::size_t width, std::size_t height);

enum class VideoCodec { h264, hevc };
struct Movie {
    VideoCodec codec = VideoCodec::h264;
    std::size_t width = 320;
    std::size_t height = 240;
    int frames = 15;  // at 30 frames a second
    bool withAudio = false;
};
// A QuickTime (".mov") or MPEG-4 (".mp4") movie, by the path's extension. HEVC is tagged "hvc1", as
// the platform's camera writes it.
void writeMovie(const std::filesystem::path& path, const Movie& movie);

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

}  // namespace TestMedia
