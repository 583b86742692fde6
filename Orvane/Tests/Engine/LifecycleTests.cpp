// The second generation's lifecycle: a stopped application is CREATED again, and writing the
// current state publishes nothing.

#include <gtest/gtest.h>

#include "Orvane/Engine/Lifecycle.h"

namespace orvane {
namespace {

TEST(LifecycleImpl, FollowsTheHostEventsAndPublishesOnlyChanges) {
    LifecycleImpl lifecycle;
    std::vector<Lifecycle2::State> seen;
    Subscription subscription = lifecycle.stateFlow().subscribe(
        [&](const Lifecycle2::State& state) { seen.push_back(state); });

    lifecycle.create();
    lifecycle.start();
    lifecycle.start();
    lifecycle.stop();
    lifecycle.destroy();

    using S = Lifecycle2::State;
    EXPECT_EQ(seen,
              (std::vector<S>{S::INITIALIZED, S::CREATED, S::STARTED, S::CREATED, S::DESTROYED}));
    EXPECT_EQ(lifecycle.currentState(), S::DESTROYED);
    EXPECT_EQ(name(LifecycleState::STOPPED), "STOPPED");
}

TEST(IdValueFactory, CountsFromOne) {
    IdValueFactory ids;
    EXPECT_EQ(ids.next(), 1);
    EXPECT_EQ(ids.next(), 2);
}

}  // namespace
}  // namespace orvane
