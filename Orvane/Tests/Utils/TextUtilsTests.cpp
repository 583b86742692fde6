// The engine's text helpers.

#include <gtest/gtest.h>

#include "Orvane/Model/SerializablePage.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Utils/PageAccessors.h"
#include "Orvane/Utils/PageStringifier.h"
#include "Orvane/Utils/TextUtils.h"

namespace orvane {
namespace {

// Names match in any letter case, so "&LT;" decodes like "&lt;", and numeric references may be
// decimal or hexadecimal with either x. What cannot be decoded stays in the text character for
// character and raises no error.
TEST(TextUtils, UnescapeHTMLDecodesReferencesAndKeepsWhatDoesNotDecode) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Tom &amp; Jerry &LT;3&gt;", "Tom & Jerry <3>"},
        {"it&#39;s &#x2F; &#X41;", "it's / A"},
        {"&nbsp;", "\u00A0"},
        {"&unknown; &toolongname; & amp;", "&unknown; &toolongname; & amp;"},
        // A malformed numeric reference keeps the server's message readable.
        {"Value &#xZZ; is &#; wrong", "Value &#xZZ; is &#; wrong"},
        {"&#55357;", "&#55357;"},  // half of a surrogate pair
        {"a&b;c;", "a&b;c;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unescapeHTML(c.text), c.expected) << c.text;
}

// Quotes, backslashes, newline and tab get short escapes, other controls four lowercase hex
// digits. The controls include 0x7f and U+0085, while U+00A0, just past that range, stays as it
// is, like the apostrophe and the slash.
TEST(TextUtils, EscapeJsStringEscapesControlsQuotesAndBackslashes) {
    EXPECT_EQ(escapeJsString("a\"b\\c\n\t\x01\x1f\x7f"), "a\\\"b\\\\c\\n\\t\\u0001\\u001f\\u007f");
    EXPECT_EQ(escapeJsString("\u0085 \u00A0 ' /"), "\\u0085 \u00A0 ' /");
}

TEST(TextUtils, StrictBooleansAndRequiredTexts) {
    EXPECT_TRUE(toBooleanStrict("true"));
    EXPECT_FALSE(toBooleanStrict("false"));
    // The message is part of the contract, so the exception is caught and read; ADD_FAILURE is
    // reached only if nothing was thrown.
    try {
        toBooleanStrict("True");
        ADD_FAILURE();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Value True cannot be casted to <Boolean>.");
    }
    // Blank text is refused, but accepted text comes back untrimmed.
    EXPECT_EQ(requireNotNullOrBlank(" x "), " x ");
    EXPECT_THROW(requireNotNullOrBlank(std::nullopt), IllegalArgumentException);
    EXPECT_THROW(requireNotNullOrBlank(" \t"), IllegalArgumentException);
    // The annotation, the space after it and the leading dot are each optional: all three
    // spellings give "Name".
    EXPECT_EQ(removePropertyAnnotation("@P .Name"), "Name");
    EXPECT_EQ(removePropertyAnnotation("@PName"), "Name");
    EXPECT_EQ(removePropertyAnnotation(".Name"), "Name");
    // The checksum comes back as lowercase hex text without a prefix.
    EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), "414fa339");
}

// The last "[digits]" wins and what follows it is ignored, as the pattern (.*)\[(\d+)\] finds.
TEST(TextUtils, ResolveArraySplitsTheLastIndex) {
    struct Case {
        std::string text;
        std::optional<std::pair<std::string, std::int32_t>> expected;
    };
    const std::vector<Case> cases = {
        {"Items[3]", std::pair<std::string, std::int32_t>{"Items", 3}},
        {"A[1].B[2]", std::pair<std::string, std::int32_t>{"A[1].B", 2}},
        {"Items[3]x", std::pair<std::string, std::int32_t>{"Items", 3}},
        {"A[2][x]", std::pair<std::string, std::int32_t>{"A", 2}},
        {"Items", std::nullopt},
        {"Items[]", std::nullopt},
        {"Items[-1]", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto resolved = resolveArray(c.text);
        // Both sides must agree on having a value before either is read; the expected pair is
        // empty for texts without an index.
        ASSERT_EQ(resolved.has_value(), c.expected.has_value()) << c.text;
        if (resolved) {
            EXPECT_EQ(std::string(resolved->name), c.expected->first) << c.text;
            EXPECT_EQ(resolved->index, c.expected->second) << c.text;
        }
    }
    // The pattern matches here, but the number exceeds the 32-bit maximum of 2147483647. That
    // throws, where a text without an index gives an empty result.
    EXPECT_THROW(resolveArray("Items[3000000000]"), NumberFormatException);
}

TEST(TextUtils, PageTextAccessorsAndTheStringifier) {
    auto list = MutableSerializableList::make();
    list->add(SerializablePageElement(IntPrimitive{1}));
    // An empty optional is a null entry; it keeps its place in the list and is written as null.
    list->add(std::nullopt);
    SerializablePage::Map map;
    map.insertOrAssign("a", SerializablePageElement(StringPrimitive("say \"hi\"\n")));
    map.insertOrAssign("b", SerializablePageElement(list));
    map.insertOrAssign("c", SerializablePageElement(MutableSerializablePage::make()));
    map.insertOrAssign("d", SerializablePageElement(DoublePrimitive{2.5}));
    map.insertOrAssign("e", SerializablePageElement(BooleanPrimitive{true}));
    const SerializablePage page(map);

    // Strings are escaped in the JSON output only; the accessors below return the same text with
    // its real quotes and line break.
    EXPECT_EQ(PageStringifier::shared().stringify(map),
              R"({"a":"say \"hi\"\n","b":[1,null],"c":{},"d":2.5,"e":true})");
    // Numbers and booleans are turned into text as well, not just strings.
    EXPECT_EQ(getStringValue(page, "d"), "2.5");
    EXPECT_EQ(getStringValue(page, "e"), "true");
    EXPECT_EQ(asStringValue(*page.get("a")), "say \"hi\"\n");
    EXPECT_FALSE(asStringValue(*page.get("b")));
    // A list, an object and a missing key all fail alike in getStringValue, whereas asStringValue
    // answers a list with an empty result.
    for (const char* key : {"b", "c", "missing"}) {
        try {
            getStringValue(page, key);
            ADD_FAILURE() << key;
        } catch (const IllegalArgumentException& e) {
            EXPECT_STREQ(e.what(), "Required value was null.") << key;
        }
    }
}

}  // namespace
}  // namespace orvane
