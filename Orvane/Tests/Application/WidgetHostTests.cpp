// Waiting for a screen's widget tree through its widget host: a caller off the main thread gets
// the root the host opens, the failure of a build at once, or an engine error at the limit when
// the host never comes to the build; on the main thread, where the host builds, nobody waits.

#include <gtest/gtest.h>

#include <thread>

#include "LoopbackServer/BoundedWait.h"
#include "Orvane/Application/Wiring/WidgetHost.h"
#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/Tests/ViewModels/HostHarness.h"
#include "TestSupport/TestSupport.h"

namespace orvane::widget_host_tests {
namespace {

class WidgetHostTest : public VeltraTest {
  protected:
    ~WidgetHostTest() override {
        if (caller.joinable())
            caller.join();
    }

    // Waits for the tree of `response` on another thread; the outcome is published before the
    // thread ends.
    void waitElsewhere(ZTCaseResponse response) {
        done = false;
        caller = std::thread([this, response = std::move(response)] {
            try {
                result = host.widget(harness.host, harness.screen, response);
            } catch (const Throwable& error) {
                failure = error.toString();
            }
            done = true;
        });
    }
    // Runs the main queue, as the main thread does, until the caller is done.
    [[nodiscard]] bool runMainUntilDone(
        std::source_location where = std::source_location::current()) {
        if (!harness.dispatchers->drainUntil([&] { return done.load(); }, kTestWaitLimit, where))
            return false;
        caller.join();
        return true;
    }

    testing::HostHarness harness;
    WidgetHost host{std::chrono::seconds(5)};
    std::thread caller;
    std::atomic<bool> done = false;
    WidgetPtr result;
    std::optional<std::string> failure;
};

TEST_F(WidgetHostTest, TheCallerGetsTheOpenedRootOrTheBuildsFailureAtOnce) {
    waitElsewhere(testing::formResponse(
        R"([{"type": "TextInput", "config": {"value": "@P .qxNote", "label": "@L Note"}}])"));
    ASSERT_TRUE(runMainUntilDone());
    EXPECT_FALSE(failure) << *failure;
    ASSERT_TRUE(result);
    EXPECT_EQ(result, harness.host->rootWidget());

    // A response without a root view fails to build: the wait ends without the clock moving.
    result = nullptr;
    waitElsewhere(ZTCaseResponse{});
    ASSERT_TRUE(runMainUntilDone());
    EXPECT_FALSE(result);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->find("Timed out"), std::string::npos) << *failure;
    EXPECT_EQ(harness.engine->calls.size(), 1u);
}

TEST_F(WidgetHostTest, AHostThatNeverBuildsEndsTheWaitWithAnEngineErrorAtTheLimit) {
    waitElsewhere(testing::formResponse("[]"));
    // The caller arms its timer before it asks the host, which queues the build.
    ASSERT_TRUE(harness.dispatchers->waitUntil([&] {
        return harness.dispatchers->queue->pending() + harness.dispatchers->background->pending() >
               0;
    }));

    // The main queue never runs.
    clock().advance(std::chrono::seconds(5));
    caller.join();
    EXPECT_EQ(failure, "OrvaneException.IllegalState: Timed out waiting for the widget host");
    EXPECT_EQ(result, nullptr);
}

TEST_F(WidgetHostTest, OnTheMainThreadNobodyWaits) {
    harness.dispatchers->onMain([&] {
        try {
            host.widget(harness.host, harness.screen, testing::formResponse("[]"));
        } catch (const IllegalStateException& error) {
            failure = error.message().value_or("");
        }
    });
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("main thread"), std::string::npos);
}

}  // namespace
}  // namespace orvane::widget_host_tests
