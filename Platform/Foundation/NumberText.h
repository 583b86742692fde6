#pragma once
// Decimal number text read as std::from_chars reads it, but with the range handled: from_chars
// leaves its output untouched when the number does not fit, so an unchecked call turns "1e400"
// into 0.

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

struct ParsedDouble {
    double value = 0;
    std::size_t length = 0;  // the characters read
};

// The number at the start of `text` (std::chars_format::general: no leading '+', no blanks, no
// "0x"). One too large for a double reads as ±infinity, one too small as ±0 or a subnormal, as the
// C library rounds them. Nothing when no number starts there.
std::optional<ParsedDouble> parseDoublePrefix(std::string_view text);

// The whole text as a double, with the range handled as above; nothing when it is not exactly one
// number.
std::optional<double> parseDouble(std::string_view text);

// The whole text as an integer of type I, as std::from_chars reads one: decimal digits, after a
// "-" for a signed type, and nothing else (no "+", no blanks). Nothing for any other text, the
// empty one included, or for a number outside I's range.
template <std::integral I>
std::optional<I> parseDecimal(std::string_view text) {
    I value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The whole text as a signed 32-bit integer: an optional "+" or "-", then decimal digits and
// nothing else. Nothing for any other text, or for a number outside the range.
std::optional<std::int32_t> parseDecimalInt32(std::string_view text);
