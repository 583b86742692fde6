/*
 * Checks how a dictionary of CSS-like attributes is turned into a font. A table of cases gives the
 * face name and size expected, or no font, and one more test registers a face of its own and looks
 * it up by family.
 */
#include <gtest/gtest.h>

#include "TestSupport/ParamName.h"
#include "VeltraMobileSDK/Sources/Core/VKTFontStyle.h"

namespace {

struct FontCase {
    // Values are held as std::any, so their exact type matters: the table wraps its texts in
    // std::string.
    UserInfo style;
    const char* fontName;  // null: no font
    double size;
};

// GoogleTest finds this by argument lookup and uses it to show a failing case.
void PrintTo(const FontCase& example, std::ostream* out) {
    for (const auto& [name, value] : example.style) {
        // The pointer form gives null for another type instead of throwing.
        const auto* text = std::any_cast<std::string>(&value);
        *out << name << ": " << (text ? *text : std::string("(not a text)")) << "; ";
    }
    *out << "gives " << (example.fontName ? example.fontName : "no font") << ' ' << example.size;
}

class FontFromStyle : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontFromStyle, MapsTheAttributesToAnInstalledFace) {
    auto font = fontFromStyle(GetParam().style);
    if (!GetParam().fontName) {
        EXPECT_EQ(font, nullptr);
        return;
    }
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontName(), GetParam().fontName);
    EXPECT_EQ(font->pointSize(), GetParam().size);
}

using S = std::string;

// Weight "700" selects bold but the word "bold" does not. An unreadable size counts as 0, while a
// missing size or one that is not a text gives no font.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontFromStyle,
    ::testing::Values(
        FontCase{{{"font-family", S("Arial, sans-serif")}, {"font-size", S("12")}}, "ArialMT", 12},
        FontCase{{{"font-family", S("Times New Roman")},
                  {"font-size", S("14px")},
                  {"font-weight", S("700")}},
                 "TimesNewRomanPS-BoldMT",
                 14},
        FontCase{{{"font-family", S("Arial")}, {"font-size", S("10")}, {"font-style", S("italic")}},
                 "Arial-ItalicMT",
                 10},
        FontCase{
            {{"font-family", S("Helvetica")}, {"font-size", S("9.5")}, {"font-weight", S("300")}},
            "Helvetica-Light",
            9.5},
        FontCase{{{"font-family", S("Courier New")}, {"font-size", S("11")}}, "CourierNewPSMT", 11},
        // Unknown face: the system font; a regular weight first tries "<family>-Regular".
        FontCase{
            {{"font-family", S("Brand Sans")}, {"font-size", S("12")}, {"font-weight", S("700")}},
            ".SFUI-Bold",
            12},
        FontCase{
            {{"font-family", S("Brand Sans")}, {"font-size", S("12")}, {"font-weight", S("bold")}},
            ".SFUI-Regular",
            12},
        FontCase{{{"font-family", S(",")}, {"font-size", S("abc")}}, ".SFUI-Regular", 0},
        FontCase{{{"font-family", S("Arial")}}, nullptr, 0},
        FontCase{{{"font-family", S("Arial")}, {"font-size", 12}}, nullptr, 0}),
    [](const ::testing::TestParamInfo<FontCase>& info) {
        // The index keeps names unique, as several cases expect the same face.
        return veltra::testing::paramName(info.param.fontName ? info.param.fontName : "NoFont",
                                          info.index);
    });

TEST(FontFromStyle, ARegisteredRegularFaceIsFoundUnderItsFamilyName) {
    // No case above uses this family, so registering it leaves their fallbacks alone.
    UIFont::registerFont("Brand Serif-Regular");
    auto font = fontFromStyle({{"font-family", S("Brand Serif")}, {"font-size", S("13")}});
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontName(), "Brand Serif-Regular");
}

}  // namespace
