#pragma once
// UTF-8: appending a scalar value, decoding one sequence, checking a text, and repairing a text
// (or the complete part of a stream's chunk) without dropping what is not well formed.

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

// The length of the well-formed sequence at the start of `text` and its scalar value; 0 when
// the text is empty or does not start with a well-formed sequence (overlong forms, surrogates
// and values above U+10FFFF are not well formed).
std::size_t decodeUTF8Sequence(std::string_view text, char32_t& code);

bool isValidUTF8(std::string_view text);

// How many bytes at the end of `text` (0 to 3) begin a sequence that the next bytes of a stream
// may complete: a reader keeps them for the next chunk instead of judging them now.
std::size_t incompleteUTF8SuffixLength(std::string_view text);

// Appends `text` with each byte that starts no well-formed sequence replaced by U+FFFD.
void appendRepairedUTF8(std::string& out, std::string_view text);
