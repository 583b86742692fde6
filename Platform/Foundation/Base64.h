#pragma once
// Base64 (RFC 4648) encoding and decoding.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Base64Alphabet {
    standard,           // "+" and "/", padding required
    standardOrURLSafe,  // also "-" and "_", padding optional (signed tokens)
};

std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// Nothing when the text is not Base64 of the given alphabet. No blanks or line breaks allowed.
std::optional<std::vector<std::uint8_t>> base64Decode(
    std::string_view text, Base64Alphabet alphabet = Base64Alphabet::standard);
