#pragma once
// UTF-8: appending a Unicode scalar value, decoding one sequence, checking a whole text.

#include <cstddef>
#include <string>
#include <string_view>

inline void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at the start of `text` (whose first byte is not
// ASCII) and its code point; 0 when it is not well formed (overlong forms, surrogates and values
// above U+10FFFF are not).
std::size_t decodeUTF8(std::string_view text, char32_t& code);

// Whether the whole text is well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
bool isValidUTF8(std::string_view text);
