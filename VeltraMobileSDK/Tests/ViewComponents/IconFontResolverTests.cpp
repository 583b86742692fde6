// Icon fonts: the mapping, the glyph table with its "pi pi-" reduction, and the glyph found in a
// real font file for an icon name.

#include <gtest/gtest.h>

#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"

namespace {

// DejaVu Sans stands in for an icon font: it has a check mark and a ballot cross.
constexpr const char* mapping = R"({"iconFonts": {
    "DejaVuSans": {"icons": {
        "pi pi-check": {"code": "\u2713"},
        "times": {"code": "\u2717", "rotation": 45, "scaleX": 2},
        "pi pi-times": {"code": "x"}
    }},
    "NoSuchIconFont": {"icons": {"ghost": {"code": "g"}}}
}})";

class IconFontTest : public WebViewTest {
  protected:
    IconFontTest() : WebViewTest(VKTDiagnosticLevel::warning) {
        resolver.configure(IconFontsMapping::mapping(mapping));
    }
    ~IconFontTest() override { VKTVeltra::shared()->setTargetServerVersion(VKTVersion{8, 5, 0}); }

    IconFontResolver resolver;
};

TEST_F(IconFontTest, FindsTheGlyphOfANameInTheFontFile) {
    auto check = resolver.glyph("check");  // through the "pi pi-" key
    ASSERT_TRUE(check);
    EXPECT_EQ(check->code, "\u2713");
    EXPECT_EQ(check->font->fontName(), "DejaVuSans");
    EXPECT_EQ(check->font->pointSize(), IconFontResolver::systemFontSize);
    auto glyphs = check->font->glyphIndices(check->code);
    ASSERT_TRUE(glyphs);
    EXPECT_GT(glyphs->front(), 0u);
    EXPECT_EQ(check->scale.x, 1);
    EXPECT_FALSE(check->rotation);

    // The exact key wins over the reduced one.
    EXPECT_EQ(resolver.glyph("times")->code, "\u2717");
    EXPECT_EQ(resolver.glyph("pi pi-times")->code, "x");
    EXPECT_EQ(resolver.glyph("times")->scale.x, 2);
    EXPECT_EQ(resolver.glyph("times")->scale.y, 1);
    EXPECT_FALSE(resolver.glyph("ghost"));
    EXPECT_TRUE(
        logged("Font named NoSuchIconFont was present in mapping but could not be "
               "instantiated."));
}

TEST_F(IconFontTest, ConfiguringReplacesTheWholeTable) {
    resolver.configure(IconFontsMapping::mapping(
        R"({"iconFonts": {"DejaVuSans": {"icons": {"plus": {"code": "+"}}}}})"));
    EXPECT_TRUE(resolver.glyph("plus"));
    EXPECT_FALSE(resolver.glyph("check"));
}

TEST_F(IconFontTest, AbsurdNumbersAreIgnoredWithAWarningAndMalformedMappingsThrow) {
    auto parsed = IconFontsMapping::mapping(R"({"iconFonts": {"DejaVuSans": {"icons": {
        "big": {"code": "+", "scaleX": 1e300, "scaleY": "2", "rotation": 90}}}}})");
    const auto& glyph = parsed.iconFonts.at("DejaVuSans").icons.at("big");
    EXPECT_FALSE(glyph.scaleX);
    EXPECT_FALSE(glyph.scaleY);
    EXPECT_EQ(glyph.rotation, 90);
    EXPECT_TRUE(logged("Ignoring the \"scaleX\" of icon big: it is not a usable number."));

    for (const char* bad : {"[]", "{}", R"({"iconFonts": {"F": {"icons": {"a": {}}}}})",
                            R"({"iconFonts": {"F": {"icons": {"a": {"code": 1}}}}})", "{"}) {
        EXPECT_THROW(IconFontsMapping::mapping(bad), CocoaError) << bad;
    }
}

TEST_F(IconFontTest, DrawsImagesAndItemsFromTheGlyph) {
    // The shared resolver draws; give it the same table.
    IconFontResolver::shared()->configure(IconFontsMapping::mapping(mapping));
    auto image = imageWithVeltraIcon("times", {100, 50}, UIColor::blackColor());
    ASSERT_TRUE(image->textDrawing());
    EXPECT_EQ(image->textDrawing()->text, "\u2717");
    EXPECT_EQ(image->textDrawing()->font->pointSize(), 50);
    EXPECT_NEAR(image->textDrawing()->rotationRadians, 0.785398, 1e-5);
    EXPECT_NEAR(imageWithVeltraIcon("check", {50, 100}, UIColor::blackColor())
                    ->textDrawing()
                    ->font->pointSize(),
                50 / 1.28571429, 1e-9);
    EXPECT_TRUE(imageWithVeltraIcon("unknown", {10, 10}, UIColor::blackColor())->isEmpty());

    auto untitled = tabBarItemWithVeltraIcon(std::nullopt, "check");
    EXPECT_EQ(untitled->imageInsets(), (UIEdgeInsets{6, 0, -6, 0}));
    EXPECT_EQ(tabBarItemWithVeltraIcon("Home", "check")->imageInsets(), UIEdgeInsets{});
    auto text = attributedStringWithVeltraIcon("check", 12, UIColor::blackColor(), 1);
    EXPECT_EQ(text.string(), "\u2713");
    EXPECT_TRUE(
        attributedStringWithVeltraIcon("nothing", 12, UIColor::blackColor(), 1).string().empty());

    // Servers below 8.3 draw the icon's name with the legacy font, which is not installed here.
    VKTVeltra::shared()->setTargetServerVersion(VKTVersion{8, 2, 0});
    EXPECT_EQ(IconFontResolver::shared()->text("check"), "check");
    EXPECT_FALSE(IconFontResolver::shared()->font("check", 10));
}

}  // namespace
