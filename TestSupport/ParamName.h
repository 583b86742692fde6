#pragma once
// Names the cases of a value-parameterised test, which gtest otherwise names by their index, or
// by the bytes of a struct it cannot print (".../48-byte object <68-73 85-47 ...>"):
//
//     INSTANTIATE_TEST_SUITE_P(Cases, Parsing, ::testing::Values(...),
//                              veltra::testing::paramNameBy(&ParsingCase::text));
//
// A name is the case's text in words run together ("mailto:a@x.org" is "MailtoAXOrg"), at most
// 48 characters, behind the case's index, which keeps names unique: "3MailtoAXOrg". Digits of
// two words, or of the index and the first word, are kept apart by "_" ("1 AND 2" is "4_1AND2"),
// and a text without words is named "Empty" or "Symbols": a name of digits alone would read as
// an index, and ctest would show the case's printed value in its place.
//
// What ctest shows after a name ("# GetParam() = ...") is the case as gtest prints it: give a
// case struct an operator<< that writes its texts through readableText().

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::testing {

inline std::string paramName(std::string_view text, std::size_t index) {
    std::string name = std::to_string(index);
    const std::size_t longest = name.size() + 48;
    bool wordStarts = true;
    bool words = false;
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) {
            wordStarts = true;
            continue;
        }
        const bool apart = digit && name.back() >= '0' && name.back() <= '9' && wordStarts;
        if (name.size() + (apart ? 2 : 1) > longest)
            break;
        if (apart)
            name += '_';
        name += wordStarts && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        wordStarts = false;
        words = true;
    }
    if (!words)
        name += text.empty() ? "Empty" : "Symbols";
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

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
inline bool isUTF8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || at + length > text.size())
            return false;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

// A text as a reader should see it in a test's printed parameter: in double quotes, a quote,
// a backslash, a control character and a byte of no UTF-8 character escaped ("\t", "\x01"),
// other characters as they are.
inline std::string readableText(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        if (byte >= 0x80 && !isUTF8(text.substr(at, length)))
            length = 0;  // this byte alone, escaped
        if (length > 1) {
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        const char c = text[at++];
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// The value-parameterised tests of this executable that a reader of `ctest -N` cannot read, each
// with why: a name that is an index alone (ctest shows the printed value in its place), or a
// value printed as its bytes, with control characters or with bytes of no UTF-8 character.
inline std::vector<std::string> unreadableParameterisedTests() {
    std::vector<std::string> unreadable;
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < tests.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *tests.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            if (!test.value_param())
                continue;
            const std::string full = std::string(suite.name()) + "." + test.name();
            const std::string_view name = test.name();
            const std::string_view last = name.substr(name.rfind('/') + 1);
            if (last.find_first_not_of("0123456789") == std::string_view::npos)
                unreadable.push_back(full + ": named by its index alone");
            const std::string_view value = test.value_param();
            if (value.find("-byte object <") != std::string_view::npos)
                unreadable.push_back(full + ": its value printed as bytes");
            else if (!isUTF8(value))
                unreadable.push_back(full + ": its value has bytes of no UTF-8 character");
            else if (value.find_first_of(std::string_view("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09"
                                                          "\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13"
                                                          "\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d"
                                                          "\x1e\x1f\x7f",
                                                          33)) != std::string_view::npos)
                unreadable.push_back(full + ": its value has control characters");
        }
    }
    return unreadable;
}

}  // namespace veltra::testing
