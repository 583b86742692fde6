// Building a screen's widget through the widget host: a caller on the building scheduler builds
// at once instead of waiting behind itself; a caller elsewhere waits for the scheduler, gets its
// failure, and gives up with an engine error when the scheduler never comes to it.

#include <gtest/gtest.h>

#include <thread>

#include "Orvane/Application/Wiring/WidgetHost.h"
#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Tests/WidgetModel/WidgetHarness.h"
#include "Platform/Foundation/Timers.h"
#include "TestSupport/BoundedWait.h"
#include "TestSupport/TestSupport.h"

namespace orvane {
namespace {

class WidgetHostTest : public VeltraTest {
  protected:
    ~WidgetHostTest() override {
        if (caller.joinable())
            caller.join();
        builder->runAll();
    }

    // Calls widget() on another thread; its outcome is published before the thread ends.
    void callElsewhere(std::function<WidgetPtr()> build) {
        caller = std::thread([this, build = std::move(build)] {
            try {
                result = host.widget(build);
            } catch (const OrvaneException::IllegalState& error) {
                failure = error.message().value_or("");
            } catch (const IllegalStateException& error) {
                failure = "build: " + error.message().value_or("");
            }
        });
    }
    // Runs the build once the caller has queued it.
    bool runQueuedBuild() {
        const auto deadline = std::chrono::steady_clock::now() + kTestWaitLimit;
        while (!builder->runOne()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    // A widget to build.
    WidgetPtr leaf() {
        return view::buildWidgetTree(*widgets.injector, *widgets.field<view::TextState>("leaf"));
    }

    testing::WidgetHarness widgets;
    std::shared_ptr<ManualExecutor> builder = std::make_shared<ManualExecutor>("widgets");
    WidgetHost host{builder, std::chrono::seconds(5)};
    std::thread caller;
    WidgetPtr result;
    std::optional<std::string> failure;
};

TEST_F(WidgetHostTest, OnTheBuildingSchedulerTheWidgetIsBuiltAtOnce) {
    const WidgetPtr leaf = this->leaf();
    WidgetPtr built;
    builder->post([&] { built = host.widget([&] { return leaf; }); });
    builder->runAll();
    EXPECT_EQ(built, leaf);
}

TEST_F(WidgetHostTest, ElsewhereTheCallerWaitsForTheSchedulerAndGetsItsFailure) {
    const WidgetPtr leaf = this->leaf();
    callElsewhere([&] { return leaf; });
    ASSERT_TRUE(runQueuedBuild());
    caller.join();
    EXPECT_EQ(result, leaf);
    EXPECT_FALSE(failure);

    callElsewhere([]() -> WidgetPtr { throw IllegalStateException("no root view"); });
    ASSERT_TRUE(runQueuedBuild());
    caller.join();
    EXPECT_EQ(failure, "build: no root view");
}

TEST_F(WidgetHostTest, ABlockedSchedulerEndsTheWaitWithAnEngineErrorAtTheLimit) {
    const std::size_t timersBefore = TimerScheduler::shared().pendingCount();
    callElsewhere([leaf = leaf()] { return leaf; });
    const auto deadline = std::chrono::steady_clock::now() + kTestWaitLimit;
    while (TimerScheduler::shared().pendingCount() == timersBefore &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();

    clock().advance(std::chrono::seconds(5));
    caller.join();
    EXPECT_EQ(failure, "Timed out waiting for the widget host");
    EXPECT_EQ(result, nullptr);
}

}  // namespace
}  // namespace orvane
