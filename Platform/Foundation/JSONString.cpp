#include "Platform/Foundation/JSONString.h"

#include <cstdint>

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, char32_t code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kHex[(code >> shift) & 0xF]);
}

// The escape of an ASCII byte, or nothing when it stands as it is.
bool appendASCIIEscape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '"':
            out += "\\\"";
            return true;
        case '\\':
            out += "\\\\";
            return true;
        case '\b':
            out += "\\b";
            return true;
        case '\f':
            out += "\\f";
            return true;
        case '\n':
            out += "\\n";
            return true;
        case '\r':
            out += "\\r";
            return true;
        case '\t':
            out += "\\t";
            return true;
        default:
            if (byte < 0x20) {
                appendUnicodeEscape(out, byte);
                return true;
            }
            return false;
    }
}

// The length of the well-formed UTF-8 sequence at the start of `text` (whose first byte is not
// ASCII) and its code point; 0 when it is not well formed.
std::size_t decodeUTF8(std::string_view text, char32_t& code) {
    const auto byte = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    if (byte >= 0xC2 && byte <= 0xDF) {
        length = 2;
        code = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        length = 3;
        code = byte & 0x0F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        length = 4;
        code = byte & 0x07;
    } else {
        return 0;
    }
    if (length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

void appendJSONString(std::string& out, std::string_view text, JSONStringEscaping escaping) {
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    std::size_t plainStart = 0;
    std::size_t i = 0;
    auto flushPlain = [&] { out.append(text.substr(plainStart, i - plainStart)); };
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte >= 0x20 && byte != '"' && byte != '\\') {
                ++i;
                continue;
            }
            flushPlain();
            appendASCIIEscape(out, byte);
            plainStart = ++i;
            continue;
        }
        if (escaping == JSONStringEscaping::standard) {
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = decodeUTF8(text.substr(i), code);
        if (length != 0 && code != 0x2028 && code != 0x2029) {
            i += length;
            continue;
        }
        flushPlain();
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            appendUnicodeEscape(out, code);
            i += length;
        }
        plainStart = i;
    }
    flushPlain();
    out.push_back('"');
}

std::string jsonString(std::string_view text, JSONStringEscaping escaping) {
    std::string out;
    appendJSONString(out, text, escaping);
    return out;
}
