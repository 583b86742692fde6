/*
 * Checks the observers that can be attached to a VKTOperation: block observers with or without a
 * queue, the time-out, progress and background-task observers. Most tests attach an observer, put
 * the operation on a queue and pump the main queue until it finishes, then look at what the
 * handlers recorded. Start handlers run before the operation's work and finish handlers while it
 * ends or afterwards, depending on the observer. Time is moved by hand through the test clock, so
 * the time-out tests must know that a timer is armed before they advance it.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "LoopbackServer/BoundedWait.h"
#include "OperationTestSupport.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/TimerScheduler.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"

namespace {

class VKTOperationObserversTest : public VeltraTest {
  protected:
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
};

TEST_F(VKTOperationObserversTest, ASyncBlockObserverCallsOnlyTheHandlersItHas) {
    std::vector<std::vector<ErrorPtr>> finishes;
    // The two null handlers are for start and for produced operations. The operation below does
    // both, so calling a missing handler would show up here.
    auto observer = std::make_shared<VKTSyncBlockObserver<TestOperation>>(
        nullptr, nullptr,
        [&](const std::shared_ptr<TestOperation>& operation, const std::vector<ErrorPtr>& errors) {
            // A synchronous observer is called inside the finishing step, before the operation
            // counts as finished.
            EXPECT_TRUE(operation->isFinishing());
            finishes.push_back(errors);
        });
    auto operation = TestOperation::make([](TestOperation& self) {
        self.produceOperation(TestOperation::make());
        self.finishWithError(makeError("Test", 1, "x"));
    });
    operation->addObserver(observer);
    operation->addCondition(
        std::make_shared<ScriptedCondition>(ScriptedCondition::Answer::satisfied));
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].size(), 1u);
}

TEST_F(VKTOperationObserversTest, AnAsyncFinishHandlerRunsOnTheMainQueueAfterTheFinishingStep) {
    bool handled = false;
    bool finishedWhenHandled = false;
    auto operation = TestOperation::make();
    // No queue is given here, and the handler is expected on the main queue.
    operation->addObserver(VKTAsyncBlockObserver<>::withFinishHandler(
        [&](const std::shared_ptr<VKTOperation>& finished, const std::vector<ErrorPtr>&) {
            EXPECT_TRUE(Thread::isMainThread());
            finishedWhenHandled = finished->isFinished();
            handled = true;
        }));
    operation->finish();  // on the main thread
    EXPECT_FALSE(handled) << "queued, not called inside finish()";
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handled; }));
    // Unlike the synchronous observer, this one sees the operation already finished, because its
    // block ran after finish() had returned.
    EXPECT_TRUE(finishedWhenHandled);
}

TEST_F(VKTOperationObserversTest, ASynchronousObserverWaitsForItsQueueAndRunsInPlaceOnIt) {
    auto serial = DispatchQueue::make("observer");
    std::vector<std::string> order;
    std::mutex mutex;
    auto record = [&](std::string event) {
        std::lock_guard lock(mutex);
        order.push_back(std::move(event));
    };
    // With true, the observer's caller waits until the handler has run on the serial queue. That
    // is what puts the start entry ahead of "execute" below.
    auto observer = std::make_shared<VKTAsyncBlockObserver<>>(
        serial, true,
        [&](const std::shared_ptr<VKTOperation>&) {
            // Records where the handler ran as well, so the expected order proves both the queue
            // and the waiting.
            record(serial->isCurrent() ? "start on queue" : "start");
        },
        nullptr,
        [&](const std::shared_ptr<VKTOperation>&, const std::vector<ErrorPtr>&) {
            record("finish");
        });
    auto operation = TestOperation::make([&](TestOperation& self) {
        record("execute");
        self.finish();
    });
    operation->addObserver(observer);
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    EXPECT_EQ(order, (std::vector<std::string>{"start on queue", "execute", "finish"}));

    // Finished from a block on the observer's own queue: the handler runs in place.
    auto onQueue = TestOperation::make();
    onQueue->addObserver(observer);
    // Waiting for the serial queue from a block already running on it would deadlock, so coming
    // back from this call is part of the check.
    serial->sync([&] { onQueue->finish(); });
    EXPECT_EQ(order.back(), "finish");
}

class VKTOperationObserversDeathTest : public VKTOperationObserversTest {
  protected:
    // The threadsafe style runs the death test in a freshly started process. A plain fork would
    // copy just the calling thread, which is risky while queue threads exist.
    VKTOperationObserversDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(VKTOperationObserversDeathTest, AnOperationOfTheWrongTypeStops) {
    // A VKTOperation that is not a TestOperation, so it passes the compiler but not the observer's
    // check at run time.
    struct Other : VKTOperation {};
    auto observer = std::make_shared<VKTSyncBlockObserver<TestOperation>>(
        [](const std::shared_ptr<TestOperation>&) {});
    // Calls the observer directly, without a queue, so that the process stops in this statement
    // and not on some other thread.
    EXPECT_DEATH(observer->operationDidStart(std::make_shared<Other>()),
                 "Required value was nil in .*VKTOperationObservers.h, at line [0-9]+\\. Hint: "
                 "Unexpected operation type\\.");
}

TEST_F(VKTOperationObserversTest, TheTimeoutTextIsTheShortestNumberWithAFraction) {
    // A whole number gets ".0" appended, so 1 reads 1.0, while 0.1 is not written out with its
    // binary rounding error. A number in exponent form, such as 1e+21, gets no fraction.
    EXPECT_EQ(VKTTimeoutObserver::message(1), "Timeout (1.0s) reached.");
    EXPECT_EQ(VKTTimeoutObserver::message(30), "Timeout (30.0s) reached.");
    EXPECT_EQ(VKTTimeoutObserver::message(0.5), "Timeout (0.5s) reached.");
    EXPECT_EQ(VKTTimeoutObserver::message(0.1), "Timeout (0.1s) reached.");
    EXPECT_EQ(VKTTimeoutObserver::message(1e21), "Timeout (1e+21s) reached.");
}

TEST_F(VKTOperationObserversTest, ATimeoutCancelsAnOperationThatRunsTooLong) {
    auto operation = TestOperation::make([](TestOperation&) {});  // runs until cancelled
    // Shared with the state callback, which holds its own copy, so the promise lives for as long
    // as the callback does.
    auto cancelled = std::make_shared<std::promise<void>>();
    auto token = operation->observeState(
        [cancelled, done = false](Operation& changed, Operation::StateChange) mutable {
            // The state can change again after the cancellation, and setting a promise twice
            // throws, so the flag lets the first change through and no later one.
            if (!done && changed.isCancelled()) {
                done = true;
                cancelled->set_value();
            }
        });
    operation->addObserver(std::make_shared<VKTTimeoutObserver>(1.0));
    // Observers start in order: once this one has started, the time-out is armed. (The operation
    // reports executing before its observers start, so that alone is no sign.)
    std::atomic<bool> armed{false};
    operation->addObserver(std::make_shared<VKTSyncBlockObserver<VKTOperation>>(
        [&armed](const std::shared_ptr<VKTOperation>&) { armed = true; }));
    queue->addOperation(operation);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return armed.load(); }));

    // A time-out that fell due now would leave the timers during the advance.
    const auto armedTimers = TimerScheduler::shared().pendingCount();
    // One millisecond short of the 1.0 s limit. The next advance reaches exactly 1000 ms, which is
    // enough to cancel.
    clock().advance(std::chrono::milliseconds(999));
    EXPECT_EQ(TimerScheduler::shared().pendingCount(), armedTimers);
    EXPECT_FALSE(operation->isCancelled());
    clock().advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitForReady(cancelled->get_future()));
    // The body is empty and cancelling does not end a running operation, so the test has to finish
    // it. The time-out error is then the one error in its list.
    operation->finish();
    ASSERT_EQ(operation->errors().size(), 1u);
    EXPECT_EQ(operation->errors()[0]->code(), 3);
    EXPECT_EQ(operation->errors()[0]->localizedDescription(), "Timeout (1.0s) reached.");
}

TEST_F(VKTOperationObserversTest, ATimeoutChangesNothingForAnOperationThatEndedOrWasCancelled) {
    // The empty bodies keep both operations running until the test ends or cancels them.
    auto early = TestOperation::make([](TestOperation&) {});
    auto cancelled = TestOperation::make([](TestOperation&) {});
    for (const auto& operation : {early, cancelled}) {
        operation->addObserver(std::make_shared<VKTTimeoutObserver>(1.0));
        queue->addOperation(operation);
    }
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return early->isExecuting() && cancelled->isExecuting(); }));
    early->finish();
    cancelled->cancel();
    // Moves past the 1.0 s limit when one operation has finished and the other is cancelled but
    // still running. Neither may receive a time-out error.
    clock().advance(std::chrono::seconds(2));
    cancelled->finish();
    // Each check holds its operation until it has run on the global queue. An observer may learn
    // of the start only after the first advance, so time keeps moving while we wait.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        clock().advance(std::chrono::seconds(2));
        // A count of 1 means that the test's own pointer is the last one left, so no pending check
        // can still add an error.
        return early.use_count() == 1 && cancelled.use_count() == 1;
    }));
    EXPECT_TRUE(early->errors().empty());
    EXPECT_TRUE(cancelled->errors().empty());
}

TEST_F(VKTOperationObserversTest, ProgressIsReportedOnlyWhenItGrows) {
    std::vector<double> reported;
    auto observer = std::make_shared<VKTProgressObserver>(
        [&](const std::shared_ptr<VKTOperation>&, double fraction) {
            reported.push_back(fraction);
        });
    auto operation = TestOperation::make([](TestOperation& self) {
        self.progress()->setTotalUnitCount(10);
        // Of 10 units, 2 gives 0.2, the step back to 1 gives no report, and 5 gives 0.5.
        for (int completed : {2, 1, 5})
            self.progress()->setCompletedUnitCount(completed);
        self.finish();
    });
    operation->addObserver(observer);
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    // Would add 0.9 to the list if the observer were still listening.
    operation->progress()->setCompletedUnitCount(9);  // after the end: no longer observed
    EXPECT_EQ(reported, (std::vector<double>{0.2, 0.5}));
}

TEST_F(VKTOperationObserversTest, ABackgroundObserverHoldsATaskWhileInTheBackgroundUntilTheEnd) {
    auto application = UIApplication::shared();
    application->launch();
    application->enterBackground();

    // Created while the application is already in the background, so the observer has to begin its
    // task at once and cannot wait for a notification.
    auto observer = VKTBackgroundObserver::make();
    EXPECT_TRUE(observer->isInBackground());
    EXPECT_NE(observer->identifier(), UIBackgroundTaskInvalid);
    EXPECT_EQ(application->backgroundTaskNames(),
              std::vector<std::string>{"VKTBackgroundObserver"});

    application->enterForeground();
    EXPECT_FALSE(observer->isInBackground());
    EXPECT_TRUE(application->backgroundTaskNames().empty());

    // A second stay in the background begins a new task, which is still held when the operation
    // starts.
    application->enterBackground();
    EXPECT_EQ(application->backgroundTaskNames().size(), 1u);
    auto operation = TestOperation::make();
    operation->addObserver(observer);
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
    // The application is still in the background here, so it is the operation's end that released
    // the task.
    EXPECT_TRUE(application->backgroundTaskNames().empty());
    EXPECT_EQ(observer->identifier(), UIBackgroundTaskInvalid);

    // The system takes the time back: the task ends.
    application->enterForeground();
    application->enterBackground();
    application->expireBackgroundTasks();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return application->backgroundTaskNames().empty(); }));
}

}  // namespace
