/*
 * Finds enabled controls that hardly stand out in a screenshot, given the view tree as JSON and
 * the picture as PNG. Each control's frame is scaled to pixels, its colours are counted, and the
 * commonest one is taken as the ground. The best contrast of another colour in the frame against
 * that ground decides whether the control is reported, with its name, frame and ratio.
 */
#include "TestSupport/ScreenContrast.h"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "Platform/UIKit/UIImage.h"

namespace {

// Undoes the sRGB curve, since luminance adds up only in linear light: 0 stays 0, 255 becomes 1,
// and a middle 128 is only about 0.22.
double channelLuminance(unsigned value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// `rgb` is 0xRRGGBB. The weights sum to 1, so black gives 0 and white gives 1.
double luminance(unsigned rgb) {
    return 0.2126 * channelLuminance(rgb >> 16 & 0xff) +
           0.7152 * channelLuminance(rgb >> 8 & 0xff) + 0.0722 * channelLuminance(rgb & 0xff);
}

// Smaller than a finger's tap, a control is no place to look for ink.
constexpr double smallestSide = 8;

// An entry of kind "button" with the id "ok" and the text "OK" is named: button id "ok" text "OK".
std::string nameOf(const boost::json::object& entry) {
    std::string name = entry.contains("kind") ? std::string(entry.at("kind").as_string()) : "view";
    for (const char* key : {"id", "text"}) {
        if (const auto* value = entry.if_contains(key); value && value->is_string())
            name += fmt::format(" {} \"{}\"", key, std::string_view(value->as_string()));
    }
    return name;
}

}  // namespace

// The order of the colours does not matter. Equal colours give 1, and black on white gives 1.05 /
// 0.05 = 21, the largest ratio.
double contrastRatio(unsigned first, unsigned second) {
    const double a = luminance(first), b = luminance(second);
    const double darker = std::min(a, b), lighter = std::max(a, b);
    return (lighter + 0.05) / (darker + 0.05);
}

std::vector<std::string> faintControls(const std::string& tree, const std::string& png) {
    std::vector<std::string> faint;
    boost::system::error_code error;
    const auto parsed = boost::json::parse(tree, error);
    const auto* views =
        !error && parsed.is_object() ? parsed.as_object().if_contains("views") : nullptr;
    const auto image = UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
    // Unusable input is answered with a line of its own, because an empty list would read as no
    // faint control found.
    if (!views || !views->is_array() || !image || !image->bitmap())
        return {"no view tree or no picture to look at"};
    const auto& bitmap = *image->bitmap();
    // Frames are measured on a screen 390 wide: a picture 1170 pixels wide gives 3, so a control
    // at x 16 starts at column 48.
    const double scale = double(bitmap.width) / 390;
    for (const auto& value : views->as_array()) {
        if (!value.is_object())
            continue;
        const auto& entry = value.as_object();
        // The controls: what the tree says is enabled or not, a finger reaches and has a frame.
        const auto* enabled = entry.if_contains("enabled");
        const auto* frame = entry.if_contains("frame");
        // "covered" excludes an entry by being present, whatever its value. The frame must hold
        // four values, read below as x, y, width and height.
        if (!enabled || !enabled->is_bool() || !enabled->get_bool() || entry.contains("covered") ||
            !frame || !frame->is_array() || frame->as_array().size() != 4)
            continue;
        // A text entry that shows nothing yet (the PIN's circles before a digit, an empty field
        // its label names) has no ink of its own to look for.
        if (const auto* text = entry.if_contains("text");
            text && text->is_string() && text->as_string().empty())
            continue;
        const auto& at = frame->as_array();
        const double x = at[0].to_number<double>(), y = at[1].to_number<double>();
        const double width = at[2].to_number<double>(), height = at[3].to_number<double>();
        // Clamped to the picture, so the loops below never read outside the bitmap. A frame that
        // lies wholly off the screen shrinks to an empty range.
        const auto pixel = [&](double points, std::size_t limit) {
            return std::min<std::size_t>(limit, std::size_t(std::max(0.0, points * scale)));
        };
        const auto left = pixel(x, bitmap.width), right = pixel(x + width, bitmap.width);
        const auto top = pixel(y, bitmap.height), bottom = pixel(y + height, bitmap.height);
        // Measured after the clamping, so only the part inside the picture counts: at a scale of
        // 3, fewer than 24 pixels either way leaves the control out.
        if (double(right - left) < smallestSide * scale ||
            double(bottom - top) < smallestSide * scale)
            continue;
        // The ground is the colour most of the frame shows; the ink, the pixel farthest from it.
        std::unordered_map<unsigned, std::size_t> counts;
        for (auto row = top; row < bottom; ++row) {
            for (auto column = left; column < right; ++column) {
                const auto& p = bitmap.at(column, row);
                ++counts[unsigned(p.red) << 16 | unsigned(p.green) << 8 | p.blue];
            }
        }
        const auto ground =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        // 1 is the ratio of a colour to itself, so a frame filled with a single colour is rated
        // 1.00. One pixel of a strong colour is enough to raise the result, as the counts play no
        // part here.
        double best = 1;
        for (const auto& [colour, count] : counts)
            best = std::max(best, contrastRatio(colour, ground));
        if (best < controlContrast)
            faint.push_back(fmt::format("{} at [{}, {}, {}, {}]: contrast {:.2f} on #{:06x}",
                                        nameOf(entry), x, y, width, height, best, ground));
    }
    return faint;
}
