#pragma once
// A text hash that is the same on every platform and in every run: the base-31 polynomial of the
// text's UTF-16 code units, in wrapping 32-bit arithmetic.

#include <cstdint>
#include <string_view>

namespace orvane {

// The text is UTF-8; a malformed sequence counts as U+FFFD.
std::int32_t unifiedHashCode(std::string_view text);

}  // namespace orvane
