#pragma once

#include <algorithm>
#include <string_view>

namespace orvane {

// Empty or only white space (the ASCII blanks and the information separators).
inline bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f');
    });
}

}  // namespace orvane
