#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>

#include "Platform/Foundation/PrettyJSON.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/Foundation/XMLText.h"

namespace {

TEST(UTF8, ValidityAndTheTailAStreamMayStillComplete) {
    struct Case {
        std::string text;
        bool valid;
        std::size_t incompleteTail;
    };
    const Case cases[] = {
        {"plain", true, 0},
        {"caf\xC3\xA9", true, 0},
        {"caf\xC3", false, 1},       // é cut after its lead byte
        {"\xE2\x82", false, 2},      // € cut after two of three bytes
        {"\xF0\x9F\x98", false, 3},  // an emoji cut after three of four
        {"\xF0\x9F\x98\x80", true, 0},
        {"\xC0\xAF", false, 0},      // overlong: never valid
        {"\xED\xA0\x80", false, 0},  // a surrogate
        {"\xF4\x90", false, 0},      // above U+10FFFF whatever follows
        {"abc\xFF", false, 0},       // no lead byte
        {"\x80", false, 0},          // a lone continuation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidUTF8(c.text), c.valid);
        EXPECT_EQ(incompleteUTF8SuffixLength(c.text), c.incompleteTail);
    }
}

TEST(UTF8, RepairReplacesEveryBadByteAndKeepsTheRest) {
    std::string out = "x";
    appendRepairedUTF8(out,
                       "a\xFF"
                       "b\xC3\xA9\x80");
    EXPECT_EQ(out,
              "xa\xEF\xBF\xBD"
              "b\xC3\xA9\xEF\xBF\xBD");
}

TEST(PrettyJSON, WritesOneMemberALineInTheObjectsOrder) {
    const auto value = boost::json::parse(
        R"({"b": 1, "a": [true, null, "x\"y"], "empty": {}, "none": [], "n": {"k": 2.5}})");
    EXPECT_EQ(prettyJSON(value),
              "{\n"
              "  \"b\" : 1,\n"
              "  \"a\" : [\n"
              "    true,\n"
              "    null,\n"
              "    \"x\\\"y\"\n"
              "  ],\n"
              "  \"empty\" : {},\n"
              "  \"none\" : [],\n"
              "  \"n\" : {\n"
              "    \"k\" : 2.5E0\n"
              "  }\n"
              "}");
    EXPECT_EQ(boost::json::parse(prettyJSON(value)), value);
    EXPECT_EQ(prettyJSON(boost::json::value("text")), "\"text\"");
}

TEST(XMLText, EscapesTheFivePredefinedEntities) {
    EXPECT_EQ(xmlEscaped(R"(R<1> & "q" 'a')"), "R&lt;1&gt; &amp; &quot;q&quot; &apos;a&apos;");
    EXPECT_EQ(xmlEscaped("caf\xC3\xA9"), "caf\xC3\xA9");
}

}  // namespace
