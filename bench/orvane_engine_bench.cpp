// The engine's task path: tasks sent by a view go through the screen's state store (duplicate
// window, hop to the main queue, hop to the handler thread) to a handler that publishes a new
// state, which the view receives. Beside it, the same two hops and the same publication written
// by hand. Prints tasks per second of both and the ratio.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "Orvane/Engine/Engine.h"
#include "Platform/Foundation/RunLoop.h"
#include "SideBySide.h"
#include "bench/Listing.h"
#include "bench/SilentLogger.h"
#include "bench/TimeReporter.h"

namespace {

using namespace orvane;

// Both benchmarks and the printed rates share this count: a measured time is per iteration, so 2
// ms would read as 500,000 tasks per second.
constexpr int kTasksPerIteration = 1000;

// The item makes each task distinct. Equal tasks could fall into the store's duplicate window, and
// a task swallowed there publishes no state.
struct Select {
    int item = 0;
    bool operator==(const Select&) const = default;
};
// Found by argument-dependent lookup from the engine's log lines.
std::string toString(const Select& task) {
    return "Select(" + std::to_string(task.item) + ")";
}

class BenchState final : public ScreenState {};
using State = std::shared_ptr<BenchState>;
struct Effect {};

// Publishes exactly one state per task, the one-to-one relation that lets the benchmark count
// states to know its tasks are done. A new object each time matches the hand-written side.
class PublishingHandler final : public Handler<State, Effect, Select> {
  public:
    void handle(const std::shared_ptr<StateViewModelHost<State, Effect, Select>>& host,
                const HandlerRequest<Select>&) override {
        host->publishState(std::make_shared<BenchState>());
    }
};

class IgnoringErrors final : public ErrorHandler<State> {
  public:
    void handle(const State&, const ErrorPtr&, const std::shared_ptr<Clickable>&) override {}
};

// Runs the main loop on the calling thread while waiting, since both paths hop through the main
// queue and would stall if this thread merely blocked. There is no timeout: it returns only once
// the count reaches the target.
void pumpUntil(const std::atomic<int>& count, int target) {
    while (count.load() < target)
        RunLoop::main().runOnce(std::chrono::milliseconds(1));
}

void BM_EngineTaskPath(benchmark::State& state) {
    auto engine = EngineImpl<State, Effect, Select>::make(
        ViewId::root(1, NavigationItemId{1}), std::make_shared<PublishingHandler>(),
        std::make_shared<IgnoringErrors>(),
        [](StateViewModelHost<State, Effect, Select>&) { return std::make_shared<BenchState>(); });
    // Declared before the subscription, so it is destroyed after the subscription whose callback
    // refers to it.
    std::atomic<int> rendered{0};
    Subscription subscription = engine->subscribeStates([&](const State&) { ++rendered; });
    int next = 0;
    for (auto _ : state) {
        // Relative to the running count, so states delivered earlier do not shorten the wait: with
        // 1 already rendered, the target is 1001.
        const int target = rendered.load() + kTasksPerIteration;
        for (int i = 0; i < kTasksPerIteration; ++i)
            engine->sendTask(Select{next++});
        pumpUntil(rendered, target);
    }
    engine->dispose();
    state.SetItemsProcessed(state.iterations() * kTasksPerIteration);
}

void BM_HandWrittenHops(benchmark::State& state) {
    BehaviorSubject<State> states(std::make_shared<BenchState>());
    std::atomic<int> rendered{0};
    Subscription subscription = states.subscribe([&](const State&) { ++rendered; });
    for (auto _ : state) {
        const int target = rendered.load() + kTasksPerIteration;
        for (int i = 0; i < kTasksPerIteration; ++i) {
            // The second post is made from inside the first, so each publication passes the main
            // queue before the handler thread, in the engine's order.
            mainExecutor()->post([&states] {
                handlerExecutor()->post(
                    [&states] { states.onNext(std::make_shared<BenchState>()); });
            });
        }
        pumpUntil(rendered, target);
    }
    state.SetItemsProcessed(state.iterations() * kTasksPerIteration);
}

constexpr int kRepetitions = 5;

// Real time, because part of the work runs on the handler thread, which this thread's CPU time
// would miss.
BENCHMARK(BM_EngineTaskPath)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_HandWrittenHops)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2)
    ->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    SilentLogger::install();
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const double engine = sidebyside::seconds(reporter, "BM_EngineTaskPath");
    const double hops = sidebyside::seconds(reporter, "BM_HandWrittenHops");
    // A ratio of times, inverted to compare rates: 2 ms for the engine against 1 ms for the hops
    // gives 0.50, half the speed.
    if (engine > 0 && hops > 0) {
        std::printf(
            "Tasks per second: engine %.0f, hand-written hops %.0f (ratio %.2f; medians of "
            "%d interleaved repetitions); %s\n",
            kTasksPerIteration / engine, kTasksPerIteration / hops, hops / engine, kRepetitions,
            sidebyside::describe(sidebyside::currentLoad()).c_str());
    }
    return 0;
}
