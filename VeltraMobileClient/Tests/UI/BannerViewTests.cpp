/*
 * Checks which constraints a banner has active as its text, close button and action come and go,
 * and which lines, arcs and mask the border handler produces for a layer. The banner tests
 * describe a constraint as a value and search the process-wide list of active ones for it, or
 * count those that name a view. The border tests set the handler's fields and then call update,
 * which rebuilds the layers from them; the banner's own areas do this through a layout pass.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "VeltraMobileClient/VeltraMobileClient/UI/BannerView.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LayerBordersHandler.h"

namespace {

using A = NSLayoutAttribute;
using R = NSLayoutRelation;

// Reads as: first.firstAttribute relation second.secondAttribute + constant. For a fixed size,
// with a null second, the second attribute is ignored.
struct Expected {
    const UIView* first;
    A firstAttribute;
    R relation;
    const UIView* second;  // null: a fixed size
    A secondAttribute;
    CGFloat constant;
};

// The match is exact, including which view comes first: the same rule written with its items
// swapped and its constant negated is not found. Multiplier and priority are not compared.
bool isActive(const Expected& e) {
    for (const auto& c : NSLayoutConstraint::activeConstraints()) {
        const bool sameSecond =
            e.second ? c->secondItem() == e.second && c->secondAttribute() == e.secondAttribute
                     : c->secondItem() == nullptr;
        if (c->firstItem() == e.first && c->firstAttribute() == e.firstAttribute &&
            c->relation() == e.relation && sameSecond && c->constant() == e.constant)
            return true;
    }
    return false;
}

// Counts a constraint once even if it names the view on both sides, since the condition adds 0 or
// 1.
std::size_t constraintsNaming(const UIView* view) {
    std::size_t count = 0;
    for (const auto& c : NSLayoutConstraint::activeConstraints())
        count += c->firstItem() == view || c->secondItem() == view;
    return count;
}

// Those between the view and another item.
std::size_t constraintsTying(const UIView* view) {
    // A fixed width or height has no second item and is left out, so this can be zero while the
    // view still has its own size constraints.
    std::size_t count = 0;
    for (const auto& c : NSLayoutConstraint::activeConstraints())
        count += c->secondItem() && (c->firstItem() == view || c->secondItem() == view);
    return count;
}

// The banner is declared first because the raw pointers are read from it. The banner owns these
// views and holds them even while they are off the screen, so the pointers stay valid for the
// whole test.
class BannerViewTest : public ::testing::Test {
  protected:
    std::shared_ptr<BannerView> banner = BannerView::make(CGRect::make(0, 0, 343, 120));
    const UIView* content = banner->contentView.get();
    const UIView* title = banner->titleLabel.get();
    const UIView* text = banner->contentLabel.get();
    const UIView* action = banner->actionButton.get();
    const UIView* close = banner->closeButton.get();
};

TEST_F(BannerViewTest, ATitleOnlyBannerHoldsJustTheTitleInItsContentArea) {
    EXPECT_EQ(banner->contentView->subviews(),
              std::vector<std::shared_ptr<UIView>>{banner->titleLabel});
    EXPECT_TRUE(isActive({title, A::top, R::equal, content, A::top, 16}));
    EXPECT_TRUE(isActive({title, A::leading, R::equal, content, A::leading, 16}));
    // The content area must reach at least 16 points past the title. It may be larger, which
    // leaves room for other parts, but it can't cut the title off.
    EXPECT_TRUE(isActive({content, A::trailing, R::greaterThanOrEqual, title, A::trailing, 16}));
    EXPECT_TRUE(isActive({content, A::bottom, R::greaterThanOrEqual, title, A::bottom, 16}));
    EXPECT_TRUE(isActive({banner->leftView.get(), A::width, R::equal, nullptr, A::width, 50}));
    EXPECT_TRUE(isActive({content, A::leading, R::equal, banner->leftView.get(), A::trailing, 0}));
    EXPECT_EQ(banner->closeButton->title(), "\u2715");
    EXPECT_EQ(banner->titleLabel->numberOfLines(), 0);
    EXPECT_TRUE(banner->titleLabel->adjustsFontForContentSizeCategory());
}

TEST_F(BannerViewTest, TheTextComesAndGoesWithItsConstraints) {
    banner->setContent("The qx amount is missing.");
    EXPECT_TRUE(isActive({text, A::top, R::equal, title, A::bottom, 8}));
    EXPECT_TRUE(isActive({content, A::bottom, R::greaterThanOrEqual, text, A::bottom, 16}));
    banner->setContent("Changed text.");  // shown already: no second set of constraints
    EXPECT_EQ(constraintsNaming(text), 4u);
    // An empty string and no string both remove the text. It is set again in each round so that
    // there is something to remove.
    for (const auto& none : {std::optional<std::string>{""}, std::optional<std::string>{}}) {
        banner->setContent("again");
        banner->setContent(none);
        EXPECT_EQ(banner->contentLabel->superview(), nullptr);
        // Nothing may stay behind, or showing the text again would add to leftover constraints.
        EXPECT_EQ(constraintsNaming(text), 0u);
    }
}

// The text is set first, so the button has to be tied to both the title and the text, 8 points
// after each.
TEST_F(BannerViewTest, TheCloseButtonIsAFixedSquareNearTheRightEdgeWhileAHandlerIsSet) {
    banner->setContent("Details");
    int closes = 0;
    banner->setCloseButtonHandler([&closes] { ++closes; });
    EXPECT_EQ(banner->closeButton->superview(), banner->contentView);
    EXPECT_TRUE(isActive({close, A::width, R::equal, nullptr, A::width, 44}));
    EXPECT_TRUE(isActive({close, A::height, R::equal, nullptr, A::height, 44}));
    EXPECT_TRUE(isActive({close, A::centerY, R::equal, content, A::centerY, 0}));
    // The negative constant places the button's right edge 14 points inside the content area.
    EXPECT_TRUE(isActive({close, A::trailing, R::equal, content, A::trailing, -14}));
    EXPECT_TRUE(isActive({close, A::leading, R::equal, title, A::trailing, 8}));
    EXPECT_TRUE(isActive({close, A::leading, R::equal, text, A::trailing, 8}));
    banner->closeButton->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(banner->closeButton->superview(), banner->contentView);  // the owner decides

    banner->setCloseButtonHandler(nullptr);
    EXPECT_EQ(banner->closeButton->superview(), nullptr);
    // As on the platform, the removed button keeps only its own size.
    EXPECT_EQ(constraintsTying(close), 0u);
    // The two that remain are the width and height of 44.
    EXPECT_EQ(constraintsNaming(close), 2u);
}

// The handler is set while there is no text, so the button's top is only kept at or below the
// title's bottom. When the text arrives, the top is fixed to the text's bottom instead, without
// the handler being set again.
TEST_F(BannerViewTest, AnActionSetBeforeTheTextIsTiedToTheTextOnceItComes) {
    int actions = 0;
    banner->setActionButtonHandler([&actions] { ++actions; });
    EXPECT_TRUE(isActive({action, A::leading, R::equal, content, A::leading, 16}));
    EXPECT_TRUE(isActive({action, A::bottom, R::equal, content, A::bottom, -8}));
    EXPECT_TRUE(isActive({action, A::top, R::greaterThanOrEqual, title, A::bottom, 0}));
    EXPECT_FALSE(isActive({action, A::top, R::equal, text, A::bottom, 0}));
    banner->setContent("Text");
    EXPECT_TRUE(isActive({action, A::top, R::equal, text, A::bottom, 0}));
    banner->actionButton->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(actions, 1);
}

TEST_F(BannerViewTest, TheAreasRoundTheirOuterCornersAndTheContentAreaLeavesItsLeftEdgeOpen) {
    auto& strip = banner->leftView->handler();
    EXPECT_EQ(strip.roundedCorners,
              (OptionSet<UIRectCorner>{UIRectCorner::topLeft, UIRectCorner::bottomLeft}));
    auto& area = banner->contentView->handler();
    EXPECT_EQ(area.border,
              (OptionSet<UIRectEdge>{UIRectEdge::top, UIRectEdge::bottom, UIRectEdge::right}));
    area.borderWidth = 1;
    area.roundedCornersRadius = 4;
    // The strip takes the first 50 points of the 343 wide banner, which leaves 293 for the content
    // area. Borders are drawn from the layer's size, so the layout pass comes after the frame is
    // set.
    banner->contentView->setFrame(CGRect::make(50, 0, 293, 120));
    banner->contentView->layoutSubviews();
    EXPECT_EQ(area.borderLayers().size(), 5u);  // three lines and the two right-hand arcs
}

// Borders of a 100 x 60 layer.
class LayerBordersTest : public ::testing::Test {
  protected:
    // The handler is built from the view, so the view is declared before it. The frame is set
    // after both exist, which is early enough because the tests call update themselves.
    LayerBordersTest() { view->setFrame(CGRect::make(0, 0, 100, 60)); }
    std::shared_ptr<UIView> view = UIView::make();
    LayerBordersHandler handler{view};
};

TEST_F(LayerBordersTest, NothingToDrawAddsNoLayerAndKeepsTheMask) {
    handler.update();
    EXPECT_TRUE(handler.borderLayers().empty());
    EXPECT_FALSE(handler.mask());
    handler.roundedCorners = UIRectCorner::topLeft;
    handler.roundedCornersRadius = 8;
    handler.update();
    ASSERT_TRUE(handler.mask());
    // Clearing the corners doesn't clear the mask: an update without corners leaves the earlier
    // mask in place.
    handler.roundedCorners = {};
    handler.update();
    EXPECT_EQ(handler.mask()->corners, OptionSet<UIRectCorner>(UIRectCorner::topLeft));
}

// Arcs come before lines in the list. With radius 8 and width 2 on a 100 x 60 layer, the top line
// ends at 100 - 8 = 92 and the right line starts at y = 8 and is 60 - 8 = 52 long.
TEST_F(LayerBordersTest, EdgesStopShortOfRoundedCornersAndDrawTheArcTheyEndAt) {
    using Line = LayerBordersHandler::Line;
    handler.border = {UIRectEdge::top, UIRectEdge::right};
    handler.roundedCorners = UIRectCorner::topRight;
    handler.roundedCornersRadius = 8;
    handler.borderWidth = 2;
    handler.update();
    ASSERT_EQ(handler.borderLayers().size(), 3u);
    const auto& arc = std::get<LayerBordersHandler::Arc>(handler.borderLayers()[0]);
    // The centre lies one radius in from both edges, at (100 - 8, 8). The arc's radius is 8 - 2 =
    // 6, the corner radius less the border width.
    EXPECT_EQ(arc.center, (CGPoint{92, 8}));
    EXPECT_EQ(arc.radius, 6);
    // With y pointing down, this angle is the top of the circle, where the top line ends.
    EXPECT_EQ(arc.startAngle, 3 * std::numbers::pi / 2);
    EXPECT_EQ(std::get<Line>(handler.borderLayers()[1]).frame, CGRect::make(0, 0, 92, 2));
    EXPECT_EQ(std::get<Line>(handler.borderLayers()[2]).frame, CGRect::make(98, 8, 2, 52));

    handler.border = UIRectEdge::right;  // alone: it starts at r but draws no arc at the top
    view->setFrame(CGRect::make(0, 0, 100, 80));
    handler.update();
    ASSERT_EQ(handler.borderLayers().size(), 1u);  // the earlier layers are replaced
    // The taller view gives a longer line, 80 - 8 = 72, still starting below the rounded corner.
    EXPECT_EQ(std::get<Line>(handler.borderLayers()[0]).frame, CGRect::make(98, 8, 2, 72));
}

// Plain subtraction would give a top line of 100 - 500 = -400 and an arc radius of 500 - 1000 =
// -500, so lengths and radii have to stop at zero.
TEST_F(LayerBordersTest, ARadiusLargerThanTheViewDrawsNoNegativeLengths) {
    handler.border = {UIRectEdge::top, UIRectEdge::right, UIRectEdge::bottom, UIRectEdge::left};
    handler.roundedCorners = {UIRectCorner::topLeft, UIRectCorner::topRight,
                              UIRectCorner::bottomLeft, UIRectCorner::bottomRight};
    handler.roundedCornersRadius = 500;
    handler.borderWidth = 1000;
    handler.update();
    // A layer is either a line or an arc. The pointer form gives null for an arc, whereas std::get
    // on the wrong kind would throw.
    for (const auto& layer : handler.borderLayers()) {
        if (const auto* line = std::get_if<LayerBordersHandler::Line>(&layer)) {
            EXPECT_GE(line->frame.size.width, 0);
            EXPECT_GE(line->frame.size.height, 0);
        } else {
            EXPECT_GE(std::get<LayerBordersHandler::Arc>(layer).radius, 0);
        }
    }
}

}  // namespace
