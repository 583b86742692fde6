/*
 * Checks fonts and the device identifier through their public calls. Font lookups hand back shared
 * pointers, so comparing two results asks whether they are the same object, not whether they look
 * alike. The lookup that expects nullptr has to come before the name is registered.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIFont.h"
#include "TestSupport/TemporaryHome.h"

namespace {

TEST(UIFont, NamedFontsExistOnlyWhenInstalled) {
    EXPECT_NE(UIFont::fontWithName("ArialMT", 12), nullptr);
    EXPECT_EQ(UIFont::fontWithName("Brand-Regular", 12), nullptr);
    UIFont::registerFont("Brand-Regular");
    auto font = UIFont::fontWithName("Brand-Regular", 12);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pointSize(), 12);
    EXPECT_FALSE(font->isSystemFont());

    auto system = UIFont::systemFont(14, UIFontWeight::bold);
    EXPECT_TRUE(system->isSystemFont());
    EXPECT_EQ(system->weight(), UIFontWeight::bold);
}

// Shared fonts stay as they were made.
static_assert(!std::is_copy_assignable_v<UIFont> && !std::is_move_assignable_v<UIFont>);
// Copy construction stays possible while assignment is ruled out, so a new font can start from an
// existing one but a shared one cannot be overwritten.
static_assert(std::is_copy_constructible_v<UIFont>);

TEST(UIFont, SystemFontsOfOneSizeAndWeightAreOneFontThatResizingCopies) {
    const auto first = UIFont::systemFont(17);
    EXPECT_EQ(UIFont::systemFont(17), first);
    EXPECT_EQ(UIFont::systemFont(17, UIFontWeight::regular), first);
    const auto bold = UIFont::systemFont(17, UIFontWeight::bold);
    EXPECT_NE(bold, first);
    EXPECT_EQ(bold->weight(), UIFontWeight::bold);
    EXPECT_EQ(bold->fontName(), ".SFUI-Bold");
    const auto larger = UIFont::systemFont(18);
    EXPECT_NE(larger, first);
    EXPECT_EQ(larger->pointSize(), 18);

    // The 17-point font is shared, so resizing it in place would also change what systemFont(17)
    // returns; the last two expectations guard against that.
    const auto resized = first->withSize(30);
    EXPECT_NE(resized, first);
    EXPECT_EQ(resized->pointSize(), 30);
    EXPECT_EQ(first->pointSize(), 17);
    EXPECT_EQ(UIFont::systemFont(17)->pointSize(), 17);
    EXPECT_EQ(UIFont::systemFont(17)->fontName(), ".SFUI-Regular");
}

TEST(UIDevice, IdentifierForVendorIsAnUpperCaseUUIDThatStays) {
    TemporaryHome home;
    auto identifier = UIDevice::current().identifierForVendor();
    ASSERT_TRUE(identifier);
    // A UUID in text form is 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(identifier->size(), 36u);
    EXPECT_EQ(identifier->find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(UIDevice::current().identifierForVendor(), identifier);
}

}  // namespace
