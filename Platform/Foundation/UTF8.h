#pragma once
// UTF-8: appending and decoding characters, telling well-formed text, repairing a text (or the
// complete part of a stream's chunk) without dropping what is not well formed, finding character
// boundaries, and converting UTF-16 counts and indices (the units in which attributed strings
// count text) to UTF-8 offsets.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF, no
// sequence cut short.
bool isValidUTF8(std::string_view text);

// How many bytes at the end of `text` (0 to 3) begin a sequence that the next bytes of a stream
// may complete: a reader keeps them for the next chunk instead of judging them now.
std::size_t incompleteUTF8SuffixLength(std::string_view text);

// Appends `text` with each byte that starts no well-formed sequence replaced by U+FFFD.
void appendRepairedUTF8(std::string& out, std::string_view text);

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

// Decodes the first character of `text` and removes it; nothing (text unchanged) for malformed
// UTF-8.
inline std::optional<char32_t> decodeUTF8(std::string_view& text) {
    if (text.empty())
        return std::nullopt;
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80) {
        text.remove_prefix(1);
        return lead;
    }
    char32_t code = 0;
    const std::size_t length = decodeUTF8(text, code);
    if (length == 0)
        return std::nullopt;
    text.remove_prefix(length);
    return code;
}

// The offset of the first byte of the character that holds byte `offset` of `text` (clamped to
// the end): where text may be cut without splitting a character. A continuation byte that no
// well-formed sequence holds stands alone.
inline std::size_t utf8CharacterStart(std::string_view text, std::size_t offset) {
    const auto continues = [&](std::size_t at) {
        return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    offset = std::min(offset, text.size());
    if (offset == text.size() || !continues(offset))
        return offset;
    for (std::size_t back = 1; back <= 3 && back <= offset; ++back) {
        const std::size_t start = offset - back;
        if (continues(start))
            continue;
        char32_t code = 0;
        const bool holds = static_cast<unsigned char>(text[start]) >= 0x80 &&
                           decodeUTF8(text.substr(start), code) > back;
        return holds ? start : offset;
    }
    return offset;
}

// The length in bytes of the first character of `text`: 0 for the empty text, 1 for an ASCII
// character and for a byte that starts no well-formed sequence.
inline std::size_t utf8CharacterLength(std::string_view text) {
    if (text.empty())
        return 0;
    if (static_cast<unsigned char>(text.front()) < 0x80)
        return 1;
    char32_t code = 0;
    return std::max<std::size_t>(decodeUTF8(text, code), 1);
}

// The number of characters of `text`, each counted as utf8CharacterLength() delimits it.
inline std::size_t utf8CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (; !text.empty(); ++count)
        text.remove_prefix(utf8CharacterLength(text));
    return count;
}

// The offset of the character that ends at `at` (or begins there): the whole sequence, over its
// continuation bytes; 0 (the text's size) at the start (end).
inline std::size_t utf8PreviousCharacter(std::string_view text, std::size_t at) {
    if (at == 0)
        return 0;
    return utf8CharacterStart(text, std::min(at, text.size()) - 1);
}
inline std::size_t utf8NextCharacter(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return text.size();
    return at + utf8CharacterLength(text.substr(at));
}

// The text's length in UTF-16 code units (a malformed byte counts as one unit).
inline std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    while (!text.empty()) {
        const auto c = decodeUTF8(text);
        if (!c)
            text.remove_prefix(1);
        units += c && *c >= 0x10000 ? 2 : 1;
    }
    return units;
}

// The same for text known to be well-formed (checked when it was decoded): every byte that does
// not continue a sequence starts a character, and a four-byte one counts two units.
inline std::size_t utf16LengthOfValidUTF8(std::string_view text) {
    std::size_t units = 0;
    for (const unsigned char byte : text)
        units += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
    return units;
}

// The UTF-16 index of a byte offset in UTF-8 text (an offset inside a character counts from the
// character's start; clamped to the end).
inline std::size_t utf16IndexOfUTF8Offset(std::string_view text, std::size_t offset) {
    return utf16Length(text.substr(0, std::min(offset, text.size())));
}

// The byte offset in UTF-8 text of a UTF-16 index (clamped to the end; an index inside a
// surrogate pair gives the character's start).
inline std::size_t utf8OffsetOfUTF16Index(std::string_view text, std::size_t index) {
    const std::size_t size = text.size();
    std::size_t units = 0;
    while (!text.empty()) {
        std::string_view rest = text;
        const auto c = decodeUTF8(rest);
        const std::size_t width = c && *c >= 0x10000 ? 2 : 1;
        if (units + width > index)
            break;
        units += width;
        text = c ? rest : text.substr(1);
    }
    return size - text.size();
}
