// A case tab's title: plain, or behind the error icon while its item has an error; shrunk to
// fit a narrow tab.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

class CaseTabsTest : public VeltraTest {
  protected:
    CaseTabsTest() {
        registerClientBundle();
        // The theme's error icon, in the font the demo bundle maps it to.
        IconFontResolver::shared()->configure(IconFontsMapping::mapping(
            R"({"iconFonts": {"FontAwesome": {"icons": {"pi pi-error-filled": {"code": "\uf06a"}}}}})"));
    }
    ~CaseTabsTest() override { IconFontResolver::shared()->configure(IconFontsMapping{}); }
};

// Whether a pixel of the picture between the columns (points) is near the colour.
bool showsColorBetween(const UIImage& picture, const UIColor& color, CGFloat left, CGFloat right) {
    const auto& bitmap = *picture.bitmap();
    const auto& parts = color.components();
    const bool grey = color.colorSpaceModel() == UIColor::ColorSpaceModel::monochrome;
    const CGFloat red = parts[0], green = grey ? parts[0] : parts[1],
                  blue = grey ? parts[0] : parts[2];
    const auto near = [](std::uint8_t value, CGFloat wanted) {
        return std::abs(int(value) - int(std::lround(wanted * 255))) <= 24;
    };
    for (std::size_t y = 0; y < bitmap.height; ++y) {
        for (auto x = std::size_t(left * picture.scale());
             x < std::min(bitmap.width, std::size_t(right * picture.scale())); ++x) {
            const auto pixel = bitmap.at(x, y);
            if (pixel.alpha > 200 && near(pixel.red, red) && near(pixel.green, green) &&
                near(pixel.blue, blue))
                return true;
        }
    }
    return false;
}

TEST_F(CaseTabsTest, ATabWithAnErrorShowsTheErrorIconASpaceAndItsTitle) {
    struct Case {
        std::string title;
        bool hasError;
        std::string shown;
    };
    const auto& field = MobileTheme::current()->formField;
    const auto font = UIFont::systemFont(14, UIFontWeight::bold);
    for (const auto& c : {Case{"qxDetails", true, "\uFFFC qxDetails"}, Case{"", true, "\uFFFC "},
                          Case{"qxDetails", false, "qxDetails"}}) {
        SCOPED_TRACE(c.shown);
        auto tab = CaseTabView::make();
        tab->setConfiguration(CaseTabView::Configuration{UIColor::blackColor(),
                                                         UIColor::grayColor(), font, font, 16});
        tab->configure(CaseTabItem(c.title, c.hasError));
        auto& label = *tab->titleLabel();
        EXPECT_EQ(label.displayedText().string(), c.shown);
        // A tab narrower than its title draws it smaller rather than cut.
        EXPECT_TRUE(label.adjustsFontSizeToFitWidth());
        EXPECT_EQ(tab->hasErrorMark(), c.hasError);
        if (!c.hasError)
            continue;
        const auto attachments = label.attributedText()->attachments();
        ASSERT_EQ(attachments.size(), 1u);
        EXPECT_EQ(attachments[0].first, 0u);
        const auto& mark = attachments[0].second;
        EXPECT_EQ(mark.bounds, CGRect::make(0, 16 - UILabel::lineHeight(*font), 16, 16));
        ASSERT_TRUE(mark.image);
        EXPECT_EQ(mark.image->size(), (CGSize{16, 16}));

        // The icon takes its room at the start of the line, drawn in the required colour.
        auto plain = UILabel::make();
        plain->setFont(font);
        plain->setText(" " + c.title);
        const CGSize size = label.intrinsicContentSize();
        EXPECT_NEAR(size.width, 16 + plain->intrinsicContentSize().width, 1);
        auto shown = UILabel::make();
        shown->setFrame(CGRect::make(0, 0, size.width, size.height));
        shown->setFont(font);
        shown->setAttributedText(label.attributedText());
        const auto picture = UIGraphicsImageRenderer(shown->bounds().size).image(*shown);
        EXPECT_TRUE(showsColorBetween(*picture, field.requiredColor, 0, 16));
        EXPECT_FALSE(showsColorBetween(*picture, field.requiredColor, 17, size.width));
    }
}

}  // namespace
