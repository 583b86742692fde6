/*
 * Converts colours between text, a packed number with red in the top byte and alpha in the lowest,
 * and UIColor. Hexadecimal text is brought to the packed form and goes through colorFromRGBA,
 * while "rgba(...)" text builds its colour straight from the parsed numbers. The way back starts
 * at rgbaValue, on which both hexString and brightness rest, so both see components already
 * rounded to whole bytes.
 */
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NumberText.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

namespace {

// An unsigned 32-bit number in radix 16, with the optional sign the platform's parser accepts
// (a negative number only reads as zero).
std::optional<std::uint32_t> parseHex(std::string_view digits) {
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = asciiHexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Testing after each digit keeps the 64-bit value from wrapping, however long the text: it
        // is at most 0xFFFFFFFF before the next multiplication by 16.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string_view trimmedOfBlanks(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Scales a component to 0 to 255 with halves rounded away from zero, so 0.5 becomes 127.5 and then
// 128. NaN and infinities give 0 before lround, which has no defined result for them.
std::uint32_t byte(CGFloat component) {
    const float scaled = static_cast<float>(component * 255);
    if (!std::isfinite(scaled))
        return 0;
    const long rounded = std::lround(scaled);
    return static_cast<std::uint32_t>(std::clamp(rounded, 0L, 255L));
}

}  // namespace

std::optional<UIColor> colorFromHexString(std::optional<std::string_view> text) {
    if (!text || text->empty() || text->front() != '#')
        return std::nullopt;
    std::string rest(text->substr(1));
    // The short forms repeat each digit: "f80" becomes "ff8800" and "f808" becomes "ff880088".
    if (rest.size() == 3 || rest.size() == 4) {
        std::string doubled;
        for (char c : rest)
            doubled.append(2, c);
        rest = std::move(doubled);
    }
    std::optional<std::uint32_t> packed;
    if (rest.size() == 6) {
        // Six digits carry no alpha, so they move up one byte and the colour is made opaque:
        // ff8800 becomes 0xFF8800FF.
        if (auto value = parseHex(rest))
            packed = (*value << 8) | 0xFF;
    } else if (rest.size() == 8) {
        packed = parseHex(rest);
    }
    if (!packed)
        return std::nullopt;
    return colorFromRGBA(*packed);
}

std::optional<UIColor> colorFromRGBAString(std::optional<std::string_view> text) {
    constexpr std::string_view prefix = "rgba(";
    // Passing these tests means at least the six characters of "rgba()", so the length computed
    // for the inner part cannot wrap below zero.
    if (!text || text->size() < prefix.size() + 1 || !text->starts_with(prefix) ||
        !text->ends_with(')')) {
        return std::nullopt;
    }
    std::string_view inner = text->substr(prefix.size(), text->size() - prefix.size() - 1);
    std::vector<double> numbers;
    while (true) {
        const auto comma = inner.find(',');
        // Without a further comma the substring runs to the end, which makes this the last number.
        auto number = parseDouble(trimmedOfBlanks(inner.substr(0, comma)));
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
        if (comma == std::string_view::npos)
            break;
        inner.remove_prefix(comma + 1);
    }
    if (numbers.size() != 4)
        return std::nullopt;
    // Alpha is already on 0 to 1 and is not divided: "rgba(255, 0, 51, 0.5)" gives 1, 0, 0.2 and
    // 0.5.
    return UIColor::rgba(numbers[0] / 255, numbers[1] / 255, numbers[2] / 255, numbers[3]);
}

UIColor colorFromRGBA(std::uint32_t rgba) {
    const std::uint32_t red = (rgba >> 24) & 0xFF;
    const std::uint32_t green = (rgba >> 16) & 0xFF;
    const std::uint32_t blue = (rgba >> 8) & 0xFF;
    const CGFloat alpha = (rgba & 0xFF) / 255.0;
    if (red == green && green == blue)
        return UIColor::white(red / 255.0, alpha);
    return UIColor::rgba(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

UIColor colorWith(std::string_view hexString) {
    auto color = colorFromHexString(hexString);
    VKTRequireNotNull(color, "Unable to instantiate color with " + std::string(hexString) + ".");
    return *color;
}

std::uint32_t rgbaValue(const UIColor& color) {
    const auto& c = color.components();
    // These defaults stand when neither case below applies, so such a colour packs as opaque
    // black, 0x000000FF.
    CGFloat red = 0, green = 0, blue = 0, alpha = 1;
    // A monochrome colour holds one level and alpha, so the level is spread over red, green and
    // blue: 0.5 with alpha 1 packs as 0x808080FF.
    if (color.colorSpaceModel() == UIColor::ColorSpaceModel::monochrome && c.size() >= 2) {
        red = green = blue = c[0];
        alpha = c[1];
    } else if (c.size() >= 4) {
        red = c[0];
        green = c[1];
        blue = c[2];
        alpha = c[3];
    }
    return (byte(red) << 24) | (byte(green) << 16) | (byte(blue) << 8) | byte(alpha);
}

std::string hexString(const UIColor& color) {
    // Padding to eight digits keeps leading zeros, so clear black reads "#00000000".
    return fmt::format("#{:08X}", rgbaValue(color));
}

double brightness(const UIColor& color) {
    const std::uint32_t packed = rgbaValue(color);
    const double red = ((packed >> 24) & 0xFF) / 255.0;
    const double green = ((packed >> 16) & 0xFF) / 255.0;
    const double blue = ((packed >> 8) & 0xFF) / 255.0;
    // The weights add up to 1000, so white gives 1 and black 0. Pure green gives 0.587 and counts
    // as light, pure red gives 0.299 and counts as dark; alpha plays no part.
    return (red * 299 + green * 587 + blue * 114) / 1000;
}
