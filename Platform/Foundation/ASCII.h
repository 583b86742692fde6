#pragma once
// ASCII-only character classes and letter case. Protocol text (schemes, hosts, header names,
// selectors, tokens, numbers) is classified and compared in ASCII; the <cctype> functions follow
// the C locale, take negative chars as undefined behaviour and must not be used for it. Every
// class here answers as its <cctype> namesake does in the "C" locale, and false for bytes above
// 0x7F.

#include <string>
#include <string_view>

constexpr bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool isASCIIUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

constexpr bool isASCIILower(char c) {
    return c >= 'a' && c <= 'z';
}

constexpr bool isASCIIAlpha(char c) {
    return isASCIIUpper(c) || isASCIILower(c);
}

constexpr bool isASCIIAlphanumeric(char c) {
    return isASCIIAlpha(c) || isASCIIDigit(c);
}

constexpr bool isASCIIHexDigit(char c) {
    return isASCIIDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Blank, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool isASCIISpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Blank and tab.
constexpr bool isASCIIBlank(char c) {
    return c == ' ' || c == '\t';
}

// 0x00 to 0x1F and DEL.
constexpr bool isASCIIControl(char c) {
    return (c >= 0 && c < ' ') || c == '\x7F';
}

// The visible characters, 0x21 to 0x7E.
constexpr bool isASCIIGraphic(char c) {
    return c > ' ' && c < '\x7F';
}

// The visible characters and the blank.
constexpr bool isASCIIPrintable(char c) {
    return c >= ' ' && c < '\x7F';
}

// The visible characters that are neither letters nor digits.
constexpr bool isASCIIPunctuation(char c) {
    return isASCIIGraphic(c) && !isASCIIAlphanumeric(c);
}

// 0 to 15 for a hexadecimal digit of either case; -1 for any other character.
constexpr int asciiHexDigitValue(char c) {
    if (isASCIIDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr char asciiLower(char c) {
    return isASCIIUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char asciiUpper(char c) {
    return isASCIILower(c) ? static_cast<char>(c - 'a' + 'A') : c;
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
