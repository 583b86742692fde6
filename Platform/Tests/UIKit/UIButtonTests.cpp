// Buttons' values per control state, with the fall-back to the normal state's, and the title
// label that shows the values of the state the button is in.

#include <gtest/gtest.h>

#include "Platform/UIKit/UIControl.h"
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

}  // namespace
