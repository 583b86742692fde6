#include <gtest/gtest.h>

#include "Platform/UIKit/UISegmentedControl.h"

namespace {

// A tap selects its segment and fires valueChanged once; code choosing the selection fires
// nothing; an insertion before the selection keeps the selected segment.
TEST(SegmentedControlTest, ATapSelectsAndReportsWhileCodeOnlySelects) {
    auto control = UISegmentedControl::make({"All", "Selected"});
    int changes = 0;
    auto owner = std::make_shared<int>();
    control->addTarget(owner, "changed", UIControlEvent::valueChanged,
                       [&](UIControl&) { ++changes; });
    EXPECT_EQ(control->selectedSegmentIndex(), std::nullopt);

    control->setSelectedSegmentIndex(0);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(control->segments()[0]->isSelected());

    control->segments()[1]->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(control->selectedSegmentIndex(), 1u);
    EXPECT_FALSE(control->segments()[0]->isSelected());

    control->insertSegment("Filters", 0);
    EXPECT_EQ(control->numberOfSegments(), 3u);
    EXPECT_EQ(control->titleForSegment(0), "Filters");
    EXPECT_EQ(control->selectedSegmentIndex(), 2u);
    EXPECT_EQ(control->titleForSegment(3), std::nullopt);

    control->setSelectedSegmentIndex(7);
    EXPECT_EQ(control->selectedSegmentIndex(), std::nullopt);
    control->setEnabled(false);
    control->tapSegment(0);
    EXPECT_EQ(changes, 1);
}

// The segments lie side by side, equally wide, over the control's width.
TEST(SegmentedControlTest, TheSegmentsShareTheWidth) {
    auto control = UISegmentedControl::make({"Filters", "All", "Selected"});
    control->setFrame(CGRect::make(0, 0, 300, 28));
    control->layoutIfNeeded();
    for (std::size_t i = 0; i < 3; ++i) {
        const auto frame =
            control->segments()[i]->convertRect(control->segments()[i]->bounds(), control.get());
        EXPECT_NEAR(frame.origin.x, 100.0 * static_cast<double>(i), 0.5);
        EXPECT_NEAR(frame.size.width, 100, 0.5);
    }
}

}  // namespace
