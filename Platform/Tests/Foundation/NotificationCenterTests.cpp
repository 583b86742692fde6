/*
 * Pins down who hears a posted notification, on which thread, and from when an observer counts as
 * gone. An observer lives as long as its token: invalidating or destroying the token ends the
 * calls, even for a delivery already waiting on a queue. Without a queue the callback runs inside
 * post(), on the posting thread; with one it becomes an operation there. The queue tests suspend
 * the queue first, so that what happens between posting and delivery can be checked without a
 * race.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Foundation/OperationQueue.h"

namespace {

// Only the addresses of these two matter: they serve as sender identities, and their values are
// never read.
int senderA = 0;
int senderB = 0;

}  // namespace

TEST(NotificationCenter, DefaultCenterIsOneInstance) {
    EXPECT_EQ(NotificationCenter::defaultCenter(), NotificationCenter::defaultCenter());
    EXPECT_NE(NotificationCenter::defaultCenter(), nullptr);
}

TEST(NotificationCenter, FiltersByNameAndSender) {
    struct Case {
        std::optional<std::string> name;
        const void* object;
        std::vector<std::string> expected;
    };
    // An absent name matches any name and a null object any sender, so {nullopt, &senderA} hears
    // "Changed" and "Other" from A but neither B's post nor the one without a sender.
    const std::vector<Case> cases{
        {"Changed", nullptr, {"Changed/A", "Changed/B", "Changed/-"}},
        {"Changed", &senderA, {"Changed/A"}},
        {std::nullopt, nullptr, {"Changed/A", "Changed/B", "Changed/-", "Other/A"}},
        {std::nullopt, &senderA, {"Changed/A", "Other/A"}},
        {"Unknown", nullptr, {}},
    };
    for (const Case& c : cases) {
        NotificationCenter center;
        std::vector<std::string> received;
        auto token = center.addObserver(c.name, c.object, [&](const Notification& n) {
            // A post without a sender arrives with a null object and is recorded as "-".
            const char* who = n.object == &senderA ? "A" : n.object == &senderB ? "B" : "-";
            received.push_back(n.name + "/" + who);
        });
        center.post("Changed", &senderA);
        center.post("Changed", &senderB);
        center.post("Changed");
        center.post("Other", &senderA);
        EXPECT_EQ(received, c.expected) << c.name.value_or("(any)");
    }
}

TEST(NotificationCenter, DeliversUserInfoSynchronouslyInOrderAdded) {
    NotificationCenter center;
    std::vector<std::string> calls;
    // Comparing thread ids inside the callback shows that delivery happens within post(), which is
    // also why `calls` needs no lock.
    const auto poster = std::this_thread::get_id();
    auto first = center.addObserver("N", nullptr, [&](const Notification& n) {
        EXPECT_EQ(std::this_thread::get_id(), poster);
        calls.push_back("first:" + std::any_cast<std::string>(n.userInfo.at("key")));
    });
    auto second =
        center.addObserver("N", nullptr, [&](const Notification&) { calls.push_back("second"); });
    center.post("N", nullptr, {{"key", std::string("value")}});
    EXPECT_EQ(calls, (std::vector<std::string>{"first:value", "second"}));
}

TEST(NotificationCenter, ReleasedObserverIsNeverCalled) {
    NotificationCenter center;
    int calls = 0;
    auto token = center.addObserver("N", nullptr, [&](const Notification&) { ++calls; });
    center.post("N");
    token.invalidate();
    center.post("N");
    {
        // The token dies at the end of this block, which must release the observer just as
        // invalidate() does. Of the three posts, only the first finds a live observer.
        auto scoped = center.addObserver("N", nullptr, [&](const Notification&) { ++calls; });
    }
    center.post("N");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserverMayReleaseItselfAndOthersWhileCalled) {
    NotificationCenter center;
    // Both tokens are declared before the callbacks so that the first callback can reach them by
    // reference. They are assigned before the first post.
    ObservationToken self, other;
    int selfCalls = 0, otherCalls = 0;
    self = center.addObserver("N", nullptr, [&](const Notification&) {
        ++selfCalls;
        self.invalidate();
        // `other` is due next in the same post, so releasing it here must take effect at once and
        // not from the next post on.
        other.invalidate();
    });
    other = center.addObserver("N", nullptr, [&](const Notification&) { ++otherCalls; });
    center.post("N");
    center.post("N");
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(otherCalls, 0);
}

TEST(NotificationCenter, ObserverAddedDuringPostWaitsForTheNextOne) {
    NotificationCenter center;
    // Keeps the new tokens alive; a token dropped inside the callback would release its observer
    // immediately. The first post adds one late observer. The second calls that one and adds
    // another, which is not called yet, so the count is 1.
    std::vector<ObservationToken> added;
    int lateCalls = 0;
    auto token = center.addObserver("N", nullptr, [&](const Notification&) {
        added.push_back(
            center.addObserver("N", nullptr, [&](const Notification&) { ++lateCalls; }));
    });
    center.post("N");
    EXPECT_EQ(lateCalls, 0);
    center.post("N");
    EXPECT_EQ(lateCalls, 1);
}

TEST(NotificationCenter, NoCallAfterReleaseReturnsWhileAnotherThreadPosts) {
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::atomic<bool> released{false};
    std::atomic<int> callsAfterRelease{0};
    auto token = center.addObserver("N", nullptr, [&](const Notification&) {
        if (released.load())
            ++callsAfterRelease;
        ++calls;
    });
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop.load())
            center.post("N");
    });
    // Waits until posts are really being delivered, so that the release below happens amid calls
    // from the other thread.
    while (calls.load() < 100)
        std::this_thread::yield();
    token.invalidate();
    // Set only once invalidate() has returned. A callback that reads true here was therefore
    // running after the release, which is what must not happen.
    released = true;
    // The count is final at this point, because invalidate() may not return while a call is still
    // under way. The posts that follow, from both threads, must leave it unchanged.
    const int seen = calls.load();
    for (int i = 0; i < 100; ++i)
        center.post("N");
    stop = true;
    poster.join();
    EXPECT_EQ(callsAfterRelease.load(), 0);
    EXPECT_EQ(calls.load(), seen);
}

TEST(NotificationCenter, TokenOutlivesTheCenter) {
    ObservationToken token;
    {
        NotificationCenter center;
        token = center.addObserver("N", nullptr, [](const Notification&) {});
    }
    // The center is already destroyed, so the token must cope without it and still become invalid.
    token.invalidate();
    EXPECT_FALSE(token.isValid());
}

TEST(NotificationCenter, DeliversOnTheObserversQueue) {
    NotificationCenter center;
    auto queue = std::make_shared<OperationQueue>();
    queue->setSuspended(true);
    std::atomic<int> calls{0};
    std::thread::id deliveredOn;
    auto token = center.addObserver("N", &senderA, queue, [&](const Notification& n) {
        EXPECT_EQ(OperationQueue::current(), queue);
        EXPECT_EQ(n.object, &senderA);
        // A plain variable is enough: it is written before the operation ends and read after the
        // wait for the queue.
        deliveredOn = std::this_thread::get_id();
        ++calls;
    });
    center.post("N", &senderA);
    EXPECT_EQ(calls.load(), 0);  // not on the posting thread
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_NE(deliveredOn, std::this_thread::get_id());
}

TEST(NotificationCenter, QueuedDeliveryIsDroppedWhenReleasedBeforeItRuns) {
    NotificationCenter center;
    auto queue = std::make_shared<OperationQueue>();
    queue->setSuspended(true);
    std::atomic<int> calls{0};
    auto token = center.addObserver("N", nullptr, queue, [&](const Notification&) { ++calls; });
    center.post("N");
    // The delivery is already queued but held by the suspension. Releasing the token must still
    // stop it when the queue resumes.
    token.invalidate();
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(calls.load(), 0);
}
