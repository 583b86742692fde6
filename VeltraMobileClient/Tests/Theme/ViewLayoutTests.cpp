/*
 * Checks the helpers that add subviews together with their constraints, the blending of colours,
 * and the slab allocator that constraints are also allocated from. The layout tests read back the
 * active constraints of a view and rely on their order. The allocator tests compare the number of
 * live slabs with a count taken at the start, because other objects in the process may already
 * hold some.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>

#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/SlabAllocator.h"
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
    // A single number after the view sets just the width; the height stays free, hence one
    // constraint.
    addSubview(*parent, sized, 32);
    ASSERT_EQ(constraintsOf(*sized).size(), 1u);
    EXPECT_EQ(constraintsOf(*sized)[0]->firstAttribute(), NSLayoutAttribute::width);
    EXPECT_EQ(constraintsOf(*sized)[0]->constant(), 32);

    auto pinned = freshView();
    addSubview(*parent, pinned, {}, {}, Constraint::allEdges());
    // Constraints come back in the order they were given, so the index tells which edge is meant:
    // leading first, top last.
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
    // Active constraints outlast this test unless they are switched off, and a later view could
    // get the same address and appear to own them.
    NSLayoutConstraint::deactivateConstraints(parent.get());
    for (const auto& view : {plain, sized, pinned, button})
        NSLayoutConstraint::deactivateConstraints(view.get());
}

// Each component moves from its own value towards the other colour by the fraction: red 0.2 + (1 -
// 0.2) * 0.25 = 0.4. A fraction of 2 overshoots, 0.2 + (0 - 0.2) * 2 = -0.2, and is left below
// zero.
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

struct SlabItem {
    double values[12];
};
using SlabItems = SlabAllocator<SlabItem>;

// Every object is filled with its own index and read back only after all 300 exist, so two objects
// that overlapped would show a wrong value even if their addresses differ.
TEST(SlabAllocator, HandsOutDistinctAlignedObjectsThatKeepTheirValues) {
    std::vector<std::shared_ptr<SlabItem>> made;
    for (int i = 0; i < 300; ++i) {
        made.push_back(std::allocate_shared<SlabItem>(SlabItems()));
        for (double& value : made.back()->values)
            value = i;
    }
    std::set<const SlabItem*> seen;
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_TRUE(seen.insert(made[i].get()).second);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(made[i].get()) % alignof(SlabItem), 0u);
        for (double value : made[i]->values)
            ASSERT_EQ(value, static_cast<double>(i));
    }
}

TEST(SlabAllocator, ASlabGoesBackWhenItsLastObjectIsReleasedOnAnyThread) {
    const std::size_t before = SlabItems::liveSlabs();
    std::vector<std::shared_ptr<SlabItem>> made;
    std::thread maker([&made] {
        for (int i = 0; i < 1000; ++i)
            made.push_back(std::allocate_shared<SlabItem>(SlabItems()));
    });
    // The vector is touched by this thread only after the join, so it needs no lock.
    maker.join();
    EXPECT_GT(SlabItems::liveSlabs(), before + 1);
    // Released here, after the thread that carved their slabs has ended.
    made.erase(made.begin(), made.begin() + 500);
    // Half of the objects are still alive, so at least one slab beyond the starting count must
    // remain.
    EXPECT_GT(SlabItems::liveSlabs(), before);
    made.clear();
    EXPECT_EQ(SlabItems::liveSlabs(), before);
}

// Each child gets four constraints: width 20, height 10, and the two listed ones. That makes 800
// in total, enough to show a leak in the slab count.
TEST(SlabAllocator, TheConstraintsOfAddedSubviewsAreReleasedWithTheirViews) {
    const std::size_t before = SlabAllocator<NSLayoutConstraint>::liveSlabs();
    {
        auto parent = freshView();
        std::vector<std::shared_ptr<UIView>> children;
        for (int i = 0; i < 200; ++i) {
            children.push_back(freshView());
            addSubview(*parent, children.back(), 20, 10,
                       {Constraint::equal(NSLayoutAttribute::top, i),
                        Constraint::equal(NSLayoutAttribute::leading)});
            ASSERT_EQ(constraintsOf(*children.back()).size(), 4u);
        }
        // The top constraint is listed first, ahead of the sizes, and its constant is the child's
        // index.
        EXPECT_EQ(constraintsOf(*children[7])[0]->constant(), 7);
        for (const auto& child : children)
            child->removeFromSuperview();
    }
    // One slab stays open on this thread for the next constraints.
    EXPECT_LE(SlabAllocator<NSLayoutConstraint>::liveSlabs(), before + 1);
}

}  // namespace
