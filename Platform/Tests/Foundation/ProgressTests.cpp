/*
 * Builds small trees of progress objects and checks what moves between their levels. Setting a
 * child's completed units raises the fraction of the ancestors above it, while cancelling travels
 * down from parent to child. A child is worth the units given to addChild, and those units enter
 * the parent's own completed count once the child finishes. Observers receive the fraction before
 * and after a change, for as long as their token is valid.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Foundation/Progress.h"

namespace {

using Change = std::pair<double, double>;

}  // namespace

TEST(ProgressTest, ChildrenContributeByPendingUnitsAndFoldIntoCompletedWhenFinished) {
    auto parent = Progress::discreteProgress(10);
    auto first = Progress::discreteProgress(4);
    auto second = Progress::discreteProgress(2);
    parent->addChild(first, 6);
    parent->addChild(second, 4);
    std::vector<Change> changes;
    auto token = parent->observeFractionCompleted(
        [&](double before, double after) { changes.emplace_back(before, after); });

    struct Step {
        std::shared_ptr<Progress> progress;
        std::int64_t completed;
        double parentFraction;
        std::int64_t parentCompleted;
    };
    // While a child is unfinished it moves only the parent's fraction: first at 2 of 4 fills half
    // of its 6 units, so 3/10 = 0.3 with a completed count of 0. At 4 of 4 its 6 units are folded
    // in, and with second's half of 4 the fraction is (6 + 2)/10 = 0.8.
    for (const auto& step : {Step{first, 2, 0.3, 0}, Step{second, 1, 0.5, 0},
                             Step{first, 4, 0.8, 6}, Step{second, 2, 1.0, 10}}) {
        step.progress->setCompletedUnitCount(step.completed);
        EXPECT_DOUBLE_EQ(parent->fractionCompleted(), step.parentFraction);
        EXPECT_EQ(parent->completedUnitCount(), step.parentCompleted);
    }
    EXPECT_TRUE(parent->isFinished());
    ASSERT_EQ(changes.size(), 4u);
    // Five values describe four changes, since each change must start at the fraction where the
    // one before it ended.
    const std::vector<double> expected{0, 0.3, 0.5, 0.8, 1.0};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_DOUBLE_EQ(changes[i].first, expected[i]);
        EXPECT_DOUBLE_EQ(changes[i].second, expected[i + 1]);
    }

    // A finished child has left the tree: its later changes no longer move the parent.
    first->setCompletedUnitCount(0);
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 1.0);
    // The new total would take the fraction from 10/10 to 10/20, a change that a live observer
    // would see, so the unchanged size proves that the token is dead.
    token.invalidate();
    parent->setTotalUnitCount(20);
    EXPECT_EQ(changes.size(), 4u);
}

TEST(ProgressTest, ChangesPropagateThroughGrandchildren) {
    auto root = Progress::discreteProgress(1);
    auto middle = Progress::discreteProgress(4);
    auto leaf = Progress::discreteProgress(4);
    root->addChild(middle, 1);
    middle->addChild(leaf, 2);
    std::vector<double> seen;
    auto token =
        root->observeFractionCompleted([&](double, double after) { seen.push_back(after); });
    // A quarter of the leaf fills 0.5 of its 2 units in middle, which is 0.5/4 = 0.125 of the
    // root.
    leaf->setCompletedUnitCount(1);
    leaf->setCompletedUnitCount(4);
    EXPECT_EQ(middle->completedUnitCount(), 2);
    middle->setCompletedUnitCount(4);
    EXPECT_EQ(seen, (std::vector<double>{0.125, 0.5, 1.0}));
    EXPECT_TRUE(root->isFinished());
}

TEST(ProgressTest, UnitCountEdgeCases) {
    struct Case {
        std::int64_t total;
        std::int64_t completed;
        double fraction;
        bool finished;
    };
    // A total of zero or less gives fraction 0 and never counts as finished, even with 5 units
    // completed. Going past the total isn't clamped: 6 of 4 is 1.5.
    for (const auto& c :
         {Case{0, 0, 0, false}, Case{0, 5, 0, false}, Case{-1, 0, 0, false}, Case{4, -1, 0, false},
          Case{4, 1, 0.25, false}, Case{4, 4, 1, true}, Case{4, 6, 1.5, true}}) {
        SCOPED_TRACE(testing::Message() << c.completed << "/" << c.total);
        auto progress = Progress::discreteProgress(c.total);
        progress->setCompletedUnitCount(c.completed);
        EXPECT_DOUBLE_EQ(progress->fractionCompleted(), c.fraction);
        EXPECT_EQ(progress->isFinished(), c.finished);
    }
    // A child that is already finished counts in full at once.
    auto parent = Progress::discreteProgress(10);
    auto done = Progress::discreteProgress(1);
    done->setCompletedUnitCount(1);
    parent->addChild(done, 5);
    EXPECT_EQ(parent->completedUnitCount(), 5);
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 0.5);
}

TEST(ProgressTest, CancellationReachesChildrenAndEachHandlerOnce) {
    auto parent = Progress::discreteProgress(2);
    auto child = Progress::discreteProgress(1);
    parent->addChild(child, 1);
    int parentHandled = 0, childHandled = 0;
    parent->setCancellationHandler([&] { ++parentHandled; });
    child->setCancellationHandler([&] { ++childHandled; });

    parent->cancel();
    // Cancelling again must not run either handler a second time.
    parent->cancel();
    EXPECT_TRUE(parent->isCancelled());
    EXPECT_TRUE(child->isCancelled());
    EXPECT_EQ(parentHandled, 1);
    EXPECT_EQ(childHandled, 1);

    int late = 0;
    parent->setCancellationHandler([&] { ++late; });  // already cancelled: runs at once
    EXPECT_EQ(late, 1);
    auto joining = Progress::discreteProgress(1);
    parent->addChild(joining, 1);
    EXPECT_TRUE(joining->isCancelled());
}

TEST(ProgressTest, ConcurrentChildUpdatesEndExactlyAtTheTotal) {
    constexpr int children = 8, steps = 500;
    auto parent = Progress::discreteProgress(children);
    std::vector<std::shared_ptr<Progress>> parts;
    for (int i = 0; i < children; ++i) {
        parts.push_back(Progress::discreteProgress(steps));
        parent->addChild(parts.back(), 1);
    }
    // Atomic because the observer can be called from several of the updating threads.
    std::atomic<int> notifications{0};
    auto token = parent->observeFractionCompleted([&](double, double) { ++notifications; });
    std::vector<std::thread> threads;
    for (int i = 0; i < children; ++i) {
        // The index is copied because the loop goes on changing it; parts is shared by reference
        // and no longer grows once threads run.
        threads.emplace_back([&, i] {
            for (int step = 1; step <= steps; ++step)
                parts[i]->setCompletedUnitCount(step);
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(parent->isFinished());
    EXPECT_EQ(parent->completedUnitCount(), children);
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 1.0);
    EXPECT_GT(notifications.load(), 0);
}

TEST(ProgressDeathTest, AProgressHasOneParent) {
    // In this style the death test runs the test again from its start in a new process, so the
    // setup above the statement must be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto first = Progress::discreteProgress(1);
    auto second = Progress::discreteProgress(1);
    auto child = Progress::discreteProgress(1);
    first->addChild(child, 1);
    EXPECT_DEATH(second->addChild(child, 1), "already has a parent");
}
