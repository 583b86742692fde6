/*
 * Tables of path texts pin down how a path splits into components and which value, if any, it
 * finds in a parsed JSON document.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>
#include <vector>

#include "Platform/Foundation/PropertyListJSON.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAJSONPath.h"

namespace {

using Path = VKAJSONPath;
using Components = std::vector<Path::Component>;

Path::Component key(const char* text) {
    return Path::Value{text};
}
Path::Component index(std::int64_t value) {
    return Path::Index{value};
}

TEST(JSONPath, ParsesNamesAndOneBasedIndexes) {
    // A number in parentheses is stored less one, so "(1)" becomes 0 and "(0)" becomes -1, while
    // other text there is a name. The smallest 64-bit integer cannot be lowered by one and
    // therefore stays a name. Empty or unpaired parentheses remain part of the name, and in
    // "a(1)b" the text after the closing one is dropped.
    const struct {
        const char* text;
        Components after;
    } cases[] = {
        {"", {}},
        {"items(1).label", {key("items"), index(0), key("label")}},
        {"a(b)", {key("a"), key("b")}},
        {"a()", {key("a()")}},
        {"(3)", {key(""), index(2)}},
        {"a..b", {key("a"), key("b")}},
        {"a(1)b", {key("a"), index(0)}},
        {"a)b(", {key("a)b(")}},
        {"items(+2)", {key("items"), index(1)}},
        {"items(0)", {key("items"), index(-1)}},
        {"items(x)", {key("items"), key("x")}},
        {"items(-9223372036854775808)", {key("items"), key("-9223372036854775808")}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        Components expected{Path::Root{}};
        expected.insert(expected.end(), testCase.after.begin(), testCase.after.end());
        EXPECT_EQ(Path(testCase.text).components(), expected);
    }
}

TEST(JSONPath, ReadsTheValueOrNothing) {
    const auto document = propertyListFromJSON(
        boost::json::parse(R"({"items": [{"label": "qxFirst"}, 2, "three"], "n": 5})"));
    // An empty path returns the address of the document itself, so results point into it and need
    // it alive.
    ASSERT_EQ(Path("").value(document), &document);
    const auto* label = Path("items(1).label").value(document);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(*label->stringValue(), "qxFirst");
    EXPECT_EQ(*Path("items(3)").value(document)->stringValue(), "three");
    // "items(0)" parses to index -1 and finds nothing, "items(4)" is past the three entries, and
    // the others ask a number or an array for something it does not have, or name an absent key.
    for (const char* missing :
         {"items(0)", "items(4)", "n(1)", "items.label", "n.x.y", "items(2).label", "absent"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(Path(missing).value(document), nullptr);
    }
}

}  // namespace
