// The store of values loaded once per key: waiters of a running load get its value, a cancelled
// waiter leaves while the load goes on for the others, failures are not kept, clear() lets the
// running loads finish for their callers and keeps nothing of them; and the host's form of it
// reports each operation once.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "Orvane/Runtime/ConcurrentStore.h"
#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Runtime/Scope.h"
#include "Orvane/Runtime/SharedTask.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"

namespace orvane {
namespace {

using testing::EventLog;
using Store = ConcurrentStore<std::string, int>;

// A loader that counts its runs and answers what the test settles `gate` with.
Store::Loader gated(std::shared_ptr<std::atomic<int>> runs, SharedTask<int> gate) {
    return [runs, gate]() -> Task<int> {
        return [](std::shared_ptr<std::atomic<int>> runs, SharedTask<int> gate) -> Task<int> {
            ++*runs;
            co_return co_await gate;
        }(runs, gate);
    };
}

Task<void> record(Task<int> value, std::shared_ptr<EventLog> log, std::string name) {
    try {
        int got = co_await std::move(value);
        log->add(name + "=" + std::to_string(got));
    } catch (const CancellationException&) {
        log->add(name + " left");
        throw;
    } catch (const Throwable& e) {
        log->add(name + " failed: " + e.what());
    }
}

Task<void> recordFound(Task<std::optional<int>> value, std::shared_ptr<EventLog> log) {
    std::optional<int> got = co_await std::move(value);
    log->add(got ? "found " + std::to_string(*got) : "none");
}

struct ConcurrentStoreTest : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<Store> store = std::make_shared<Store>();
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
    Scope scope;
};

TEST_F(ConcurrentStoreTest, ACancelledWaiterLeavesAndTheLoadGoesOnForTheOthers) {
    auto gate = SharedTask<int>::pending();
    Scope first;
    first.launch(executor, record(store->getOrLoad("k", gated(runs, gate)), log, "first"));
    scope.launch(executor, record(store->getOrLoad("k", gated(runs, gate)), log, "second"));
    scope.launch(executor, recordFound(store->get("k"), log));
    executor->runAll();
    first.dispose();
    executor->runAll();
    gate.complete(7);
    executor->runAll();
    EXPECT_EQ(*runs, 1);
    EXPECT_EQ(log->entries(), (std::vector<std::string>{"first left", "second=7", "found 7"}));
    // Kept: a later call loads nothing.
    scope.launch(executor, record(store->getOrLoad("k", gated(runs, gate)), log, "later"));
    executor->runAll();
    EXPECT_EQ(*runs, 1);
    EXPECT_EQ(log->entries().back(), "later=7");
}

TEST_F(ConcurrentStoreTest, AFailureIsNotKeptAndClearLetsRunningLoadsFinish) {
    auto failing = SharedTask<int>::pending();
    scope.launch(executor, record(store->getOrLoad("k", gated(runs, failing)), log, "a"));
    executor->runAll();
    failing.fail(std::make_exception_ptr(IllegalStateException("down")));
    executor->runAll();
    scope.launch(executor, recordFound(store->get("k"), log));
    executor->runAll();

    auto gate = SharedTask<int>::pending();
    scope.launch(executor, record(store->getOrLoad("k", gated(runs, gate)), log, "b"));
    executor->runAll();
    store->clear();
    gate.complete(3);
    executor->runAll();
    // The cleared store keeps nothing of the load that finished after the clear.
    scope.launch(executor, recordFound(store->get("k"), log));
    executor->runAll();
    EXPECT_EQ(*runs, 2);
    EXPECT_EQ(log->entries(), (std::vector<std::string>{"a failed: down", "none", "b=3", "none"}));
    EXPECT_EQ(store->size(), 0u);
}

TEST(OrvaneConcurrentStore, EachOperationReportsOnce) {
    OrvaneConcurrentStore<std::string, int> store;
    std::vector<std::string> reports;
    store.get("k", [&](Result<std::optional<int>> result) {
        reports.push_back(result.isSuccess() && !result.value() ? "none" : "?");
    });
    store.getOrLoad(
        "k", []() -> Task<int> { co_return 5; },
        [&](Result<int> result) { reports.push_back(std::to_string(result.value())); });
    store.getOrLoad(
        "x", []() -> Task<int> { throw IllegalStateException("no x"); },
        [&](Result<int> result) { reports.push_back(result.isSuccess() ? "?" : "failed"); });
    store.get("k", [&](Result<std::optional<int>> result) {
        reports.push_back(result.isSuccess() && result.value() ? std::to_string(*result.value())
                                                               : "?");
    });
    EXPECT_EQ(reports, (std::vector<std::string>{"none", "5", "failed", "5"}));
}

}  // namespace
}  // namespace orvane
