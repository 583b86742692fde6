/*
 * Orders header names without regard to ASCII case and rewrites them in canonical spelling, the
 * string-returning form delegating to the buffer one.
 */
#include "Platform/URLLoading/HTTPHeaderFields.h"

#include <algorithm>

#include "Platform/Foundation/ASCII.h"

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return asciiLower(x) < asciiLower(y);
    });
}

std::string canonicalHTTPHeaderName(std::string_view name) {
    std::string result(name.size(), '\0');
    writeCanonicalHTTPHeaderName(name, result.data());
    return result;
}

void writeCanonicalHTTPHeaderName(std::string_view name, char* out) {
    bool startOfWord = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Each character is read before its slot is written, so out may alias name. A digit also
        // ends the word start: "x-1a" gives "X-1a".
        const char c = startOfWord ? asciiUpper(name[i]) : asciiLower(name[i]);
        out[i] = c;
        startOfWord = c == '-';
    }
}
