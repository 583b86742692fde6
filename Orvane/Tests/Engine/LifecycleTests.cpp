// The second generation's lifecycle: a stopped application is CREATED again, and writing the
// current state publishes nothing.

#include <gtest/gtest.h>

#include "Orvane/Engine/Lifecycle.h"
#include "Orvane/Runtime/Event.h"
#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Runtime/Scope.h"
#include "Orvane/Tests/Engine/ManualDispatchers.h"

namespace orvane {
namespace {

// The tests step a LifecycleImpl through its events by hand and compare what subscribers or
// repeated work observed. For repeatOnStarted, block() serves as the work and notes its progress
// in a shared Probe, while a manual queue runs coroutines only when drain() is called. The tests
// can therefore check the log between any two lifecycle events.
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
    // Subscribing delivers INITIALIZED at once. The five calls then add four entries, because the
    // second start() changes nothing.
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

using testing::ManualDispatchers;

struct Probe {
    std::vector<std::string> log;
    int runs = 0;
    bool slowCleanUp = false;
    std::shared_ptr<detail::Event> cleanUpMayEnd = std::make_shared<detail::Event>();
    std::optional<std::string> failWith;
};

// Taking the pointer by value keeps the event alive in the coroutine frame while it waits; block()
// passes in an event that nothing else owns.
Task<void> waitFor(std::shared_ptr<detail::Event> event) {
    co_await event->wait();
}

// Runs until cancelled; its clean-up may itself suspend.
Task<void> block(std::shared_ptr<Probe> probe) {
    // The number is kept locally so that the "end" line names the run it belongs to, whatever
    // `runs` has become by then.
    const std::string run = std::to_string(++probe->runs);
    probe->log.push_back("run " + run);
    if (probe->failWith)
        throw IllegalStateException(*probe->failWith);
    bool cancelled = false;
    try {
        // Nobody sets this event, so only cancellation ends the wait.
        co_await waitFor(std::make_shared<detail::Event>());
    } catch (const CancellationException&) {
        // Only a flag is set here, since C++ does not allow co_await inside a catch block and the
        // clean-up may need it.
        cancelled = true;
    }
    // The run is already cancelled at this point, so the wait is shielded; otherwise the clean-up
    // could be cut short.
    if (probe->slowCleanUp)
        co_await nonCancellable(waitFor(probe->cleanUpMayEnd));
    probe->log.push_back("end " + run);
    // Throwing again tells the caller that the run was cancelled and did not finish normally.
    if (cancelled)
        throw CancellationException();
}

class RepeatOnStarted : public ::testing::Test {
  protected:
    std::shared_ptr<Job> launch() {
        return scope.launch(
            dispatchers->queue,
            repeatOnStarted(lifecycle, dispatchers, [probe = probe] { return block(probe); }),
            [this](std::exception_ptr error) { failure = error; });
    }
    void drain() { dispatchers->queue->runAll(); }

    std::shared_ptr<LifecycleImpl> lifecycle = std::make_shared<LifecycleImpl>();
    std::shared_ptr<ManualDispatchers> dispatchers = std::make_shared<ManualDispatchers>();
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    std::exception_ptr failure;
    // Declared last and so destroyed first, while the members that its coroutines and the error
    // callback use still exist.
    Scope scope;
};

TEST_F(RepeatOnStarted, RunsWhileStartedAndANewRunWaitsForTheCancelledOnesCleanUp) {
    probe->slowCleanUp = true;
    auto job = launch();
    drain();
    lifecycle->create();
    drain();
    EXPECT_TRUE(probe->log.empty());

    lifecycle->start();
    lifecycle->start();
    drain();
    EXPECT_EQ(probe->log, std::vector<std::string>{"run 1"});

    // Stopping cancels run 1, which then hangs in its clean-up until cleanUpMayEnd is set, so the
    // next start() finds it unfinished.
    lifecycle->stop();
    drain();
    lifecycle->start();
    drain();
    // The first run is still cleaning up: the second waits for it.
    EXPECT_EQ(probe->log, std::vector<std::string>{"run 1"});
    probe->cleanUpMayEnd->set();
    drain();
    EXPECT_EQ(probe->log, (std::vector<std::string>{"run 1", "end 1", "run 2"}));

    // cleanUpMayEnd is still set, so run 2 cleans up without waiting. Destroying also completes
    // the job, which stop() did not.
    lifecycle->destroy();
    drain();
    EXPECT_EQ(probe->log, (std::vector<std::string>{"run 1", "end 1", "run 2", "end 2"}));
    EXPECT_TRUE(job->isCompleted());
    EXPECT_FALSE(failure);
}

TEST_F(RepeatOnStarted, NeverRunsOnADestroyedLifecycle) {
    lifecycle->destroy();
    auto job = launch();
    drain();
    // A start after destroy() must not bring the work back.
    lifecycle->start();
    drain();
    EXPECT_TRUE(job->isCompleted());
    EXPECT_EQ(probe->runs, 0);
}

TEST_F(RepeatOnStarted, CancellingTheCallerEndsTheRunForGood) {
    lifecycle->start();
    auto job = launch();
    drain();
    EXPECT_EQ(probe->log, std::vector<std::string>{"run 1"});
    job->cancel();
    drain();
    EXPECT_EQ(probe->log, (std::vector<std::string>{"run 1", "end 1"}));
    EXPECT_TRUE(job->isCompleted());
    // Without the cancellation this stop and start would have begun run 2.
    lifecycle->stop();
    lifecycle->start();
    drain();
    EXPECT_EQ(probe->runs, 1);
    // Cancellation is not reported as a failure, in contrast to the exception in the next test.
    EXPECT_FALSE(failure);
}

TEST_F(RepeatOnStarted, AFailingRunEndsTheCallWithItsFailure) {
    probe->failWith = "block failed";
    lifecycle->start();
    auto job = launch();
    drain();
    EXPECT_TRUE(job->isCompleted());
    ASSERT_TRUE(failure);
    EXPECT_EQ(capture(failure)->localizedDescription(), "block failed");
}

TEST(DispatcherProvider, InputAndOutputShareTheBackgroundPool) {
    DispatcherProvider dispatchers;
    EXPECT_EQ(dispatchers.io(), dispatchers.defaultDispatcher());
}

}  // namespace
}  // namespace orvane
