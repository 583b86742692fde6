/*
 * Checks the helpers that name parameterised test cases and print their values. One test asks the
 * helpers for every registered case that reads badly and fails once for each; the others pin the
 * naming and escaping rules with fixed examples.
 */
#include <gtest/gtest.h>

#include "TestSupport/ParamName.h"

namespace {

// ctest lists a parameterised case by its name and its printed value: both must read as what the
// case is.
TEST(ParameterisedTestNames, EveryCaseOfTheEngineReadsAsWhatItIs) {
    for (const std::string& unreadable : veltra::testing::unreadableParameterisedTests())
        ADD_FAILURE() << unreadable;
}

TEST(ParameterisedTestNames, DigitsOfTwoWordsStayApartAndATextWithoutWordsIsNamed) {
    struct Case {
        const char* text;
        std::size_t index;
        const char* name;
    };
    // The index leads, and an underscore parts digits that would otherwise run together: "1 AND 2"
    // at index 4 gives "4_1AND2", not "41AND2".
    for (const Case& c :
         {Case{"mailto:a@x.org", 3, "3MailtoAXOrg"}, Case{"1 AND 2", 4, "4_1AND2"},
          Case{"3 > 2 > 1", 12, "12_3_2_1"}, Case{".Age >= 18", 0, "0Age18"},
          Case{"", 13, "13Empty"}, Case{"@", 14, "14Symbols"}, Case{"'5'", 3, "3_5"}})
        EXPECT_EQ(veltra::testing::paramName(c.text, c.index), c.name) << c.text;
}

TEST(ParameterisedTestNames, ReadableTextEscapesWhatNoReaderSees) {
    struct Case {
        std::string text;
        const char* readable;
    };
    // Valid UTF-8 stays as it is; cut-off, overlong and surrogate sequences are escaped byte by
    // byte.
    for (const Case& c :
         {Case{"@P .Name", R"("@P .Name")"}, Case{"\t.A", R"("\t.A")"},
          Case{"a\"b\\", R"("a\"b\\")"}, Case{std::string("\x01\x7f", 2), R"("\x01\x7F")"},
          Case{"Gr\xc3\xbc\xc3\x9f"
               "e",
               "\"Gr\xc3\xbc\xc3\x9f"
               "e\""},
          Case{"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""}, Case{"\xc3", R"("\xC3")"},
          Case{"\xc0\xaf", R"("\xC0\xAF")"}, Case{"\xed\xa0\x80", R"("\xED\xA0\x80")"}})
        EXPECT_EQ(veltra::testing::readableText(c.text), c.readable);
}

}  // namespace
