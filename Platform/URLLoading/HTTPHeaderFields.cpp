#include "Platform/URLLoading/HTTPHeaderFields.h"

#include <algorithm>

#include "Platform/Foundation/ASCII.h"

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return asciiLower(x) < asciiLower(y);
    });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return equalsIgnoringASCIICase(a, b);
}

std::string canonicalHTTPHeaderName(std::string_view name) {
    std::string result(name);
    bool startOfWord = true;
    for (char& c : result) {
        c = startOfWord ? asciiUpper(c) : asciiLower(c);
        startOfWord = c == '-';
    }
    return result;
}
