#include "VeltraMobileSDK/Sources/Core/VKTAnyCodingKey.h"

#include <fmt/format.h>

std::string VKTQuotedText(const std::string& text) {
    std::string quoted = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '\0':
                quoted += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    quoted += fmt::format("\\u{{{:x}}}", c);
                } else {
                    quoted += static_cast<char>(c);
                }
        }
    }
    return quoted + "\"";
}

std::string VKTAnyCodingKey::debugDescription() const {
    return "AnyCodingKey(" + VKTQuotedText(stringValue) + ")";
}

std::size_t std::hash<VKTAnyCodingKey>::operator()(const VKTAnyCodingKey& key) const noexcept {
    std::size_t seed = std::hash<std::string>()(key.stringValue);
    auto combine = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    combine(key.intValue ? 1 : 0);
    if (key.intValue)
        combine(std::hash<std::int64_t>()(*key.intValue));
    return seed;
}
