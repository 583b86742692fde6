#pragma once
// HTTP header fields: names compare without regard to letter case, one value per name.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/ASCII.h"

// Request and response bodies.
using Bytes = std::vector<std::uint8_t>;

struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Inline: most comparisons end at the lengths.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return equalsIgnoringASCIICase(a, b);
}

// Iterates in case-insensitive name order; a lookup with any spelling finds the entry.
using HTTPHeaderFields = std::map<std::string, std::string, CaseInsensitiveLess>;

// The platform's spelling of a received header name: the first letter of each dash-separated
// word upper case, the rest lower case ("www-authenticate" -> "Www-Authenticate").
std::string canonicalHTTPHeaderName(std::string_view name);
// The same spelling written to `out`, which has room for `name` (and may be `name` itself).
void writeCanonicalHTTPHeaderName(std::string_view name, char* out);
