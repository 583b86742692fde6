#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/TextLayout.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"

namespace {

struct Measured {
    const char* name;
    NSAttributedString text;
    TextStyle style;
    CGFloat width = 0;
};

TextStyle styleOf(NSTextAlignment alignment, NSLineBreakMode mode, int lines,
                  CGFloat pointSize = 15) {
    return {UIFont::systemFont(pointSize), std::nullopt, alignment, mode, lines};
}

// An underline that draws nothing still keeps a text out of the sizes kept for reuse, so each of
// these is laid out anew every time it is measured.
NSAttributedString laidOutEveryTime(std::string text) {
    return NSAttributedString(std::move(text),
                              {{NSUnderlineStyleAttributeName, NSUnderlineStyle::none}});
}

const std::string longText =
    "qx a label long enough to wrap over several lines of a narrow field, and more";

// Measurements share what they lay text out with: whatever one text set (a width to wrap at, an
// ellipsis, an alignment, a font) must not reach the next.
TEST(TextMeasurement, ATextMeasuresAlikeWhateverWasMeasuredBeforeIt) {
    const std::vector<Measured> cases = {
        {"one line", laidOutEveryTime(longText),
         styleOf(NSTextAlignment::natural, NSLineBreakMode::byTruncatingTail, 1), 120},
        {"wrapped", laidOutEveryTime(longText),
         styleOf(NSTextAlignment::natural, NSLineBreakMode::byWordWrapping, 0), 120},
        {"by characters", laidOutEveryTime(longText),
         styleOf(NSTextAlignment::natural, NSLineBreakMode::byCharWrapping, 0), 97},
        {"two lines, ellipsis", laidOutEveryTime(longText),
         styleOf(NSTextAlignment::center, NSLineBreakMode::byTruncatingTail, 2), 120},
        {"unwrapped", laidOutEveryTime(longText),
         styleOf(NSTextAlignment::natural, NSLineBreakMode::byWordWrapping, 0), 0},
        {"justified", laidOutEveryTime(longText),
         styleOf(NSTextAlignment::justified, NSLineBreakMode::byWordWrapping, 0), 150},
        {"right, large", laidOutEveryTime(longText),
         styleOf(NSTextAlignment::right, NSLineBreakMode::byTruncatingMiddle, 3, 28), 200},
        {"kerned", NSAttributedString(longText, {{NSKernAttributeName, CGFloat(2)}}),
         styleOf(NSTextAlignment::natural, NSLineBreakMode::byWordWrapping, 0), 0},
        {"empty", laidOutEveryTime(""),
         styleOf(NSTextAlignment::natural, NSLineBreakMode::byWordWrapping, 0, 22), 0},
    };
    // Each case first right after the plainest one, then after every other case.
    const Measured& plainest = cases[4];
    std::vector<CGSize> alone;
    for (const Measured& c : cases) {
        TextLayout::measure(plainest.text, plainest.style, plainest.width);
        alone.push_back(TextLayout::measure(c.text, c.style, c.width));
    }
    EXPECT_GT(alone[1].height, alone[0].height);  // the cases do lay out differently
    EXPECT_GT(alone[4].width, alone[1].width);
    for (const Measured& before : cases) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(std::string(cases[i].name) + " after " + before.name);
            TextLayout::measure(before.text, before.style, before.width);
            const CGSize size = TextLayout::measure(cases[i].text, cases[i].style, cases[i].width);
            EXPECT_EQ(size.width, alone[i].width);
            EXPECT_EQ(size.height, alone[i].height);
        }
    }
}

// Sizes are kept for texts whose attributes only paint (colours): a text that differs in what
// changes its glyphs or their room never takes another's size, and colours change no size.
TEST(TextMeasurement, ColouredTextsShareTheirSizeAndTextsShapedOtherwiseDoNot) {
    const auto style = styleOf(NSTextAlignment::natural, NSLineBreakMode::byWordWrapping, 0);
    const std::string text = "qx Name";
    const CGSize plain = TextLayout::measure(NSAttributedString(text), style);
    const CGSize laidOut = TextLayout::measure(laidOutEveryTime(text), style);
    EXPECT_EQ(plain.width, laidOut.width);
    EXPECT_EQ(plain.height, laidOut.height);

    const UIColor red = UIColor::rgba(1, 0, 0);
    NSAttributedString twoColours(text, {{NSForegroundColorAttributeName, UIColor::rgba(0, 0, 1)}});
    twoColours.addAttributes({{NSForegroundColorAttributeName, red},
                              {NSBackgroundColorAttributeName, UIColor::white(0.5)}},
                             {3, 4});
    for (const NSAttributedString& coloured :
         {NSAttributedString(text, {{NSForegroundColorAttributeName, red}}), twoColours}) {
        const CGSize size = TextLayout::measure(coloured, style);
        EXPECT_EQ(size.width, plain.width);
        EXPECT_EQ(size.height, plain.height);
    }

    struct Shaped {
        const char* name;
        NSAttributedString text;
        bool wider, taller;
    };
    const auto icon = UIImage::make({30, 40});
    NSAttributedString raised(text);
    raised.addAttribute(NSBaselineOffsetAttributeName, CGFloat(12), {3, 4});
    const std::vector<Shaped> shaped = {
        {"kerned", NSAttributedString(text, {{NSKernAttributeName, CGFloat(4)}}), true, false},
        {"a larger font",
         NSAttributedString(text, {{NSFontAttributeName, UIFont::systemFont(30)},
                                   {NSForegroundColorAttributeName, red}}),
         true, true},
        {"partly raised", raised, false, true},
    };
    for (const Shaped& s : shaped) {
        SCOPED_TRACE(s.name);
        const CGSize size = TextLayout::measure(s.text, style);
        EXPECT_EQ(size.width > plain.width, s.wider);
        EXPECT_EQ(size.height > plain.height, s.taller);
    }
    NSAttributedString withIcon(text);
    withIcon.append(NSAttributedString::withAttachment({icon, CGRect::make(0, 0, 30, 40)}));
    NSAttributedString withoutIcon(text);
    withoutIcon.append(NSAttributedString("\xEF\xBF\xBC"));  // the attachment's character alone
    const CGSize iconSize = TextLayout::measure(withIcon, style);
    EXPECT_NE(iconSize.width, TextLayout::measure(withoutIcon, style).width);
    EXPECT_GT(iconSize.height, plain.height);

    // A label's colours likewise leave its size as the plain label's.
    const auto label = UILabel::make();
    label->setFont(style.font);
    label->setNumberOfLines(0);
    label->setText(text);
    const CGSize plainLabel = label->intrinsicContentSize();
    label->setAttributedText(twoColours);
    EXPECT_EQ(label->intrinsicContentSize(), plainLabel);
}

// The system font's face is found by name: registering another file under that name changes the
// face its texts are measured with, from the next measurement on.
TEST(TextMeasurement, AFaceRegisteredUnderTheSystemFontsNameMeasuresItsTextsFromThenOn) {
    const auto openSans = UIFont::fontWithName("OpenSans", 17);
    const auto dejaVu = UIFont::fontWithName("DejaVuSans", 17);
    ASSERT_TRUE(openSans && openSans->filePath() && dejaVu && dejaVu->filePath());
    struct Restore {
        std::string path;
        ~Restore() { UIFont::registerFont("OpenSans", path); }
    } restore{*openSans->filePath()};
    const auto style = styleOf(NSTextAlignment::natural, NSLineBreakMode::byWordWrapping, 0, 17);
    const NSAttributedString text = laidOutEveryTime("qx Wide Mmmm Text");
    const CGSize before = TextLayout::measure(text, style);
    UIFont::registerFont("OpenSans", *dejaVu->filePath());
    const CGSize registered = TextLayout::measure(text, style);
    EXPECT_NE(registered.width, before.width);
    UIFont::registerFont("OpenSans", *openSans->filePath());
    EXPECT_EQ(TextLayout::measure(text, style).width, before.width);
}

}  // namespace
