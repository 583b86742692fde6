/*
 * Formats with std::to_chars, then adds ".0" unless a point, exponent, inf or nan shows: 52
 * becomes "52.0".
 */
#include "Platform/Foundation/DoubleDescription.h"

#include <charconv>

std::string doubleDescription(double value) {
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    if (text.find_first_of(".enia") == std::string::npos)
        text += ".0";
    return text;
}
