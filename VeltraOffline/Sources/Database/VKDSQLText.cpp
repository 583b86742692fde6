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

std::string upper(std::string_view text) {
    return asciiUppercase(std::string(text));
}

[[noreturn]] void refuse(std::string_view what, std::string_view name) {
    throw VKDClientStoreError::create(
        "Invalid " + std::string(what) + " name: " + std::string(name),
        VKDClientStoreErrorCode::clientParsingFailure);
}

}  // namespace

void requireIdentifier(std::string_view name, std::string_view what) {
    if (!isSafeIdentifier(name))
        refuse(what, name);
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
