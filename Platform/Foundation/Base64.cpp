/*
 * Converts between bytes and Base64 text by regrouping bits, eight to a byte and six to a digit.
 * Encoding indexes kStandard; decoding checks length and padding first, then maps each digit back
 * through digitValue, which must stay the inverse of that table.
 */
#include "Platform/Foundation/Base64.h"

#include <array>

namespace {

constexpr std::string_view kStandard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for a digit of the alphabet, -1 otherwise.
int digitValue(char c, Base64Alphabet alphabet) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || (c == '-' && alphabet == Base64Alphabet::standardOrURLSafe))
        return 62;
    if (c == '/' || (c == '_' && alphabet == Base64Alphabet::standardOrURLSafe))
        return 63;
    return -1;
}

}  // namespace

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (n > 1)
            group |= std::uint32_t{bytes[i + 1]} << 8;
        if (n > 2)
            group |= bytes[i + 2];
        // n bytes yield n + 1 digits and the rest is padding: the single byte 0x4D gives the
        // values 19 and 16, hence "TQ==".
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? kStandard[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text,
                                                      Base64Alphabet alphabet) {
    // At most two are counted; a third "=" stays among the digits and is refused by digitValue.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    if (padding == 0 && text.size() % 4 != 0 && alphabet == Base64Alphabet::standard)
        return std::nullopt;
    if (padding > 0 && text.size() % 4 != 0)
        return std::nullopt;
    const std::string_view digits = text.substr(0, text.size() - padding);
    // One leftover digit carries six bits, too few for a byte.
    if (digits.size() % 4 == 1)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(digits.size() * 3 / 4);
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : digits) {
        const int value = digitValue(c, alphabet);
        if (value < 0)
            return std::nullopt;
        group = (group << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        // For "TQ", 12 bits have gathered at the second digit: the top eight give 0x4D, and the
        // last four are dropped at the end.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(group >> bits));
            group &= (1u << bits) - 1;
        }
    }
    return bytes;
}
