/*
 * Checks how Subject, BehaviorSubject and StateFlow hand values, errors and completion to their
 * subscribers. Most tests write what a subscriber receives into a log and compare the whole
 * sequence, so a missing, extra or misplaced delivery shows up. Subscribers without an executor
 * are called as part of sending. Those on a manual executor are called during runAll, which lets a
 * test act between sending and delivery. Some tests send from several threads to check ordering,
 * overlap and lost updates.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "Orvane/Runtime/BehaviorSubject.h"
#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Runtime/Scope.h"
#include "Orvane/Runtime/StateFlow.h"
#include "Orvane/Runtime/Subject.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"
#include "Platform/Foundation/Dispatch.h"

namespace orvane {
namespace {

using testing::EventLog;

// Records everything one subscriber receives as text.
template <class T>
Observer<T> recorder(std::shared_ptr<EventLog> log, std::string name = "") {
    // The callbacks stand for value, error and completion, in that order. With name "a", value 2
    // is logged as "a2" and completion as "acomplete". They share ownership of the log, so it
    // lives as long as the observer does.
    return Observer<T>{
        [log, name](const T& value) { log->add(name + std::to_string(value)); },
        [log, name](std::exception_ptr error) {
            log->add(name + "error:" + capture(error)->localizedDescription());
        },
        [log, name] { log->add(name + "complete"); },
    };
}

using Entries = std::vector<std::string>;

TEST(Subject, DeliversToThePresentSubscribersOnly) {
    Subject<int> subject;
    auto log = std::make_shared<EventLog>();
    // Nobody has subscribed yet, so 1 is dropped and not kept for later subscribers.
    subject.onNext(1);
    auto a = subject.subscribe(recorder<int>(log, "a"));
    subject.onNext(2);
    auto b = subject.subscribe(recorder<int>(log, "b"));
    subject.onNext(3);
    subject.onComplete();
    // The subject has completed, so 4 reaches nobody. The subscriber that comes after it is told
    // of the completion at once and gets no values.
    subject.onNext(4);
    auto late = subject.subscribe(recorder<int>(log, "late"));
    EXPECT_EQ(log->entries(),
              (Entries{"a2", "a3", "b3", "acomplete", "bcomplete", "latecomplete"}));
    EXPECT_EQ(subject.status(), StreamStatus::completed);
    EXPECT_FALSE(a.isActive());
}

TEST(Subject, AnErrorWithoutOnErrorGoesToTheUncaughtHandler) {
    std::vector<std::string> uncaught;
    // The handler refers to a local vector, so it has to be taken out again before this test
    // returns.
    setUncaughtErrorHandler([&](std::exception_ptr error) {
        uncaught.push_back(capture(error)->localizedDescription());
    });
    Subject<int> subject;
    auto log = std::make_shared<EventLog>();
    auto handled = subject.subscribe(recorder<int>(log));
    // A bare value callback leaves this subscriber without onError, so its share of the error goes
    // to the uncaught handler. The recorder above handles its own, which is why "boom" appears
    // once in each list.
    auto unhandled = subject.subscribe([](const int&) {});
    subject.onError(std::make_exception_ptr(IllegalStateException("boom")));
    setUncaughtErrorHandler(nullptr);
    EXPECT_EQ(log->entries(), Entries{"error:boom"});
    EXPECT_EQ(uncaught, std::vector<std::string>{"boom"});
    EXPECT_EQ(subject.status(), StreamStatus::failed);
}

TEST(Subject, ASubscriberThatUnsubscribesDuringDeliveryIsNeverCalledAgain) {
    Subject<int> subject;
    auto log = std::make_shared<EventLog>();
    // `self` unsubscribes itself on 1; `killer` unsubscribes `victim` before victim gets 1.
    auto selfSubscription = std::make_shared<Subscription>();
    // The holder exists before the subscription does, so the killer's callback can refer to a
    // subscription that is assigned further down.
    auto victimSubscription = std::make_shared<Subscription>();
    auto killer = subject.subscribe([log, victimSubscription](const int& value) {
        log->add("killer" + std::to_string(value));
        victimSubscription->unsubscribe();
    });
    *selfSubscription = subject.subscribe([log, selfSubscription](const int& value) {
        log->add("self" + std::to_string(value));
        selfSubscription->unsubscribe();
    });
    *victimSubscription =
        subject.subscribe([log](const int& value) { log->add("victim" + std::to_string(value)); });
    // Delivery follows the order of subscribing: killer, self, victim. The killer has removed the
    // victim by the time its turn for 1 comes, so "victim1" must not appear although the victim
    // was subscribed when 1 was sent.
    subject.onNext(1);
    subject.onNext(2);
    EXPECT_EQ(log->entries(), (Entries{"killer1", "self1", "killer2"}));
    EXPECT_FALSE(selfSubscription->isActive());
    EXPECT_FALSE(victimSubscription->isActive());
}

TEST(Subject, ReleasingTheSubscriptionOrItsScopeUnsubscribes) {
    Subject<int> subject;
    auto log = std::make_shared<EventLog>();
    {
        // Leaving the block destroys the subscription, which unsubscribes it before 2 is sent.
        auto subscription = subject.subscribe(recorder<int>(log, "raii"));
        subject.onNext(1);
    }
    Scope scope;
    // The scope takes over the subscription, keeps it alive for value 2 and ends it on dispose,
    // before 3.
    scope.add(subject.subscribe(recorder<int>(log, "scoped")));
    subject.onNext(2);
    scope.dispose();
    subject.onNext(3);
    EXPECT_EQ(log->entries(), (Entries{"raii1", "scoped2"}));
    EXPECT_FALSE(subject.hasSubscribers());
}

TEST(Subject, AValueSentFromACallbackFollowsAfterThatCallback) {
    Subject<int> subject;
    auto log = std::make_shared<EventLog>();
    auto subscription = subject.subscribe([log, &subject](const int& value) {
        log->add("begin" + std::to_string(value));
        // Sending from inside the callback must not re-enter it. Value 2 waits until the call for
        // 1 has returned, so "end1" comes before "begin2". The test on 1 keeps the callback from
        // sending forever.
        if (value == 1)
            subject.onNext(2);
        log->add("end" + std::to_string(value));
    });
    subject.onNext(1);
    EXPECT_EQ(log->entries(), (Entries{"begin1", "end1", "begin2", "end2"}));
}

TEST(Subject, AThrowingOnNextEndsTheSubscriptionThroughOnError) {
    Subject<int> subject;
    auto log = std::make_shared<EventLog>();
    auto subscription = subject.subscribe(
        Observer<int>{[log](const int& value) {
                          log->add(std::to_string(value));
                          if (value == 1)
                              throw IllegalArgumentException("bad value");
                      },
                      [log](std::exception_ptr error) {
                          log->add("error:" + capture(error)->localizedDescription());
                      },
                      nullptr});
    // The exception does not come out of onNext at the sender. It goes to the subscriber's own
    // onError and ends the subscription, so the following 2 is not delivered.
    subject.onNext(1);
    subject.onNext(2);
    EXPECT_EQ(log->entries(), (Entries{"1", "error:bad value"}));
    EXPECT_FALSE(subscription.isActive());
}

TEST(Subject, DeliversOnTheChosenExecutorInOrder) {
    Subject<int> subject;
    auto executor = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    std::atomic<bool> allOnExecutor{true};
    auto subscription = subject.subscribe(
        [log, executor, &allOnExecutor](const int& value) {
            // The result goes into a flag that is checked after the run, so one delivery outside
            // the executor is enough to fail the test.
            if (!executor->isCurrent())
                allOnExecutor = false;
            log->add(std::to_string(value));
        },
        executor);
    for (int i = 1; i <= 3; ++i)
        subject.onNext(i);
    // Completion is sent before any value has been delivered. It must not overtake or discard the
    // three values that are still queued.
    subject.onComplete();
    EXPECT_EQ(log->size(), 0u);
    executor->runAll();
    EXPECT_EQ(log->entries(), (Entries{"1", "2", "3"}));
    EXPECT_TRUE(allOnExecutor);
}

TEST(Subject, UnsubscribingBeforeAQueuedDeliveryRunsDropsIt) {
    Subject<int> subject;
    auto executor = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    auto subscription = subject.subscribe(recorder<int>(log), executor);
    subject.onNext(1);
    // The delivery of 1 is already waiting in the executor, so unsubscribing has to reach queued
    // work as well as later values.
    subscription.unsubscribe();
    executor->runAll();
    EXPECT_EQ(log->size(), 0u);
}

// Counts deliveries to one subscriber and notices calls that overlap or come off the main thread.
struct DeliveryProbe {
    // The counters are atomic because the callback may run on several sending threads. The
    // callback keeps a pointer to the probe, so the probe must outlive the subscription; the tests
    // declare it first for that reason.
    std::atomic<int> received{0};
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> offMain{false};

    Subscription subscribeTo(const Subject<int>& subject, ExecutorPtr executor) {
        return subject.subscribe(
            [this](const int&) {
                // fetch_add returns the count from before the call. Anything but 0 means that
                // another call has entered and not yet left.
                if (inside.fetch_add(1) != 0)
                    overlapped = true;
                if (!Thread::isMainThread())
                    offMain = true;
                ++received;
                inside.fetch_sub(1);
            },
            std::move(executor));
    }
};

// Sends `count` values from each of `threads` threads at once.
void sendFromThreads(Subject<int>& subject, int threads, int count) {
    // Joining before the return keeps the reference to the subject valid for the threads and means
    // that every onNext call has returned when the caller goes on.
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
        senders.emplace_back([&subject, count] {
            for (int i = 0; i < count; ++i)
                subject.onNext(i);
        });
    }
    for (auto& sender : senders)
        sender.join();
}

TEST(Subject, ValuesFromOtherThreadsReachTheMainThreadOneAtATime) {
    Subject<int> subject;
    DeliveryProbe probe;
    auto subscription = probe.subscribeTo(subject, mainExecutor());
    sendFromThreads(subject, 4, 250);
    // Deliveries for the main executor need the main queue to be pumped, so joining the senders is
    // not enough. The target is 4 threads times 250 values, 1000 in all.
    pumpMainQueueUntil([&] { return probe.received == 1000; });
    EXPECT_FALSE(probe.overlapped);
    EXPECT_FALSE(probe.offMain);
}

TEST(Subject, OneSubscriberIsNeverCalledConcurrentlyWithoutAnExecutor) {
    Subject<int> subject;
    DeliveryProbe probe;
    auto subscription = probe.subscribeTo(subject, nullptr);
    sendFromThreads(subject, 4, 500);
    // Nothing is pumped here: the 4 times 500 values have been delivered by the time the senders
    // are joined, whichever thread made the calls.
    EXPECT_EQ(probe.received, 2000);
    EXPECT_FALSE(probe.overlapped);
}

TEST(BehaviorSubject, ReadingBeforeTheFirstValueFails) {
    BehaviorSubject<int> subject;
    EXPECT_FALSE(subject.hasValue());
    // Caught by hand so that the message can be compared too. FAIL covers the case in which
    // nothing is thrown.
    try {
        (void)subject.value();
        FAIL();
    } catch (const IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Cannot read value from closed subject");
    }
}

TEST(BehaviorSubject, GivesTheLatestValueFirstAndForgetsItWhenClosed) {
    BehaviorSubject<int> subject;
    auto log = std::make_shared<EventLog>();
    subject.onNext(1);
    // Subscribing replays the latest value, so "early1" is logged here, before 2 is sent.
    auto early = subject.subscribe(recorder<int>(log, "early"));
    subject.onNext(2);
    auto between = subject.subscribe(recorder<int>(log, "between"));
    EXPECT_EQ(subject.value(), 2);
    subject.onComplete();
    subject.onNext(3);
    // After completion there is no value left to replay, so this subscriber gets the completion
    // alone.
    auto late = subject.subscribe(recorder<int>(log, "late"));

    EXPECT_EQ(subject.status(), StreamStatus::completed);
    EXPECT_THROW((void)subject.value(), IllegalStateException);
    EXPECT_EQ(log->entries(), (Entries{"early1", "early2", "between2", "earlycomplete",
                                       "betweencomplete", "latecomplete"}));
}

TEST(BehaviorSubject, AnErrorAlsoClosesIt) {
    // The constructor argument counts as a first value, so a subscriber receives 5 without any
    // onNext.
    BehaviorSubject<int> subject(5);
    auto log = std::make_shared<EventLog>();
    auto subscription = subject.subscribe(recorder<int>(log));
    subject.onError(std::make_exception_ptr(IllegalStateException("gone")));
    EXPECT_EQ(subject.status(), StreamStatus::failed);
    EXPECT_FALSE(subject.hasValue());
    EXPECT_EQ(log->entries(), (Entries{"5", "error:gone"}));
}

TEST(StateFlow, GivesTheCurrentValueFirstAndSkipsEqualValues) {
    StateFlow<int> flow(0);
    auto log = std::make_shared<EventLog>();
    auto subscription = flow.subscribe(recorder<int>(log));
    EXPECT_TRUE(flow.setValue(1));
    // setValue tells whether the value changed. Setting 1 again returns false and logs nothing.
    EXPECT_FALSE(flow.setValue(1));
    EXPECT_TRUE(flow.setValue(2));
    EXPECT_EQ(flow.value(), 2);
    EXPECT_EQ(log->entries(), (Entries{"0", "1", "2"}));
}

TEST(StateFlow, ASlowSubscriberGetsOnlyTheLatestValue) {
    StateFlow<int> flow(0);
    auto executor = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    auto subscription = flow.subscribe(recorder<int>(log), executor);
    // All five values are set before the executor runs. Deliveries are merged, so even the initial
    // 0 is skipped and the subscriber sees 5 alone.
    for (int i = 1; i <= 5; ++i)
        flow.setValue(i);
    executor->runAll();
    EXPECT_EQ(log->entries(), Entries{"5"});
}

TEST(StateFlow, NeverDeliversAValueEqualToTheLastDelivered) {
    StateFlow<int> flow(0);
    auto executor = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    auto subscription = flow.subscribe(recorder<int>(log), executor);
    executor->runAll();
    flow.setValue(1);
    // The comparison is with what the subscriber last received, not with the last value set. It
    // was given 0, the flow went to 1 and back to 0, so there is nothing new to deliver until 7.
    flow.setValue(0);  // back before the subscriber saw 1
    executor->runAll();
    flow.setValue(7);
    executor->runAll();
    EXPECT_EQ(log->entries(), (Entries{"0", "7"}));
}

TEST(StateFlow, CompareAndSetAndUpdateAreAtomic) {
    StateFlow<int> flow(10);
    EXPECT_FALSE(flow.compareAndSet(11, 12));
    EXPECT_TRUE(flow.compareAndSet(10, 12));
    // The result says whether the expected value matched, not whether anything changed. Replacing
    // 12 by 12 is therefore true, where setValue with an equal value gives false.
    EXPECT_TRUE(flow.compareAndSet(12, 12));
    EXPECT_EQ(flow.value(), 12);

    StateFlow<int> counter(0);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // Four threads add 1 a thousand times each. If reading and writing were separate steps,
        // increments would overwrite one another and the sum would fall short of 4000.
        writers.emplace_back([&counter] {
            for (int i = 0; i < 1000; ++i)
                counter.update([](int value) { return value + 1; });
        });
    }
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(counter.value(), 4000);
}

// The defaulted comparison covers both fields, so two screens are equal when title and revision
// are. StateFlow relies on it to recognise a value that has not changed.
struct Screen {
    std::string title;
    int revision = 0;
    bool operator==(const Screen&) const = default;
};

TEST(StateFlow, WorksWithRecordsComparedByValue) {
    StateFlow<Screen> flow(Screen{"Home", 1});
    std::vector<Screen> seen;
    auto subscription = flow.subscribe([&seen](const Screen& screen) { seen.push_back(screen); });
    // A different object with equal fields is still no change, so the subscriber is not called.
    // Raising the revision to 2 is enough to make it one.
    EXPECT_FALSE(flow.setValue(Screen{"Home", 1}));
    EXPECT_TRUE(flow.setValue(Screen{"Home", 2}));
    EXPECT_EQ(seen, (std::vector<Screen>{{"Home", 1}, {"Home", 2}}));
}

}  // namespace
}  // namespace orvane
