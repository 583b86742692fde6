// Icon fonts: the mapping, the glyph table with its "pi pi-" reduction, the glyph found in a real
// font file for an icon name, and its pixels drawn and tinted.

#include <gtest/gtest.h>

#include "Platform/UIKit/UIScreen.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"

namespace {

// DejaVu Sans stands in for an icon font: it has a check mark, a ballot cross and a full block
// (a rectangle whose pixels are easy to check).
constexpr const char* mapping = R"({"iconFonts": {
    "DejaVuSans": {"icons": {
        "pi pi-check": {"code": "\u2713"},
        "times": {"code": "\u2717", "rotation": 45, "scaleX": 2},
        "pi pi-times": {"code": "x"},
        "block": {"code": "\u2588"},
        "wideBlock": {"code": "\u2588", "scaleX": 2}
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

// The width in pixels of what covers more than half of the middle row.
std::size_t middleRowCoverage(const UIImageBitmap& bitmap) {
    std::size_t covered = 0;
    for (std::size_t x = 0; x < bitmap.width; ++x)
        covered += bitmap.at(x, bitmap.height / 2).alpha > 127 ? 1 : 0;
    return covered;
}

TEST_F(IconFontTest, IconImagesHoldTheGlyphsPixelsAndTintingRecoloursThem) {
    IconFontResolver::shared()->configure(IconFontsMapping::mapping(mapping));
    auto image = imageWithVeltraIcon("block", {60, 30}, UIColor::blackColor());
    EXPECT_EQ(image->size(), (CGSize{60, 30}));
    EXPECT_EQ(image->scale(), UIScreen::mainScreenScale());
    ASSERT_TRUE(image->bitmap());
    const auto& bitmap = *image->bitmap();
    ASSERT_EQ(bitmap.width, static_cast<std::size_t>(60 * image->scale()));
    EXPECT_EQ(bitmap.at(bitmap.width / 2, bitmap.height / 2), (UIImagePixel{0, 0, 0, 255}));
    EXPECT_EQ(bitmap.at(0, 0).alpha, 0);
    // Drawn at font size 30: the block is as wide as its advance, and twice as wide scaled by 2.
    const double advance = *UIFont::fontWithName("DejaVuSans", 30)->advanceWidth("\u2588");
    const auto width = middleRowCoverage(bitmap);
    EXPECT_NEAR(static_cast<double>(width), advance * image->scale(), 2);
    auto wide = imageWithVeltraIcon("wideBlock", {60, 30}, UIColor::blackColor());
    EXPECT_NEAR(static_cast<double>(middleRowCoverage(*wide->bitmap())), 2.0 * width, 3);

    // Tinting keeps the shape and its edges and takes the colour everywhere.
    auto tinted = imageWithTint(image, UIColor::rgba(0, 0, 1));
    ASSERT_TRUE(tinted && tinted != image && tinted->bitmap());
    EXPECT_EQ(tinted->size(), image->size());
    const auto& recoloured = *tinted->bitmap();
    ASSERT_EQ(recoloured.pixels.size(), bitmap.pixels.size());
    std::size_t partial = 0;
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
        const auto before = bitmap.pixels[i], after = recoloured.pixels[i];
        EXPECT_NEAR(after.alpha, before.alpha, 1) << i;
        if (after.alpha > 0) {
            EXPECT_EQ(after, (UIImagePixel{0, 0, 255, after.alpha})) << i;
        }
        partial += before.alpha > 0 && before.alpha < 255 ? 1 : 0;
    }
    EXPECT_GT(partial, 0u);  // anti-aliased edges were there to keep

    // An image that was never drawn has no pixels to mask with: it comes back as it is.
    auto named = UIImage::make({10, 10});
    EXPECT_EQ(imageWithTint(named, UIColor::blackColor()), named);
}

}  // namespace
