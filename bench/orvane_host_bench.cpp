// A value change on unfocus through a screen's widget host: a text field that 50 visibility
// expressions read, in a form of 200 or 2,000 widgets, typed and left until the last of the 50
// widgets has applied its SetProperties. Beside it, the same 50 expressions, compiled once, are
// evaluated by hand and their states published into 50 bare state streams, each with one
// subscriber on the main queue. Prints changes per second of both and the ratio for each size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Model/Record.h"
#include "Orvane/Tests/ViewModels/HostHarness.h"
#include "Orvane/Widgets/Tree/Expression.h"
#include "SideBySide.h"
#include "bench/Listing.h"
#include "bench/SilentLogger.h"
#include "bench/TimeReporter.h"

namespace {

using namespace orvane;

constexpr int kReaders = 50;
// An even number, so a full iteration that starts with the readers hidden also ends with them
// hidden.
constexpr int kChangesPerIteration = 20;
// Used both in the form's JSON and in the expressions compiled by hand, so the two sides evaluate
// the same text. Its single quotes need no escaping inside a JSON string.
constexpr const char* kCondition = ".qxSource == 'yes'";

// A form of `widgets` widgets: the source field, the 50 fields whose visibility reads it, and
// plain fields for the rest.
std::string caseText(int widgets) {
    // The parts add up to the requested size: for 200, one source, 50 readers, 147 plain fields (p
    // from 53 to 199), the view and the region. Below 53 no plain field is added and the form
    // keeps its 53 widgets.
    std::string fields = R"({"type": "TextInput", "config": {"value": "@P .qxSource",
        "label": "@L Source"}})";
    // The source starts as "no", so the condition is false and the readers start hidden.
    std::string content = R"({"classID": "Qx-Work", "qxSource": "no")";
    for (int r = 0; r < kReaders; ++r)
        fields += R"(, {"type": "TextInput", "config": {"value": "@P .qxShown)" +
                  std::to_string(r) + R"(", "label": "@L Shown", "visibility": "@E )" + kCondition +
                  R"("}})";
    // The view and its region are widgets too.
    for (int p = kReaders + 3; p < widgets; ++p)
        fields += R"(, {"type": "TextInput", "config": {"value": "@P .qxPlain)" +
                  std::to_string(p) + R"(", "label": "@L Plain"}})";
    content += "}";
    // The root reference's context is caseInfo.content, the object that holds qxSource, so the
    // fields' leading-dot paths resolve against it.
    return R"({"ID": "ASSIGN-WORKLIST Q-1!FLOW", "data": {"caseInfo": {"ID": "Q-1", "content": )" +
           content +
           R"(}}, "uiResources": {"root": {"type": "reference", "config": {"name": "qxForm",
           "context": "caseInfo.content", "type": "view"}},
        "resources": {"views": {
          "qxForm": {"type": "View", "name": "qxForm", "classID": "Qx-Work",
            "config": {"template": "OneColumn", "name": "qxForm"},
            "children": [{"type": "Region", "name": "Main", "children": [)" +
           fields + R"(]}]}},
        "fields": {}, "datapages": {}, "paragraphs": {}}}})";
}

// The form opened on a live screen's widget host.
struct Screen {
    explicit Screen(int widgets) {
        harness.build(decodeJson<ZTCaseResponse>(caseText(widgets)));
        source = harness.field("qxSource");
        // The reader with the highest index, qxShown49, stands last among the readers in the form;
        // its visibility marks the end of a change.
        lastReader = harness.field("qxShown" + std::to_string(kReaders - 1));
        count = view::flatten(harness.host->rootWidget(), true).size();
    }
    orvane::testing::HostHarness harness;
    std::shared_ptr<view::FieldWidget> source;
    std::shared_ptr<view::FieldWidget> lastReader;
    std::size_t count = 0;
};

void BM_HostValueChange(benchmark::State& state, int widgets) {
    Screen screen(widgets);
    // A last reader already visible would satisfy the first wait at once, before the change to
    // "yes" had done anything, so such a form is rejected.
    if (!screen.source || !screen.lastReader || screen.lastReader->state()->visible) {
        state.SkipWithError("the form was not built as expected");
        return;
    }
    bool shown = false;
    for (auto _ : state) {
        for (int i = 0; i < kChangesPerIteration; ++i) {
            // Flipping makes every change a real one. With a repeated value the wait below would
            // find the expected visibility already there and time nothing.
            shown = !shown;
            screen.source->focus();
            screen.source->setValue(shown ? "yes" : "no");
            screen.source->unfocus();
            // The break leaves only the inner loop; the check after it then sees the stale
            // visibility and reports the error.
            if (!screen.harness.dispatchers->drainUntil(
                    [&] { return screen.lastReader->state()->visible == shown; }))
                break;
        }
        if (screen.lastReader->state()->visible != shown)
            state.SkipWithError("a change did not reach the last reader");
    }
    // The count found in the built tree, not the size asked for, so a mismatch shows in the
    // results.
    state.counters["widgets"] = static_cast<double>(screen.count);
    state.SetItemsProcessed(state.iterations() * kChangesPerIteration);
}

// Builds the same screen, but only for the readers' starting states and the dispatchers. The timed
// loop touches just the 50 streams, whatever the form's size.
void BM_ByHand(benchmark::State& state, int widgets) {
    Screen screen(widgets);
    using Held = view::HeldState<view::WidgetState>;
    std::vector<std::shared_ptr<widgets::ExpressionImpl>> compiled;
    // Held by pointer so that a stream stays at its address when the vector grows. The
    // subscriptions come after it and are therefore destroyed first.
    std::vector<std::unique_ptr<StateFlow<Held>>> streams;
    std::vector<Subscription> subscriptions;
    int received = 0;
    for (int r = 0; r < kReaders; ++r) {
        compiled.push_back(widgets::toExpression(kCondition));
        auto reader = screen.harness.field("qxShown" + std::to_string(r));
        // The qualified call picks Widget's own state(), matching the WidgetState that Held
        // carries.
        streams.push_back(std::make_unique<StateFlow<Held>>(Held{reader->Widget::state()}));
        subscriptions.push_back(streams.back()->subscribe([&](const Held&) { ++received; },
                                                          screen.harness.dispatchers->queue));
    }
    // Deliveries queued by subscribing are taken here; left pending, they would be counted in the
    // first change and miss its exact target.
    screen.harness.dispatchers->drain();
    widgets::ExpressionArguments arguments;
    bool shown = false;
    for (auto _ : state) {
        for (int i = 0; i < kChangesPerIteration; ++i) {
            shown = !shown;
            arguments["qxSource"] = shown ? "yes" : "no";
            // One delivery per stream is expected: with 50 received so far, the change must end at
            // exactly 100.
            const int target = received + kReaders;
            screen.harness.dispatchers->onMain([&] {
                for (int r = 0; r < kReaders; ++r) {
                    // The unchecked cast relies on the readers being TextInput fields, whose state
                    // is a TextState.
                    const auto& current =
                        static_cast<const view::TextState&>(*streams[r]->value().state);
                    // The published state is never altered in place: a copy gets the new
                    // visibility and replaces it in the stream.
                    auto copy = std::make_shared<view::TextState>(current);
                    copy->visible = compiled[r]->result(arguments);
                    streams[r]->setValue(Held{std::move(copy)});
                }
            });
            screen.harness.dispatchers->queue->runAll();
            if (received != target)
                state.SkipWithError("a state did not reach its subscriber");
        }
    }
    // Items are value changes, not the 50 evaluations each one causes, so the figure compares
    // directly with the host's.
    state.SetItemsProcessed(state.iterations() * kChangesPerIteration);
}

constexpr int kRepetitions = 7;

// The first 200 becomes the name's suffix, as in BM_HostValueChange/200, and the second is the
// argument passed as widgets.
BENCHMARK_CAPTURE(BM_HostValueChange, 200, 200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(BM_ByHand, 200, 200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(BM_HostValueChange, 2000, 2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(BM_ByHand, 2000, 2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    SilentLogger::install();
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    // These must match the suffixes the benchmarks are registered with, since the times are looked
    // up by name.
    for (const char* size : {"200", "2000"}) {
        const double host =
            sidebyside::seconds(reporter, std::string("BM_HostValueChange/") + size);
        const double hand = sidebyside::seconds(reporter, std::string("BM_ByHand/") + size);
        if (host > 0 && hand > 0) {
            std::printf(
                "%s widgets: value changes per second %.0f through the host, %.0f by hand "
                "(medians of %d interleaved repetitions)\n",
                size, kChangesPerIteration / host, kChangesPerIteration / hand, kRepetitions);
        }
        // Times are divided here, not rates, so a larger figure means a slower host: 5 ms against
        // 2 ms gives 2.5, within the goal of 3.
        sidebyside::printRatio(std::string(size) + " widgets, the host against by hand",
                               host / hand, sidebyside::Goal::atMost(3));
    }
    return 0;
}
