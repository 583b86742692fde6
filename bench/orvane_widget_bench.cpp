// The keystroke path of the widget model: a text field's setValue, from the widget through its
// view model's delegates to a new state record that a subscriber on the main queue receives, in a
// tree of 200 or 2,000 text fields. Beside it, the same record copied with the new value into a
// bare state stream with one subscriber on the same main queue. Prints keystrokes per second of
// both and the ratio for each tree size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "bench/Listing.h"
#include "bench/SideBySide.h"
#include "bench/SilentLogger.h"

namespace {

using namespace orvane;

constexpr int kKeystrokesPerIteration = 1000;
constexpr int kFieldsPerGroup = 10;

// A view of `fields` text fields in groups of ten, opened on the harness's screen; returns the
// field in the middle.
std::shared_ptr<view::FieldWidget> openForm(orvane::testing::WidgetHarness& harness, int fields) {
    std::vector<widgets::WidgetTreeRef> groups;
    for (int first = 0; first < fields; first += kFieldsPerGroup) {
        std::vector<widgets::WidgetTreeRef> members;
        for (int i = first; i < first + kFieldsPerGroup && i < fields; ++i)
            members.push_back(harness.field<view::TextState>("F" + std::to_string(i)));
        groups.push_back(harness.container<view::GroupState>(std::move(members),
                                                             {view::delegates::container()}));
    }
    auto root = harness.open(harness.container<view::ViewWidgetState>(
        std::move(groups), {view::delegates::container()}, "Form"));
    return std::dynamic_pointer_cast<view::FieldWidget>(
        view::firstOrNull(root, [fields](const view::Widget& widget) {
            const auto* field = view::stateAs<view::FieldState>(widget.state().get());
            return field && field->name == "F" + std::to_string(fields / 2);
        }));
}

void BM_WidgetKeystroke(benchmark::State& state, int fields) {
    orvane::testing::WidgetHarness harness;
    auto field = openForm(harness, fields);
    int received = 0;
    auto subscriber = field->onWidgetChanged([&](const view::WidgetStatePtr&) { ++received; });
    harness.dispatchers->drain();
    int next = 0;
    for (auto _ : state) {
        sidebyside::Collecting counted;
        const int target = received + kKeystrokesPerIteration;
        for (int i = 0; i < kKeystrokesPerIteration; ++i) {
            harness.dispatchers->onMain([&] { field->setValue("v" + std::to_string(next++)); });
            harness.dispatchers->queue->runAll();
        }
        if (received != target)
            state.SkipWithError("a keystroke did not reach the subscriber");
    }
    subscriber->cancel();
    state.SetItemsProcessed(state.iterations() * kKeystrokesPerIteration);
}

void BM_BareStateStream(benchmark::State& state, int fields) {
    orvane::testing::WidgetHarness harness;
    auto field = openForm(harness, fields);
    using Held = view::HeldState<view::WidgetState>;
    StateFlow<Held> states(Held{field->Widget::state()});
    int received = 0;
    Subscription subscription =
        states.subscribe([&](const Held&) { ++received; }, harness.dispatchers->queue);
    harness.dispatchers->drain();
    int next = 0;
    for (auto _ : state) {
        sidebyside::Collecting counted;
        const int target = received + kKeystrokesPerIteration;
        for (int i = 0; i < kKeystrokesPerIteration; ++i) {
            harness.dispatchers->onMain([&] {
                const auto& current = static_cast<const view::TextState&>(*states.value().state);
                auto copy = std::make_shared<view::TextState>(current);
                copy->value = "v" + std::to_string(next++);
                states.setValue(Held{std::move(copy)});
            });
            harness.dispatchers->queue->runAll();
        }
        if (received != target)
            state.SkipWithError("a value did not reach the subscriber");
    }
    state.SetItemsProcessed(state.iterations() * kKeystrokesPerIteration);
}

// Repeated in random interleaving, so that both sides of a size meet the same neighbours.
constexpr int kRepetitions = 15;
void settings(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
}

BENCHMARK_CAPTURE(BM_WidgetKeystroke, 200, 200)->Apply(settings);
BENCHMARK_CAPTURE(BM_BareStateStream, 200, 200)->Apply(settings);
BENCHMARK_CAPTURE(BM_WidgetKeystroke, 2000, 2000)->Apply(settings);
BENCHMARK_CAPTURE(BM_BareStateStream, 2000, 2000)->Apply(settings);

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    SilentLogger::install();
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    std::printf("\n");
    for (const char* size : {"200", "2000"}) {
        const double widget =
            sidebyside::seconds(reporter, std::string("BM_WidgetKeystroke/") + size);
        const double bare =
            sidebyside::seconds(reporter, std::string("BM_BareStateStream/") + size);
        if (widget > 0 && bare > 0) {
            std::printf(
                "%s fields: keystrokes per second %.0f, bare stream %.0f (medians of %d "
                "interleaved repetitions)\n",
                size, kKeystrokesPerIteration / widget, kKeystrokesPerIteration / bare,
                kRepetitions);
        }
        sidebyside::printRatio(std::string(size) + " fields, keystroke against bare stream",
                               widget / bare, sidebyside::Goal::atMost(3));
    }
    return 0;
}
