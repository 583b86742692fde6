// Two places where the layout engine reads more than constraints: a view pinned to the keyboard
// guide, which stands on the bottom safe area while the keyboard is down, and a scroll view whose
// content is pinned along one axis only, which still takes that axis's content size.

#include <gtest/gtest.h>

#include <optional>

#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"

namespace {

std::shared_ptr<UIView> pinnedView(const std::shared_ptr<UIView>& parent) {
    auto view = UIView::make();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(view);
    return view;
}

class LayoutGuideEdge : public ::testing::Test {
  protected:
    ~LayoutGuideEdge() override {
        for (const auto& constraint : NSLayoutConstraint::activeConstraints())
            constraint->setActive(false);
        UIKeyboard::setFrameInScreen(std::nullopt);
    }
};

TEST_F(LayoutGuideEdge, AViewOnTheKeyboardGuideStandsOnTheSafeAreaWhileTheKeyboardIsDown) {
    const auto controller = UIViewController::make();
    const auto root = controller->view();
    root->setFrame(CGRect::make(0, 0, 390, 844));
    controller->setAdditionalSafeAreaInsets({0, 0, 34, 0});
    auto bar = pinnedView(root);
    NSLayoutConstraint::activate({
        bar->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        bar->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        bar->heightAnchor().constraintEqualToConstant(44),
        bar->bottomAnchor().constraintEqualTo(root->keyboardLayoutGuide().topAnchor()),
    });

    struct Case {
        const char* name;
        std::optional<CGRect> keyboard;
        CGFloat barBottom;
    };
    const Case cases[] = {
        {"no keyboard", std::nullopt, 844 - 34},
        {"a keyboard of no height", CGRect::make(0, 844, 390, 0), 844 - 34},
        {"a keyboard up", CGRect::make(0, 508, 390, 336), 508},
        {"down again", std::nullopt, 844 - 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIKeyboard::setFrameInScreen(c.keyboard);
        root->setNeedsLayout();
        root->layoutIfNeeded();
        EXPECT_EQ(bar->frame(), CGRect::make(0, c.barBottom - 44, 390, 44));
    }
}

// Content pinned to the scroll view's top and bottom only (its width comes from the screen)
// gives the scroll view a content height, and leaves the content width as it was.
TEST_F(LayoutGuideEdge, AScrollViewWhoseContentIsPinnedVerticallyOnlyTakesItsContentHeight) {
    auto root = UIView::make(CGRect::make(0, 0, 390, 844));
    auto scroll = UIScrollView::make();
    scroll->setFrame(root->bounds());
    scroll->setContentSize({77, 0});
    root->addSubview(scroll);
    auto content = pinnedView(scroll);
    auto height = content->heightAnchor().constraintEqualToConstant(1500);
    NSLayoutConstraint::activate({
        content->topAnchor().constraintEqualTo(scroll->topAnchor()),
        content->bottomAnchor().constraintEqualTo(scroll->bottomAnchor()),
        content->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        content->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        height,
    });
    root->layoutIfNeeded();
    EXPECT_EQ(scroll->contentSize(), (CGSize{77, 1500}));

    height->setConstant(2400);
    root->layoutIfNeeded();
    EXPECT_EQ(scroll->contentSize(), (CGSize{77, 2400}));
}

}  // namespace
