#include <gtest/gtest.h>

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

TEST(UIDevice, IdentifierForVendorIsAnUpperCaseUUIDThatStays) {
    TemporaryHome home;
    auto identifier = UIDevice::current().identifierForVendor();
    ASSERT_TRUE(identifier);
    EXPECT_EQ(identifier->size(), 36u);
    EXPECT_EQ(identifier->find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(UIDevice::current().identifierForVendor(), identifier);
}

}  // namespace
