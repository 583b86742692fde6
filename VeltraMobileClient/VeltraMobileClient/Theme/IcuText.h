#pragma once
// UTF-8 to ICU's UTF-16 strings and back, for the files that call ICU.

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace icu_text {

inline icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace icu_text
