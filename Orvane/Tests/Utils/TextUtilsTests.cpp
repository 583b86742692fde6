// The engine's text helpers.

#include <gtest/gtest.h>

#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Utils/TextUtils.h"

namespace orvane {
namespace {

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

TEST(TextUtils, EscapeJsStringEscapesControlsQuotesAndBackslashes) {
    EXPECT_EQ(escapeJsString("a\"b\\c\n\t\x01\x1f\x7f"), "a\\\"b\\\\c\\n\\t\\u0001\\u001f\\u007f");
    EXPECT_EQ(escapeJsString("\u0085 \u00A0 ' /"), "\\u0085 \u00A0 ' /");
}

TEST(TextUtils, StrictBooleansAndRequiredTexts) {
    EXPECT_TRUE(toBooleanStrict("true"));
    EXPECT_FALSE(toBooleanStrict("false"));
    try {
        toBooleanStrict("True");
        ADD_FAILURE();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Value True cannot be casted to <Boolean>.");
    }
    EXPECT_EQ(requireNotNullOrBlank(" x "), " x ");
    EXPECT_THROW(requireNotNullOrBlank(std::nullopt), IllegalArgumentException);
    EXPECT_THROW(requireNotNullOrBlank(" \t"), IllegalArgumentException);
    EXPECT_EQ(removePropertyAnnotation("@P .Name"), "Name");
    EXPECT_EQ(removePropertyAnnotation("@PName"), "Name");
    EXPECT_EQ(removePropertyAnnotation(".Name"), "Name");
    EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), "414fa339");
}

}  // namespace
}  // namespace orvane
