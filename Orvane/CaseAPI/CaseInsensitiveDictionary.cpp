/*
 * Lower-cases dictionary keys, byte by byte for pure ASCII and through ICU for all other text.
 */
#include "Orvane/CaseAPI/CaseInsensitiveDictionary.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/ASCII.h"

namespace orvane {

std::string caseInsensitiveKey(std::string_view key) {
    const bool ascii = std::all_of(key.begin(), key.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return asciiLowercase(key);
    std::string lowered;
    // The root locale keeps "I" lowering to "i"; Turkish rules would give a dotless letter.
    icu::UnicodeString::fromUTF8(icu::StringPiece(key.data(), static_cast<int32_t>(key.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lowered);
    return lowered;
}

}  // namespace orvane
