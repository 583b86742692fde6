/*
 * Decodes the UTF-8 text one code point at a time and folds the matching UTF-16 units straight
 * into the hash, without building a UTF-16 copy.
 */
#include "Orvane/DataKernel/UnifiedHashCode.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace orvane {

std::int32_t unifiedHashCode(std::string_view text) {
    std::uint32_t h = 0;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        if (s[i] < 0x80) {
            h = 31 * h + s[i++];
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            c = 0xFFFD;
        }
        // Code points above U+FFFF count as two units: U+1F600 adds 0xD83D, then 0xDE00.
        if (U16_LENGTH(c) == 1) {
            h = 31 * h + static_cast<std::uint32_t>(c);
        } else {
            h = 31 * h + U16_LEAD(c);
            h = 31 * h + U16_TRAIL(c);
        }
    }
    return static_cast<std::int32_t>(h);
}

}  // namespace orvane
