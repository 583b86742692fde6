/*
 * Writes a quoted JSON string by copying runs of bytes that need no change in one piece and
 * putting escapes between them. The scan moves `i` ahead while `plainStart` marks where the
 * pending run began; whatever needs replacing first flushes that run, then restarts it behind
 * itself. Bytes from 0x80 up are decoded only for script-safe output.
 */
#include "Platform/Foundation/JSONString.h"

#include <cstdint>

#include "Platform/Foundation/UTF8.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes exactly four hex digits, so `code` must not exceed 0xFFFF. For 0x2028 the shifts 12, 8, 4
// and 0 give 2, 0, 2 and 8.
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
            // The result can be ignored: the bytes that get here are quotes, backslashes and those
            // below 0x20, which all have an escape.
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
        // Length 0 marks invalid UTF-8: one byte is replaced and decoding resumes at the next, so
        // a bad byte does not swallow valid text after it.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            appendUnicodeEscape(out, code);
            i += length;
        }
        plainStart = i;
    }
    // The run that reaches the end of the text has had nothing after it to flush it.
    flushPlain();
    out.push_back('"');
}

std::string jsonString(std::string_view text, JSONStringEscaping escaping) {
    std::string out;
    appendJSONString(out, text, escaping);
    return out;
}
