#pragma once
// The full-text phrase of prefix tokens that the database-backed searches match.

#include <string>

// Words split at blanks, each written as "word"* and joined with " + ": the words in this order,
// next to each other, each the beginning of a token. Quotation marks in a word stay as they are.
inline std::string ftsPrefixPhrase(const std::string& phrase) {
    std::string result;
    std::size_t start = 0;
    while (start <= phrase.size()) {
        auto end = phrase.find(' ', start);
        if (end == std::string::npos)
            end = phrase.size();
        if (end > start) {
            if (!result.empty())
                result += " + ";
            result += "\"" + phrase.substr(start, end - start) + "\"*";
        }
        start = end + 1;
    }
    return result;
}
