#pragma once
// The engine's executors for tests: a main queue and a background queue that run only when the
// test runs them, on the test's thread. The main queue's immediate form runs work at once when
// the caller already runs the main queue, as the main thread's immediate dispatcher does.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>

#include "LoopbackServer/BoundedWait.h"
#include "Orvane/Engine/Lifecycle.h"
#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Runtime/Task.h"
#include "Orvane/Tests/Runtime/ManualWait.h"
#include "TestSupport/FastForward.h"

namespace orvane::testing {

// `executor`'s immediate form: dispatch() runs inline while `executor` runs the caller.
class ImmediateExecutor final : public Executor {
  public:
    explicit ImmediateExecutor(std::shared_ptr<Executor> executor)
        : executor_(std::move(executor)) {}
    void post(UniqueFunction<void()> work) override { executor_->post(std::move(work)); }
    bool isCurrent() const override { return executor_->isCurrent(); }
    bool dispatchNeeded() const override { return !executor_->isCurrent(); }
    const std::string& name() const override { return executor_->name(); }

  private:
    std::shared_ptr<Executor> executor_;
};

struct ManualDispatchers final : DispatcherProvider {
    std::shared_ptr<WorkSignal> posted = std::make_shared<WorkSignal>();
    std::shared_ptr<ManualExecutor> queue = std::make_shared<ManualExecutor>("main", posted);
    std::shared_ptr<ManualExecutor> background =
        std::make_shared<ManualExecutor>("default", posted);
    ExecutorPtr immediate = std::make_shared<ImmediateExecutor>(queue);

    ExecutorPtr main() const override { return queue; }
    ExecutorPtr mainImmediate() const override { return immediate; }
    ExecutorPtr defaultDispatcher() const override { return background; }
    ExecutorPtr io() const override { return background; }

    // Runs both queues until neither holds work; returns how many items ran.
    std::size_t drain() {
        std::size_t ran = 0;
        for (;;) {
            const std::size_t step = queue->runAll() + background->runAll();
            if (step == 0)
                return ran;
            ran += step;
        }
    }
    // Runs both queues until `done` (drainManualUntil: a server answers on its own threads).
    [[nodiscard]] bool drainUntil(const std::function<bool()>& done,
                                  std::chrono::milliseconds limit = kTestWaitLimit,
                                  std::source_location where = std::source_location::current()) {
        return drainManualUntil(
            *posted, [this] { return drain(); }, done, limit, "drainUntil's condition", where);
    }
    // Blocks until `done` without running anything: work that another thread posts stays queued.
    [[nodiscard]] bool waitUntil(const std::function<bool()>& done,
                                 std::chrono::milliseconds limit = kTestWaitLimit,
                                 std::source_location where = std::source_location::current()) {
        return drainManualUntil(*posted, {}, done, limit, "waitUntil's condition", where);
    }
    // Moves the installed virtual clock on by `delta` while running both queues, the main queue
    // and the worker pool until idle (TestSupport's fastForwardBy). A check that something did
    // not happen follows it.
    [[nodiscard]] bool fastForwardBy(Clock::Duration delta,
                                     std::source_location where = std::source_location::current()) {
        return ::fastForwardBy(
            delta, [this] { return drain(); }, kTestWaitLimit, where);
    }
    // Runs `task` as the main thread would start it, draining both queues until it ends (bounded
    // in real time: a request is answered on the server's threads).
    template <class T>
    T run(Task<T> task, std::source_location where = std::source_location::current()) {
        auto outcome = std::make_shared<std::optional<detail::Outcome<T>>>();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        detail::startDetached(std::move(task), TaskContext{main(), {}},
                              [outcome, ended](detail::Outcome<T> result) {
                                  outcome->emplace(std::move(result));
                                  ended->store(true);
                              });
        if (!drainUntil([&] { return ended->load(); }, kTestWaitLimit, where))
            throw std::runtime_error("The task did not end");
        drain();
        return (*outcome)->take();
    }
    // Runs `work` on the main queue now, as the main thread would: after what a server's thread
    // posted there before it, which runOne() alone would run in its place.
    template <class F>
    void onMain(F&& work) {
        auto ran = std::make_shared<bool>(false);
        queue->post([ran, work = std::forward<F>(work)]() mutable {
            work();
            *ran = true;
        });
        while (!*ran && queue->runOne()) {
        }
    }
};

}  // namespace orvane::testing
