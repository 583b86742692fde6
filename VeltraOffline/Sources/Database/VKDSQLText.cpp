#include "VeltraOffline/Sources/Database/VKDSQLText.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <vector>

#include "Platform/Foundation/ASCII.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

namespace VKDSQLText {
namespace {

std::string upper(std::string_view text) {
    return asciiUppercase(std::string(text));
}

[[noreturn]] void refuseText(std::string_view message) {
    throw VKDClientStoreError::create(std::string(message),
                                      VKDClientStoreErrorCode::clientParsingFailure);
}

[[noreturn]] void refuse(std::string_view what, std::string_view name) {
    refuseText("Invalid " + std::string(what) + " name: " + std::string(name));
}

// A character of an FTS5 bareword: ASCII letters, digits, "_" and every byte of a multi-byte
// character.
bool isFTS5BarewordCharacter(char c) {
    return static_cast<unsigned char>(c) >= 0x80 || isASCIIAlphanumeric(c) || c == '_';
}

// FTS5's own reading of an option's text: barewords and '…' literals (a quote inside doubled),
// separated by blanks.
bool isFTS5ArgumentList(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
        } else if (text[at] == '\'') {
            for (++at;; ++at) {
                if (at == text.size())
                    return false;
                if (text[at] == '\'') {
                    if (at + 1 < text.size() && text[at + 1] == '\'') {
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
            }
            if (at < text.size() && text[at] != ' ')
                return false;
        } else {
            const std::size_t start = at;
            while (at < text.size() && isFTS5BarewordCharacter(text[at]))
                ++at;
            if (at == start || (at < text.size() && text[at] != ' '))
                return false;
        }
    }
    return true;
}

}  // namespace

void requireIdentifier(std::string_view name, std::string_view what) {
    if (!isSafeIdentifier(name))
        refuse(what, name);
}

void requireTableName(std::string_view name) {
    if (!isSafeIdentifier(name) || name.find('.') != std::string_view::npos)
        refuse("table", name);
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

void requireSearchOptionValue(std::string_view value) {
    // A value with a quote must still read as FTS5's arguments, or the index's creation fails
    // when the response is finished.
    if (value.find_first_of("'\"`") != std::string_view::npos && !isFTS5ArgumentList(value))
        refuseText("Invalid search option value: " + std::string(value));
}

std::string requireSearchModule(std::string_view module) {
    std::string name = upper(module);
    if (name != "FTS5" && name != "FTS4" && name != "FTS3")
        refuse("search module", module);
    return asciiLowercase(std::move(name));
}

}  // namespace VKDSQLText
