// Buttons' values per control state, with the fall-back to the normal state's, the title label
// that shows the values of the state the button is in, and the image drawn beside the title.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGraphicsImageContext.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

using S = UIControlState;

std::shared_ptr<UIImage> image(CGFloat width) {
    return std::make_shared<UIImage>(CGSize{width, 1});
}

TEST(UIButtonTest, AStateWithoutItsOwnValueShowsTheNormalStates) {
    auto button = UIButton::make();
    const auto normal = image(1), pressed = image(2), background = image(3);
    button->setTitle("Send", S::normal);
    button->setTitle("Sending", S::highlighted);
    button->setTitleColor(UIColor::blackColor(), S::normal);
    button->setTitleColor(UIColor::grayColor(), S::disabled);
    button->setImage(normal, S::normal);
    button->setImage(pressed, S::selected);
    button->setBackgroundImage(background, S::highlighted);

    struct Case {
        S state;
        std::optional<std::string> title;
        std::optional<UIColor> color;
        std::shared_ptr<UIImage> image;
        std::shared_ptr<UIImage> background;
    };
    const Case cases[] = {
        {S::normal, "Send", UIColor::blackColor(), normal, nullptr},
        {S::highlighted, "Sending", UIColor::blackColor(), normal, background},
        {S::disabled, "Send", UIColor::grayColor(), normal, nullptr},
        {S::selected, "Send", UIColor::blackColor(), pressed, nullptr},
        // A combination without values of its own falls back to normal, not to its parts.
        {S::highlighted | S::selected, "Send", UIColor::blackColor(), normal, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.state));
        EXPECT_EQ(button->title(c.state), c.title);
        EXPECT_EQ(button->titleColor(c.state), c.color);
        EXPECT_EQ(button->image(c.state), c.image);
        EXPECT_EQ(button->backgroundImage(c.state), c.background);
    }
    EXPECT_EQ(button->title(), "Send");
    EXPECT_EQ(button->titleColor(), UIColor::blackColor());

    // Nothing for a state removes its own value; nothing for normal leaves the fall-back empty.
    button->setTitle(std::nullopt, S::highlighted);
    EXPECT_EQ(button->title(S::highlighted), "Send");
    button->setTitle(std::nullopt, S::normal);
    EXPECT_EQ(button->title(S::highlighted), std::nullopt);
}

TEST(UIButtonTest, TheTitleLabelShowsTheValuesOfTheStateTheButtonIsIn) {
    auto button = UIButton::make();
    button->setTitle("Save");
    button->setTitle("Saving", S::highlighted);
    button->setTitleColor(UIColor::whiteColor());
    button->setTitleColor(UIColor::grayColor(), S::disabled);
    auto label = button->titleLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(button->state(), S::normal);
    EXPECT_EQ(label->text(), "Save");
    EXPECT_EQ(label->textColor(), UIColor::whiteColor());

    button->setHighlighted(true);
    EXPECT_EQ(button->state(), S::highlighted);
    EXPECT_EQ(label->text(), "Saving");
    EXPECT_EQ(label->textColor(), UIColor::whiteColor());
    EXPECT_EQ(button->currentTitle(), "Saving");

    button->setHighlighted(false);
    button->setEnabled(false);
    EXPECT_EQ(button->state(), S::disabled);
    EXPECT_EQ(label->text(), "Save");
    EXPECT_EQ(label->textColor(), UIColor::grayColor());

    button->setEnabled(true);
    button->setSelected(true);
    EXPECT_EQ(button->state(), S::selected);
    EXPECT_EQ(label->textColor(), UIColor::whiteColor());

    // A label coloured on its own keeps its colour while the state changes nothing shown.
    label->setTextColor(UIColor::clearColor());
    button->setSelected(false);
    EXPECT_EQ(label->textColor(), UIColor::clearColor());
}

// A multi-line link button gives its title its own width on every layout, as the form's link
// cells do: the same width again must not ask for another layout, or the layout never settles.
class WrappingButton final : public UIButton {
  public:
    void layoutSubviews() override {
        UIButton::layoutSubviews();
        titleLabel()->setFrame(bounds());
        titleLabel()->setPreferredMaxLayoutWidth(bounds().size.width);
    }
};

TEST(UIButtonTest, AButtonGivingItsTitleItsWidthOnEveryLayoutSettles) {
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    auto button = std::make_shared<WrappingButton>();
    button->setTitle("A title long enough to wrap onto a second line of the button");
    button->titleLabel()->setNumberOfLines(0);
    button->setFrame(CGRect::make(16, 40, 358, 40));
    window->addSubview(button);
    window->layoutIfNeeded();
    EXPECT_FALSE(button->needsLayout());
    EXPECT_FALSE(button->titleLabel()->needsLayout());

    // Another width is a change: the label lays out again.
    button->titleLabel()->setPreferredMaxLayoutWidth(200);
    EXPECT_TRUE(button->titleLabel()->needsLayout());
}

// A filled square, drawn the way the client draws its icons.
std::shared_ptr<UIImage> filledSquare(CGFloat side) {
    auto context = UIGraphicsImageContext::begin({side, side}, false, 2);
    context->fill(CGRect::make(0, 0, side, side), UIColor::blackColor());
    return context->image()->withRenderingMode(UIImageRenderingMode::alwaysTemplate);
}

// The columns, in points, that hold pure red pixels; nothing when none does.
std::optional<std::pair<CGFloat, CGFloat>> redColumns(const UIImage& picture) {
    const auto& bitmap = *picture.bitmap();
    std::optional<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t y = 0; y < bitmap.height; ++y)
        for (std::size_t x = 0; x < bitmap.width; ++x)
            if (bitmap.at(x, y) == UIImagePixel{255, 0, 0, 255})
                found = found ? std::pair{std::min(found->first, x), std::max(found->second, x + 1)}
                              : std::pair{x, x + 1};
    if (!found)
        return std::nullopt;
    return std::pair{found->first / picture.scale(), found->second / picture.scale()};
}

TEST(UIButtonTest, TheImageIsDrawnLeadingTheTitleWhetherOrNotATitleLabelWasMade) {
    struct Case {
        const char* name;
        std::optional<std::string> title;
        bool makesLabel;
    };
    const Case cases[] = {
        {"image alone", std::nullopt, false},
        {"image and drawn title", "Attach a file", false},
        {"image and title label", "Attach a file", true},
        // A cancel mark's label stays once the delete icon comes back.
        {"image and emptied title label", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = UIButton::make(CGRect::make(0, 0, 200, 44));
        if (c.makesLabel) {
            button->setTitle("\u2715");
            button->titleLabel()->setFont(UIFont::systemFont(17));
        }
        button->setTitle(c.title);
        button->setTitleColor(UIColor::blackColor());
        button->setImage(filledSquare(20), S::normal);
        button->setTintColor(UIColor::rgba(1, 0, 0));
        button->layoutIfNeeded();
        const auto picture = UIGraphicsImageRenderer(button->bounds().size).image(*button);
        const auto red = redColumns(*picture);
        ASSERT_TRUE(red);
        // Pure red only: an edge between pixels leaves out up to one point.
        EXPECT_NEAR(red->second - red->first, 20, 1);
        if (!c.title) {
            EXPECT_NEAR(red->first, 90, 0.5);  // alone, it is centred
            continue;
        }
        EXPECT_LT(red->first, 90);
        if (c.makesLabel) {
            // The label follows the image, and the two are centred together.
            const CGRect label = button->titleLabel()->frame();
            EXPECT_NEAR(label.origin.x, red->second, 0.5);
            EXPECT_NEAR(red->first, 200 - (label.origin.x + label.size.width), 0.5);
        }
    }
}

TEST(UIButtonTest, TheImageShowsOverTheShapesTheButtonDrawsItself) {
    auto button = UIButton::make(CGRect::make(0, 0, 200, 44));
    button->setTitle("Attach a file");
    button->titleLabel();
    button->setImage(filledSquare(20), S::normal);
    button->setTintColor(UIColor::rgba(1, 0, 0));
    // A dashed frame's fill, as a button drawing its own background adds it.
    CAShapeLayer fill;
    fill.path = CGPath::roundedRectangle(button->bounds(), 4);
    fill.fillColor = UIColor::whiteColor();
    button->layer().shapeSublayers.push_back(fill);
    button->layoutIfNeeded();
    const auto picture = UIGraphicsImageRenderer(button->bounds().size).image(*button);
    EXPECT_TRUE(redColumns(*picture));
}

}  // namespace
