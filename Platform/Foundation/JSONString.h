#pragma once
// JSON string literals written by hand (where a whole JSON library would be too much, or where
// the output must also be safe inside a script).

#include <string>
#include <string_view>

enum class JSONStringEscaping {
    // As Boost.JSON writes strings: "\"", "\\", \b \f \n \r \t, other control characters as
    // \u00xx, every other byte as it is.
    standard,
    // Also valid inside a script: invalid UTF-8 becomes U+FFFD, and U+2028 and U+2029 (which end a
    // line in older script engines) are escaped.
    scriptSafe,
};

// Appends `text` to `out` as a quoted JSON string.
void appendJSONString(std::string& out, std::string_view text,
                      JSONStringEscaping escaping = JSONStringEscaping::standard);

// `text` as a quoted JSON string.
std::string jsonString(std::string_view text,
                       JSONStringEscaping escaping = JSONStringEscaping::standard);
