/*
 * Checks two pieces of code that depend on time running out: a resource handler that gives up on a
 * read, and an observer that calls back before the background time ends. Both tests move a
 * controlled clock instead of waiting, and pump the main queue until the code under test has
 * reached the state they need. Moving the clock before that point would test nothing, so the order
 * of pumping and advancing matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/UIKit/UIApplication.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraOffline/Sources/ClientStore/VKDBackgroundTimeRemainingObserver.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineResourceHandlers.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorage.h"
#include "VeltraOffline/Tests/ClientStore/ClientStoreServiceTestSupport.h"

namespace {

using namespace std::chrono_literals;

// A storage whose reads never answer.
class SilentStorage final : public VKDOfflineStorage {
  public:
    // The base gets no real backing, which suffices because the tested read goes to the override
    // below.
    SilentStorage() : VKDOfflineStorage(nullptr) {}
    void getItem(std::string, std::string, Completion<VKDStringDictionary> completion) override {
        // The completion is kept under the lock because the read arrives on the loading thread
        // while the test looks at the list from its own.
        std::lock_guard lock(mutex);
        pending.push_back(std::move(completion));
    }
    std::mutex mutex;
    std::vector<Completion<VKDStringDictionary>> pending;
};

class VKDBackgroundExecutionTest : public VeltraTest {
  protected:
    ~VKDBackgroundExecutionTest() override {
        // The application object is shared, so a test that stops early at a failed assertion must
        // not leave it in the background for the next one.
        if (UIApplication::shared()->applicationState() == UIApplicationState::background)
            UIApplication::shared()->enterForeground();
    }
};

}  // namespace

TEST_F(VKDBackgroundExecutionTest, AHarnessReadThatNeverEndsGivesUpOnTheClock) {
    auto storage = std::make_shared<SilentStorage>();
    auto handler = std::make_shared<VKDHarnessResourceHandler>(storage);
    const auto url = *URL::make("https://s.example/app?className=Work-&harnessName=qzShell");
    ASSERT_TRUE(handler->canLoad(url));
    std::atomic<bool> answered = false;
    // Starts out holding a value, so that finding it empty at the end proves the handler delivered
    // an empty result.
    std::optional<VKDOfflineResource> resource{VKDOfflineResource{}};
    // Loading runs on its own thread so that this one stays free to move the clock while the read
    // is outstanding.
    std::thread loading([&] {
        handler->load(url, [&](std::optional<VKDOfflineResource> loaded) {
            resource = std::move(loaded);
            answered = true;
        });
    });
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        std::lock_guard lock(storage->mutex);
        return !storage->pending.empty();
    }));
    // One second short of the limit there must be no answer; the next second reaches the limit
    // exactly.
    clock().advance(VKDHarnessResourceHandler::readLimit - 1s);
    EXPECT_FALSE(answered);
    clock().advance(1s);
    // Joining first makes sure the load has returned before its results are read.
    loading.join();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(resource);
    // The read that comes too late changes nothing.
    std::lock_guard lock(storage->mutex);
    storage->pending.front()(VKDStringDictionary{{"content", "late"}});
}

TEST_F(VKDBackgroundExecutionTest, TheHandlerRunsShortlyBeforeTheBackgroundTimeEnds) {
    auto& application = *UIApplication::shared();
    struct Case {
        double remaining;
        bool scheduled;
    };
    // With a minimum of 5 seconds, 30 remaining leaves 25 to wait, so the observer schedules its
    // call. With 3 the minimum has already been passed, and it neither observes nor keeps a task
    // open.
    for (const auto& c : {Case{30, true}, Case{3, false}}) {
        SCOPED_TRACE(c.remaining);
        auto observer = VKDBackgroundTimeRemainingObserver::make(5);
        std::atomic<int> calls = 0;
        observer->setMinTimeRemainingHandler([&] { ++calls; });
        // Counted beforehand, because the application may already hold other background tasks.
        const auto tasks = application.backgroundTaskNames().size();
        application.setBackgroundTimeRemaining(c.remaining);
        application.enterBackground();
        EXPECT_TRUE(observer->isBelowMinTimeRemaining() == (c.remaining < 5));
        clock().advance(100ms);
        if (c.scheduled) {
            ASSERT_TRUE(pumpMainQueueUntil([&] { return observer->isObserving(); }));
        }
        drainMainQueue();
        EXPECT_EQ(observer->isObserving(), c.scheduled);
        // The observation keeps a background task open only while it waits.
        EXPECT_EQ(application.backgroundTaskNames().size(), tasks + (c.scheduled ? 1 : 0));
        // Together with the 100 ms above this makes 24.1 seconds, with 5.9 of the 30 left, so no
        // call yet. The further second leaves 4.9 and the call is due.
        clock().advance(24s);
        drainMainQueue();
        EXPECT_EQ(calls, 0);
        clock().advance(1s);
        drainMainQueue();
        if (c.scheduled) {
            EXPECT_TRUE(pumpMainQueueUntil([&] { return calls == 1; }));
        }
        application.enterForeground();
        drainMainQueue();
        EXPECT_FALSE(observer->isObserving());
    }
    // Back in the foreground before the time comes: nothing is called.
    auto observer = VKDBackgroundTimeRemainingObserver::make(5);
    std::atomic<int> calls = 0;
    observer->setMinTimeRemainingHandler([&] { ++calls; });
    application.setBackgroundTimeRemaining(30);
    application.enterBackground();
    clock().advance(100ms);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return observer->isObserving(); }));
    application.enterForeground();
    drainMainQueue();
    // Goes well past the 25 seconds after which the call would have come had the application
    // stayed in the background.
    clock().advance(30s);
    drainMainQueue();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(observer->isObserving());
}
