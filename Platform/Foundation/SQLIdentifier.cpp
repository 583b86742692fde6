/*
 * Checks names against a strict pattern and quotes names and literals for use in SQL text. The
 * quoting functions do not check the name themselves.
 */
#include "Platform/Foundation/SQLIdentifier.h"

#include <algorithm>

#include "Platform/Foundation/ASCII.h"

namespace {

bool isAsciiLetter(char c) {
    // Bytes above 127 fail these ranges whatever the locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string quoted(std::string_view text, char quote) {
    std::string result(1, quote);
    for (char c : text) {
        result += c;
        // A doubled quote stands for one inside the quotes: a"b becomes "a""b".
        if (c == quote)
            result += quote;
    }
    result += quote;
    return result;
}

}  // namespace

bool isSafeSQLIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 128)
        return false;
    if (!isAsciiLetter(name[0]) && name[0] != '_')
        return false;
    for (char c : name.substr(1)) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_' && c != '.' && c != '-' && c != '$')
            return false;
    }
    // A name shorter than the prefix is compared whole and so differs from it.
    return !equalsIgnoringASCIICase(name.substr(0, std::min<std::size_t>(7, name.size())),
                                    "sqlite_");
}

std::string quoteSQLIdentifier(std::string_view name) {
    return quoted(name, '"');
}

std::string quoteSQLLiteral(std::string_view text) {
    return quoted(text, '\'');
}
