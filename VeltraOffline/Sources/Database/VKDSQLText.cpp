#include "VeltraOffline/Sources/Database/VKDSQLText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>
#include <vector>

#include "Platform/Foundation/ASCII.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

namespace VKDSQLText {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string upper(std::string_view text) {
    return asciiUppercase(std::string(text));
}

[[noreturn]] void refuse(std::string_view what, std::string_view name) {
    throw VKDClientStoreError::create(
        "Invalid " + std::string(what) + " name: " + std::string(name),
        VKDClientStoreErrorCode::clientParsingFailure);
}

std::string quoted(std::string_view text, char quote) {
    std::string result(1, quote);
    for (char c : text) {
        result += c;
        if (c == quote)
            result += quote;
    }
    result += quote;
    return result;
}

}  // namespace

bool isSafeIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 128)
        return false;
    if (!isAsciiLetter(name[0]) && name[0] != '_')
        return false;
    for (char c : name.substr(1)) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_' && c != '.' && c != '-' && c != '$')
            return false;
    }
    return upper(name.substr(0, std::min<std::size_t>(7, name.size()))) != "SQLITE_";
}

void requireIdentifier(std::string_view name, std::string_view what) {
    if (!isSafeIdentifier(name))
        refuse(what, name);
}

std::string quoteIdentifier(std::string_view name) {
    return quoted(name, '"');
}
std::string quoteLiteral(std::string_view text) {
    return quoted(text, '\'');
}

std::string indexEntry(std::string_view entry) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(entry)};
    for (std::string word; stream >> word;)
        words.push_back(word);
    if (words.empty())
        refuse("index entry", entry);
    requireIdentifier(words[0], "index column");
    std::string sql = quoteIdentifier(words[0]);
    std::size_t at = 1;
    if (at < words.size() && upper(words[at]) == "COLLATE") {
        static constexpr std::array collations{"BINARY", "NOCASE", "RTRIM"};
        if (at + 1 >= words.size() || std::find(collations.begin(), collations.end(),
                                                upper(words[at + 1])) == collations.end())
            refuse("index entry", entry);
        sql += " COLLATE " + upper(words[at + 1]);
        at += 2;
    }
    if (at < words.size() && (upper(words[at]) == "ASC" || upper(words[at]) == "DESC")) {
        sql += " " + upper(words[at]);
        ++at;
    }
    if (at != words.size())
        refuse("index entry", entry);
    return sql;
}

std::string requireSearchModule(std::string_view module) {
    std::string name = upper(module);
    if (name != "FTS5" && name != "FTS4" && name != "FTS3")
        refuse("search module", module);
    return asciiLowercase(std::move(name));
}

}  // namespace VKDSQLText
