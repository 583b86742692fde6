#include "VeltraMobileSDK/Sources/HTTP/VKTSelectorNaming.h"

#include <unicode/unistr.h>

#include <algorithm>

#include "Platform/Foundation/ASCII.h"

namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size())
        return false;
    return equalsIgnoringASCIICase(text.substr(text.size() - suffix.size()), suffix);
}

// The length of the UTF-8 sequence that starts with `lead`.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1;
}

std::string upperCased(std::string_view character) {
    std::string result;
    icu::UnicodeString::fromUTF8(
        icu::StringPiece(character.data(), static_cast<std::int32_t>(character.size())))
        .toUpper()
        .toUTF8String(result);
    return result;
}

}  // namespace

std::size_t VKTSelector::colonCount(std::string_view selector) {
    return static_cast<std::size_t>(std::count(selector.begin(), selector.end(), ':'));
}

std::string VKTSelector::javaScriptName(std::string_view selector) {
    if (endsWithIgnoringCase(selector, ":promise:")) {
        selector.remove_suffix(8);
    } else if (endsWithIgnoringCase(selector, "withpromise:")) {
        selector.remove_suffix(12);
    }
    std::string name;
    bool marked = false;
    for (std::size_t i = 0; i < selector.size();) {
        const std::size_t length =
            std::min(sequenceLength(static_cast<unsigned char>(selector[i])), selector.size() - i);
        const std::string_view character = selector.substr(i, length);
        i += length;
        if (character == ":") {
            marked = true;
            continue;
        }
        name += marked ? upperCased(character) : std::string(character);
        marked = false;
    }
    return name;
}
