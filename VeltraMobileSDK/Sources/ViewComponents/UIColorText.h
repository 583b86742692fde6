#pragma once
// Colours as the skin and the screens write them: "#" with 3, 4, 6 or 8 hexadecimal digits, or
// "rgba(r, g, b, a)" with red, green and blue on 0 to 255 and alpha on 0 to 1; the packed 32-bit
// RRGGBBAA form and its hexadecimal text; perceived brightness and the questions built on it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/UIKit/UIColor.h"

// Nothing for any text that is not "#" followed by 3, 4, 6 or 8 hexadecimal digits.
std::optional<UIColor> colorFromHexString(std::optional<std::string_view> text);
// Nothing unless the text is "rgba(" + four comma-separated numbers + ")" (case-sensitive).
std::optional<UIColor> colorFromRGBAString(std::optional<std::string_view> text);
// Red, green and blue equal: made in the white colour space.
UIColor colorFromRGBA(std::uint32_t rgba);
// For texts written into the program: stops the process when the text is no hexadecimal colour.
UIColor colorWith(std::string_view hexString);

// Components outside 0 to 255 after rounding are clamped to that range.
std::uint32_t rgbaValue(const UIColor& color);
// "#" and eight upper-case hexadecimal digits.
std::string hexString(const UIColor& color);
// (R × 299 + G × 587 + B × 114) / 1000 over the packed bytes scaled to 0 to 1.
double brightness(const UIColor& color);
inline bool isLight(const UIColor& color) {
    return brightness(color) > 0.5;
}
inline bool isDark(const UIColor& color) {
    return !isLight(color);
}
inline bool isTranslucent(const UIColor& color) {
    return color.alpha() < 1;
}
inline bool isClear(const UIColor& color) {
    return color.alpha() == 0;
}
