#include <gtest/gtest.h>

#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

namespace {

std::vector<std::shared_ptr<NSLayoutConstraint>> constraintsOf(const UIView& view) {
    return ::constraintsOf(&view);
}

// A new view; constraints left active by views that lived at the same address are dropped.
std::shared_ptr<UIView> freshView() {
    auto view = UIView::make();
    NSLayoutConstraint::deactivateConstraints(view.get());
    return view;
}

TEST(ViewLayout, AddsSubviewsWithTheirConstraintsInOrder) {
    auto parent = freshView();
    auto plain = freshView();
    addSubview(*parent, plain);
    EXPECT_FALSE(plain->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(plain->superview(), parent);
    EXPECT_TRUE(constraintsOf(*plain).empty());

    auto sized = freshView();
    addSubview(*parent, sized, 32);
    ASSERT_EQ(constraintsOf(*sized).size(), 1u);
    EXPECT_EQ(constraintsOf(*sized)[0]->firstAttribute(), NSLayoutAttribute::width);
    EXPECT_EQ(constraintsOf(*sized)[0]->constant(), 32);

    auto pinned = freshView();
    addSubview(*parent, pinned, {}, {}, Constraint::allEdges());
    const auto edges = constraintsOf(*pinned);
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges[0]->firstAttribute(), NSLayoutAttribute::leading);
    EXPECT_EQ(edges[3]->firstAttribute(), NSLayoutAttribute::top);
    EXPECT_EQ(edges[0]->secondItem(), parent.get());

    // Tied to a sibling's anchor, not to the parent.
    auto button = freshView();
    addSubview(*parent, button, {}, {},
               {Constraint::equal(NSLayoutAttribute::leading,
                                  anchorOf(*plain, NSLayoutAttribute::trailing), 12),
                Constraint::equal(NSLayoutAttribute::trailing, -12)});
    const auto tied = constraintsOf(*button);
    ASSERT_EQ(tied.size(), 2u);
    EXPECT_EQ(tied[0]->secondItem(), plain.get());
    EXPECT_EQ(tied[0]->secondAttribute(), NSLayoutAttribute::trailing);
    EXPECT_EQ(tied[1]->constant(), -12);
    NSLayoutConstraint::deactivateConstraints(parent.get());
    for (const auto& view : {plain, sized, pinned, button})
        NSLayoutConstraint::deactivateConstraints(view.get());
}

TEST(ViewLayout, BlendKeepsTheOwnAlphaAndNeverClamps) {
    const auto half = UIColor::rgba(0.2, 0.4, 0.6, 0.5);
    const auto mixed = blended(half, UIColor::whiteColor(), 0.25);
    EXPECT_NEAR(mixed.components()[0], 0.4, 1e-12);
    EXPECT_NEAR(mixed.components()[1], 0.55, 1e-12);
    EXPECT_NEAR(mixed.components()[2], 0.7, 1e-12);
    EXPECT_EQ(mixed.alpha(), 0.5);
    EXPECT_EQ(blended(half, UIColor::blackColor(), 0), half);
    EXPECT_NEAR(blended(half, UIColor::blackColor(), 2).components()[0], -0.2, 1e-12);
}

}  // namespace
