#pragma once
// ASCII-only letter case. Protocol text (schemes, hosts, header names, selectors) is compared in
// ASCII case; std::tolower would follow the C locale and must not be used for it.

#include <string>
#include <string_view>

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string asciiLowercase(std::string text) {
    for (char& c : text)
        c = asciiLower(c);
    return text;
}

inline std::string asciiLowercase(std::string_view text) {
    return asciiLowercase(std::string(text));
}

inline std::string asciiLowercase(const char* text) {
    return asciiLowercase(std::string(text));
}

inline std::string asciiUppercase(std::string text) {
    for (char& c : text)
        c = asciiUpper(c);
    return text;
}

constexpr bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}
