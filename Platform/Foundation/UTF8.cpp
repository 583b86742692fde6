#include "Platform/Foundation/UTF8.h"

namespace {

// The length a lead byte announces; 0 for a byte that cannot start a sequence.
std::size_t announcedUTF8Length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

}  // namespace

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

bool isValidUTF8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        char32_t code = 0;
        const auto length = decodeUTF8(text.substr(at), code);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::size_t incompleteUTF8SuffixLength(std::string_view text) {
    // A sequence is at most 4 bytes long, so only the last 3 can wait for more.
    const std::size_t limit = text.size() < 3 ? text.size() : 3;
    for (std::size_t back = 1; back <= limit; ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back for its lead
        const std::size_t length = announcedUTF8Length(byte);
        if (length <= back)
            return 0;
        // The bytes so far must be a valid start: decoding them padded with continuation
        // bytes tells whether the stream can still complete them.
        std::string padded(text.substr(text.size() - back));
        padded.append(length - back, static_cast<char>(0x80));
        char32_t code = 0;
        for (unsigned char fill = 0x80; fill <= 0xBF; fill += 0x3F) {
            for (std::size_t k = back; k < length; ++k)
                padded[k] = static_cast<char>(fill);
            if (decodeUTF8(padded, code) == length)
                return back;
        }
        return 0;
    }
    return 0;
}

void appendRepairedUTF8(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    std::size_t plainStart = 0;
    std::size_t i = 0;
    char32_t code = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = decodeUTF8(text.substr(i), code);
        if (length != 0) {
            i += length;
            continue;
        }
        out.append(text.substr(plainStart, i - plainStart));
        out += "\xEF\xBF\xBD";
        plainStart = ++i;
    }
    out.append(text.substr(plainStart));
}
