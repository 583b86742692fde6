#pragma once
// A text hash that is the same on every platform and in every run: the base-31 polynomial of the
// text's UTF-16 code units, in wrapping 32-bit arithmetic.

#include <cstdint>
#include <string_view>

namespace orvane {

// The text is UTF-8; a malformed sequence counts as U+FFFD.
std::int32_t unifiedHashCode(std::string_view text);

// A hash code's bits as unsigned, for combining hashes in wrapping arithmetic (31 * h + part).
inline std::uint32_t hashBits(std::int32_t hash) {
    return static_cast<std::uint32_t>(hash);
}

}  // namespace orvane
