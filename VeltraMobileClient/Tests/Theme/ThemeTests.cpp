/*
 * Tests the theme at two levels. The first tests parse a small definition and check how inherited
 * entries resolve through chains, which overrides are accepted, how items print and how the colour
 * helpers treat odd input. The later ones use the base definition to check that the required key
 * paths are present and that the theme's sections take the right values. Applying a theme replaces
 * the process-wide current one, so those tests apply first and then read a snapshot.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VeltraTheme.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"

namespace {

// The check is not fatal, so a definition that fails to parse is reported here and the test goes
// on with an empty theme rather than reading an empty optional.
VeltraTheme parse(std::string_view json) {
    auto theme = VeltraTheme::parse(json);
    EXPECT_TRUE(theme);
    return theme ? std::move(*theme) : VeltraTheme({});
}

// Gives a readable marker for a missing item, so a failed comparison shows the absence and does
// not dereference a null pointer.
std::string valueAt(const VeltraTheme& theme, std::string_view path) {
    const auto* item = theme.item(path);
    return item ? item->value() : "(absent)";
}

boost::json::object object(std::string_view json) {
    return boost::json::parse(json).as_object();
}

// Entries out of order on purpose: a chain resolves whatever comes first.
constexpr std::string_view definition = R"({
  "base": {
    "colors": {
      "white": {"$type": "literal", "$value": "#FFFFFF"},
      "blue": {"medium": {"$type": "literal", "$value": "#2B6FD6"},
               "odd": {"$type": "inherited", "$value": "base.colors.white"}},
      "number": {"$type": "literal", "$value": 5}
    },
    "palette": {
      "a": {"$type": "inherited", "$value": "base.palette.b"},
      "b": {"$type": "inherited", "$value": "base.colors.blue.medium"},
      "loop-1": {"$type": "inherited", "$value": "base.palette.loop-2"},
      "loop-2": {"$type": "inherited", "$value": "base.palette.loop-1"},
      "orphan": {"$type": "inherited", "$value": "base.palette.nowhere"},
      "fixed": {"$type": "literal", "$value": "#000000"},
      "strange": {"$type": "reference", "$value": "#000000"},
      "empty": {"$type": "literal"}
    },
    "transparency": {"half": {"$type": "literal", "$value": 0.5},
                     "same": {"$type": "inherited", "$value": "base.transparency.half"}},
    "disabled-opacity": {"$type": "literal", "$value": 1}
  },
  "components": {
    "link": {"color": {"$type": "inherited", "$value": "base.palette.a"}},
    "card": {"background": {"$type": "literal", "$value": "white"}},
    "other": {"thing": {"$type": "literal", "$value": "#123456"}}
  }
})";

// The longest chain here is components.link.color to palette.a to palette.b to colors.blue.medium,
// which ends in the literal #2B6FD6. Each step takes its value from the end of the chain.
TEST(VeltraTheme, ParsesChainsAndLeavesCyclesAndOrphansOut) {
    const auto theme = parse(definition);
    EXPECT_EQ(valueAt(theme, "base.palette.a"), "#2B6FD6");
    EXPECT_EQ(valueAt(theme, "base.palette.b"), "#2B6FD6");
    EXPECT_EQ(valueAt(theme, "components.link.color"), "#2B6FD6");
    EXPECT_EQ(valueAt(theme, "base.palette.fixed"), "#000000");
    // Each path is left out for its own reason: two entries that inherit from each other, a target
    // that does not exist, an unknown type, an entry without a value, an inherited entry and a
    // number inside the colors group, and a component outside the accepted ones. One bad entry of
    // these kinds does not remove its neighbours.
    for (const char* absent : {"base.palette.loop-1", "base.palette.loop-2", "base.palette.orphan",
                               "base.palette.strange", "base.palette.empty", "base.colors.blue.odd",
                               "base.colors.number", "components.other.thing"})
        EXPECT_EQ(theme.item(absent), nullptr) << absent;
    // Numbers are held as text like colours are, and inherit in the same way: 0.5 becomes "0.5"
    // and the whole number 1 becomes "1" without a fraction.
    EXPECT_EQ(valueAt(theme, "base.transparency.half"), "0.5");
    EXPECT_EQ(valueAt(theme, "base.transparency.same"), "0.5");
    EXPECT_EQ(valueAt(theme, "base.disabled-opacity"), "1");
    // The value of this item is the word white, so colour names are understood as well as hex
    // text.
    EXPECT_EQ(theme.color("components.card.background"), UIColor::whiteColor());
}

TEST(VeltraTheme, ColorsWithOnePlainTextEntryGiveNoColorsAtAll) {
    const auto theme = parse(
        R"({"base": {"colors": {"white": {"$type": "literal", "$value": "#FFF"}, "x": "#000"}}})");
    // The entry "x" is a bare string where an object with a type and a value is expected. That
    // discards the whole group, including the well-formed "white".
    EXPECT_TRUE(theme.items().empty());
}

// An override attaches to an existing inherited item and is kept there. Later calls add to earlier
// ones and do not start over from the definition.
TEST(VeltraTheme, OverridesReachInheritedItemsOnlyAndOnlyWithUsableValues) {
    auto theme = parse(definition);
    // The overrides may be wrapped in a "Theme" object, as here, or stand at the top level, as in
    // the next call.
    theme.applyOverrides(object(R"({"Theme": {
        "base": {"palette": {"b": "#FF0000", "fixed": "#00FF00", "missing": "#0000FF"}},
        "components": {"link": {"color": "not a colour"}}}})"));
    // b's override is seen by every item below it; the literal and the missing path stay.
    EXPECT_EQ(valueAt(theme, "base.palette.a"), "#FF0000");
    // A literal entry keeps its own value even though the override was a valid colour, and an
    // override for an unknown path creates no item.
    EXPECT_EQ(valueAt(theme, "base.palette.fixed"), "#000000");
    EXPECT_EQ(theme.item("base.palette.missing"), nullptr);
    // The unsupported colour is ignored: the link keeps its inherited value and colour.
    EXPECT_EQ(valueAt(theme, "components.link.color"), "#FF0000");
    EXPECT_TRUE(theme.color("components.link.color"));

    // The raw string needs a delimiter of its own, because the closing parenthesis of rgba() is
    // followed by a quote, which would end a plain raw string early.
    theme.applyOverrides(
        object(R"json({"components": {"link": {"color": "rgba(0, 128, 0, 0.5)"}}})json"));
    EXPECT_EQ(valueAt(theme, "components.link.color"), "rgba(0, 128, 0, 0.5)");

    // A palette holding a number yields no palette overrides; components are still taken.
    theme.applyOverrides(object(R"({"Theme": 3, "base": {"palette": {"b": "#111111", "a": 7}},
        "components": {"link": {"color": "black"}}})"));
    // The number given for "a" spoils the whole palette group, so the usable #111111 for "b" is
    // dropped too and the first override remains. "Theme" is not an object here, so the top level
    // is read instead.
    EXPECT_EQ(valueAt(theme, "base.palette.b"), "#FF0000");
    EXPECT_EQ(valueAt(theme, "components.link.color"), "black");
}

// In the printed form square brackets hold an override, angle brackets hold a literal value, and
// each arrow points to the item inherited from.
TEST(VeltraTheme, TextForm) {
    auto theme = parse(definition);
    theme.applyOverrides(object(R"({"base": {"palette": {"b": "#FF0000"}}})"));
    EXPECT_EQ(theme.item("base.palette.b")->description(),
              "[#FF0000] <- base.colors.blue.medium <#2B6FD6>");
    // The full text prints colors, palette, components and then numbers, with a blank line between
    // the groups. Within a group paths are sorted, so blue.medium comes before white although the
    // definition has them the other way round. Entries that did not resolve are not listed.
    EXPECT_EQ(
        theme.description(),
        "base.colors.blue.medium <#2B6FD6>\nbase.colors.white <#FFFFFF>\n\n"
        "base.palette.a <- base.palette.b [#FF0000] <- base.colors.blue.medium <#2B6FD6>\n"
        "base.palette.b [#FF0000] <- base.colors.blue.medium <#2B6FD6>\n"
        "base.palette.fixed <#000000>\n\n"
        "components.card.background <white>\n"
        "components.link.color <- base.palette.a <- base.palette.b [#FF0000] <- "
        "base.colors.blue.medium <#2B6FD6>\n\n"
        "base.transparency.half <0.5>\nbase.transparency.same <- base.transparency.half <0.5>\n"
        "base.disabled-opacity <1>");
}

TEST(VeltraTheme, ColourArithmeticNeverFails) {
    // Text that is not a hex colour counts as black, with luminance 0, instead of raising an
    // error.
    EXPECT_EQ(VeltraTheme::luminance("not hex"), 0);
    EXPECT_DOUBLE_EQ(VeltraTheme::luminance("#FFFFFF"), 1);
    // Dark on light stays; dark on dark is lifted to brightness 0.75 with its hue.
    EXPECT_EQ(VeltraTheme::adjustedColor("#123E82", "#FFFFFF"), *colorFromHexString("#123E82"));
    // The blue of #000080 is 128 of 255, a brightness of about 0.5. Lifting it to 0.75 changes
    // only the blue component, since red and green are zero.
    const auto lifted = VeltraTheme::adjustedColor("#000080", "#000000");
    EXPECT_EQ(lifted, UIColor::rgba(0, 0, 0.75, 1));
    // Components outside 0 to 255 parse, pack and compare without trouble.
    const auto wild = VeltraTheme::colorFromText("rgba(300, -20, 0, 1)");
    ASSERT_TRUE(wild);
    // The components are clamped when packed: 300 becomes FF, -20 becomes 00, and the alpha of 1
    // becomes the final FF.
    EXPECT_EQ(hexString(*wild), "#FF0000FF");
    // Black on black is the extreme case for lifting, as the colour has no hue or brightness to
    // scale from.
    EXPECT_NO_THROW(VeltraTheme::adjustedColor("#000", "#000"));
    // The whole text has to be a number, so a leading space is refused. So is 1e400, which lies
    // beyond the range of a double.
    EXPECT_EQ(VeltraTheme::numberFromText(" 0.5"), std::nullopt);
    EXPECT_EQ(VeltraTheme::numberFromText("1e400"), std::nullopt);
    EXPECT_EQ(VeltraTheme::numberFromText("0.25"), 0.25);
}

// The current theme is not reset between tests, so a test that reads it has to apply the theme it
// wants first.
class MobileThemeTest : public ::testing::Test {
  protected:
    MobileThemeTest() { registerClientBundle(); }
};

TEST_F(MobileThemeTest, BaseDefinitionHoldsEveryRequiredKeyPath) {
    const auto base = VeltraTheme::makeBase();
    // The count covers colour and number paths together, so adding or removing a required path
    // means changing this total and the 29 further down.
    EXPECT_EQ(MobileTheme::requiredColorPaths().size() + MobileTheme::requiredNumberPaths().size(),
              30u);
    EXPECT_EQ(MobileTheme::missingKeyPaths(base), std::vector<std::string>{});
    const auto partial =
        parse(R"({"base": {"colors": {"white": {"$type": "literal", "$value": "#FFF"}},
        "palette": {"urgent": {"$type": "literal", "$value": "urgent!"}},
        "transparency": {"transparent-2": {"$type": "literal", "$value": "half"}}}})");
    const auto missing = MobileTheme::missingKeyPaths(partial);
    // Only base.colors.white is usable, which leaves 30 - 1 = 29. The other two entries exist but
    // do not read as a colour and a number, and so count as missing.
    EXPECT_EQ(missing.size(), 29u);
    EXPECT_NE(std::find(missing.begin(), missing.end(), "base.palette.urgent"), missing.end());
    EXPECT_NE(std::find(missing.begin(), missing.end(), "base.transparency.transparent-2"),
              missing.end());
    EXPECT_EQ(std::find(missing.begin(), missing.end(), "base.colors.white"), missing.end());
}

TEST_F(MobileThemeTest, SectionsFromTheBaseAndFromOverrides) {
    // Without overrides the theme is built from the base definition alone, whatever an earlier
    // test applied.
    MobileTheme::apply(std::nullopt);
    const auto base = MobileTheme::current();
    EXPECT_EQ(base->navBar.backgroundColor, *colorFromHexString("#123E82"));
    EXPECT_EQ(base->navBar.titleColor, UIColor::whiteColor());
    EXPECT_EQ(base->navBar.titleFont->fontName(), "OpenSans-Regular");
    EXPECT_EQ(base->navBar.titleFont->pointSize(), 18);
    EXPECT_EQ(base->tabBar.activeColor, *colorFromHexString("#8FC1FF"));
    // Unselected tabs take white at 70 percent opacity, so the bar's own colour shows through.
    EXPECT_EQ(base->tabBar.inactiveColor, UIColor::whiteColor().withAlphaComponent(0.7));
    // The disabled state keeps the brand colour and lowers its opacity to 0.4, the same number
    // that location.disabledAlpha holds below.
    EXPECT_EQ(base->checkbox.selectedDisabled.backgroundColor,
              colorFromHexString("#123E82")->withAlphaComponent(0.4));
    EXPECT_EQ(base->lists.titleFont->fontName(), "OpenSans-Semibold");
    EXPECT_EQ(base->toast.backgroundColor, *colorFromHexString("#1F2933"));
    EXPECT_EQ(base->drawer.secondaryButtonTintColor, *colorFromHexString("#123E82"));
    EXPECT_EQ(base->drawer.titleFont->fontName(), "OpenSans-Bold");
    EXPECT_EQ(base->errorBanner.iconBackground, *colorFromHexString("#D91C29"));
    EXPECT_EQ(base->location.disabledAlpha, 0.4);
    EXPECT_EQ(base->recordList.recordLabelFont->pointSize(), 16);
    EXPECT_EQ(base->search.input.focusedBorderColor, *colorFromHexString("#2B6FD6"));
    // Two opacities multiply here, the label's 0.5 and the disabled state's 0.4, which gives black
    // at 0.2.
    EXPECT_EQ(base->formField.labelDisabledColor,
              UIColor::blackColor().withAlphaComponent(0.5 * 0.4));
    EXPECT_EQ(base->form.activityIndicatorSpinnerColor, UIColor::grayColor());
    EXPECT_EQ(base->picker.iconSize.width, 25);
    const auto swipe = MobileTheme::Lists::swipeActionStyle(
        base->lists.swipeActions, VKTSkinButtonFormat::Key::primarySwipeAction);
    ASSERT_TRUE(swipe);
    EXPECT_EQ(swipe->backgroundColor, *colorFromHexString("#2B6FD6"));
    EXPECT_EQ(swipe->foregroundColor(), *colorFromHexString("#FFFFFF"));
    // A key that is not a swipe action has no style, so callers have to handle an empty result.
    EXPECT_EQ(MobileTheme::Lists::swipeActionStyle(base->lists.swipeActions,
                                                   VKTSkinButtonFormat::Key::primary),
              std::nullopt);

    // A light brand colour: the bar's title turns black, and the interactive colour that
    // inherits from the brand follows it; an invalid value leaves the base value in place.
    MobileTheme::apply(
        R"({"base": {"palette": {"brand-primary": "#FFEE88", "app-background": "#GGGGGG"}}})");
    // The new theme is a separate object, so base, taken earlier, can be compared with it side by
    // side.
    const auto light = MobileTheme::current();
    EXPECT_EQ(light->navBar.titleColor, UIColor::blackColor());
    EXPECT_EQ(light->fab.buttonColor, *colorFromHexString("#FFEE88"));
    EXPECT_EQ(light->caseReview.linkColor, *colorFromHexString("#FFEE88"));
    // A light interactive colour on a light background is darkened to stay readable.
    EXPECT_NE(light->drawer.secondaryButtonTintColor, *colorFromHexString("#FFEE88"));
    // #GGGGGG holds no hex digits and is skipped on its own; the valid brand colour in the same
    // palette was still applied.
    EXPECT_EQ(light->placeholder.backgroundColor, base->placeholder.backgroundColor);
    // Readers keep the snapshot they hold.
    EXPECT_EQ(base->navBar.titleColor, UIColor::whiteColor());

    // Three kinds of unusable input: broken JSON, JSON that is not an object, and an object whose
    // components entry is a number.
    for (const char* text : {"not json", "[1, 2]", "{\"Theme\": {\"components\": 5}}"}) {
        MobileTheme::apply(text);
        // The background is that of the base theme and not the pale brand colour applied before,
        // so each call starts from the base definition and does not build on the current theme.
        EXPECT_EQ(MobileTheme::current()->navBar.backgroundColor, base->navBar.backgroundColor)
            << text;
    }
}

}  // namespace
