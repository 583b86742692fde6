#pragma once
// Names the cases of a value-parameterised test, which gtest otherwise names by their index, or
// by the bytes of a struct it cannot print (".../48-byte object <68-73 85-47 ...>"):
//
//     INSTANTIATE_TEST_SUITE_P(Cases, Parsing, ::testing::Values(...),
//                              veltra::testing::paramNameBy(&ParsingCase::text));
//
// A name is the case's text in words run together ("mailto:a@x.org" is "MailtoAXOrg"), at most
// 48 characters, behind the case's index, which keeps names unique: "3MailtoAXOrg".

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace veltra::testing {

inline std::string paramName(std::string_view text, std::size_t index) {
    std::string name = std::to_string(index);
    const std::size_t longest = name.size() + 48;
    bool wordStarts = true;
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) {
            wordStarts = true;
            continue;
        }
        if (name.size() == longest)
            break;
        name += wordStarts && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        wordStarts = false;
    }
    return name;
}

// The name generator of a case struct whose member `text` (a string or a C string) says what it
// is.
template <class Case, class Text>
auto paramNameBy(Text Case::*text) {
    return [text](const ::testing::TestParamInfo<Case>& info) {
        return paramName(info.param.*text, info.index);
    };
}

}  // namespace veltra::testing
