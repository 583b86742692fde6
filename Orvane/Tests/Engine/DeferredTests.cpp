// A deferred value and the Clickable made from it.

#include <gtest/gtest.h>

#include "Orvane/Engine/Deferred.h"
#include "Orvane/Runtime/Subject.h"

namespace orvane {
namespace {

// A deferred value holds a value and the sink it goes to; each click on its Clickable sends the
// value once more. The callback given to asClickable runs per click, so two clicks make before 2,
// and the third value, sent by a Clickable made without one, leaves it there.
TEST(Deferred, EveryClickSendsTheValueAgain) {
    auto sink = std::make_shared<Subject<int>>();
    std::vector<int> sent;
    Subscription subscription = sink->subscribe([&](const int& value) { sent.push_back(value); });
    int before = 0;
    auto click = Deferred<int>(7, sink).asClickable([&] { ++before; });
    click->click();
    click->click();
    Deferred<int>::clickable(8, sink)->click();
    EXPECT_EQ(sent, (std::vector<int>{7, 7, 8}));
    EXPECT_EQ(before, 2);
}

// Equality compares the sink by identity, so equal values bound to different subjects are unequal;
// sameValue leaves the sink out.
TEST(Deferred, EqualityNeedsTheSameSinkButSameValueDoesNot) {
    auto one = std::make_shared<Subject<int>>();
    auto other = std::make_shared<Subject<int>>();
    EXPECT_EQ(Deferred<int>(1, one), Deferred<int>(1, one));
    EXPECT_FALSE(Deferred<int>(1, one) == Deferred<int>(1, other));
    EXPECT_TRUE(Deferred<int>(1, one).sameValue(Deferred<int>(1, other)));
}

}  // namespace
}  // namespace orvane
