/*
 * Covers a value whose observers are called with the old and the new value at each set. Calls run
 * inside setValue(), in the order the observers were added, and a token controls how long each
 * observer lives. Options add a call at registration or suppress sets that change nothing. The
 * last tests use several threads: a released observer stays silent, and the delivered pairs form
 * one unbroken history.
 */
#include "Platform/Foundation/Observable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using Changes = std::vector<std::pair<int, int>>;

// Has no == on purpose, to show that observing works without one unless changesOnly is asked for.
struct NotComparable {
    int value = 0;
};

}  // namespace

TEST(Observable, DeliversOldAndNewToEachObserverInOrder) {
    Observable<int> property(1);
    std::vector<std::string> calls;
    // Takes the name by value and copies it into the returned callback, which outlives this call.
    auto record = [&](std::string who) {
        return [&calls, who](int o, int n) {
            calls.push_back(std::to_string(o) + ">" + std::to_string(n) + " " + who);
        };
    };
    auto first = property.observe(record("first"));
    auto second = property.observe(record("second"));
    property.setValue(2);
    // Setting an equal value still notifies by default, hence the "2>2" entries.
    property.setValue(2);
    EXPECT_EQ(property.value(), 2);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"1>2 first", "1>2 second", "2>2 first", "2>2 second"}));
}

TEST(Observable, Options) {
    struct Case {
        ObservingOptions options;
        Changes expected;
    };
    // The property starts at 5 and is set to 5, 6 and 6. By default each set is reported.
    // `initial` adds one call at registration with the current value as both old and new, and
    // changesOnly leaves just 5 to 6. Combined, the initial {5, 5} still arrives although its two
    // values are equal.
    const std::vector<Case> cases{
        {{}, {{5, 5}, {5, 6}, {6, 6}}},
        {ObservingOption::initial, {{5, 5}, {5, 5}, {5, 6}, {6, 6}}},
        {ObservingOption::changesOnly, {{5, 6}}},
        {{ObservingOption::initial, ObservingOption::changesOnly}, {{5, 5}, {5, 6}}},
    };
    for (const Case& c : cases) {
        Observable<int> property(5);
        Changes changes;
        auto token = property.observe([&](int o, int n) { changes.emplace_back(o, n); }, c.options);
        property.setValue(5);
        property.setValue(6);
        property.setValue(6);
        EXPECT_EQ(changes, c.expected) << c.options.rawValue();
    }
}

TEST(Observable, WorksForTypesWithoutEquality) {
    Observable<NotComparable> property;
    int calls = 0;
    auto token =
        property.observe([&](const NotComparable&, const NotComparable& n) { calls += n.value; });
    // The sum is 3 only if there was one call and its second argument was the new value.
    property.setValue(NotComparable{3});
    EXPECT_EQ(calls, 3);
}

TEST(ObservableDeathTest, ChangesOnlyNeedsEquality) {
    Observable<NotComparable> property;
    // Asking for changesOnly on a type without == stops the process at registration, not at a
    // later set.
    EXPECT_DEATH(
        { auto token = property.observe([](auto&, auto&) {}, ObservingOption::changesOnly); },
        "changesOnly needs a value type with ==");
}

TEST(Observable, ReleasedObserverIsNeverCalled) {
    Observable<int> property;
    int calls = 0;
    auto token = property.observe([&](int, int) { ++calls; });
    property.setValue(1);
    token.invalidate();
    property.setValue(2);
    {
        auto scoped = property.observe([&](int, int) { ++calls; });
    }
    property.setValue(3);
    EXPECT_EQ(calls, 1);
}

TEST(Observable, ObserverMayReleaseItselfAndOthersWhileCalled) {
    Observable<int> property;
    // Declared first so that the first callback can release both by reference.
    ObservationToken self, later;
    int selfCalls = 0, laterCalls = 0;
    self = property.observe([&](int, int) {
        ++selfCalls;
        self.invalidate();
        // `later` has not been reached yet in this delivery, and must be skipped in it.
        later.invalidate();
    });
    later = property.observe([&](int, int) { ++laterCalls; });
    property.setValue(1);
    property.setValue(2);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 0);
}

TEST(Observable, ObserverMaySetTheValueAgain) {
    Observable<int> property;
    Changes changes;
    auto token = property.observe([&](int o, int n) {
        changes.emplace_back(o, n);
        // Sets the value from inside its own notification. setValue(1) reports {0, 1}, the
        // callback sets 2 and then 3, and at 3 the chain stops. A lock held across the callback
        // that cannot be taken again would hang here.
        if (n < 3)
            property.setValue(n + 1);
    });
    property.setValue(1);
    EXPECT_EQ(changes, (Changes{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(property.value(), 3);
}

TEST(Observable, TokenOutlivesTheProperty) {
    ObservationToken token;
    {
        Observable<std::string> property("a");
        token = property.observe([](auto&, auto&) {});
    }
    // The property is gone by now; the token must not reach into it.
    token.invalidate();
    EXPECT_FALSE(token.isValid());
}

TEST(Observable, NoCallAfterReleaseReturnsWhileAnotherThreadSets) {
    Observable<int> property;
    std::atomic<int> calls{0};
    std::atomic<bool> released{false};
    std::atomic<int> callsAfterRelease{0};
    auto token = property.observe([&](int, int) {
        if (released.load())
            ++callsAfterRelease;
        ++calls;
    });
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        for (int i = 0; !stop.load(); ++i)
            property.setValue(i);
    });
    // Makes sure the other thread is already delivering when the token is released.
    while (calls.load() < 100)
        std::this_thread::yield();
    token.invalidate();
    // Raised after invalidate() returned, so a callback that sees it ran too late.
    released = true;
    // No call may still be in progress here, so this count has to hold through all the sets that
    // follow.
    const int seen = calls.load();
    for (int i = 0; i < 100; ++i)
        property.setValue(-i);
    stop = true;
    setter.join();
    EXPECT_EQ(callsAfterRelease.load(), 0);
    EXPECT_EQ(calls.load(), seen);
}

TEST(Observable, ConcurrentSetsDeliverConsistentPairs) {
    Observable<int> property(0);
    std::mutex mutex;
    std::vector<std::pair<int, int>> changes;
    auto token = property.observe([&](int o, int n) {
        // The callback can run on any of the four setting threads, so the vector needs its own
        // lock.
        std::lock_guard lock(mutex);
        changes.emplace_back(o, n);
    });
    constexpr int perThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // The four ranges do not overlap: thread 0 sets 1 to 500, thread 3 sets 1501 to 2000.
            // No value is set twice, and none equals the starting 0.
            for (int i = 1; i <= perThread; ++i)
                property.setValue(t * perThread + i);
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ(changes.size(), 4u * perThread);
    // Each value was replaced exactly once: the pairs chain from 0 to the final value.
    std::map<int, int> next;
    // Keyed by the old value. An insertion that fails means two sets claimed to replace the same
    // value, so one of them reported a stale old value.
    for (auto [o, n] : changes)
        EXPECT_TRUE(next.emplace(o, n).second) << o;
    int value = 0, steps = 0;
    // Follows the pairs from the starting 0, as in 0 to 501 to 1 and so on. Delivery order does
    // not matter for this. A gap in the history would end the walk before 2000 steps.
    while (next.contains(value)) {
        value = next[value];
        ++steps;
    }
    EXPECT_EQ(steps, 4 * perThread);
    EXPECT_EQ(value, property.value());
}
