// A screen's widget tree from a case response: 100 or 500 multi-record rows of 6 fields (7
// widgets a row) beside 200 fields shown by client expressions over 10 others. Built (parse,
// widgets, value graph) until the main queue has applied the first expression values; then a
// refreshed response with other values reconciled into the live tree until the main queue has
// applied what it sends. Beside them, a Boost.JSON parse of the same bytes into a monotonic
// resource. Prints the ratios of reconcile to build, of 500 rows to 100, and of each to the parse,
// in time and, counted by callgrind, in instructions.
//
// The goals compare ours with ours, as there is nothing outside our code that does this work: no
// library makes a screen's widgets with their view models, subscriptions, value graph and client
// expressions and delivers them through a main queue. What they hold to is how the cost grows:
// reconciling builds a whole new tree and keeps what it can of the live one, so it costs a build
// and the comparison (at most 3x the build), and neither grows faster than the rows: in
// instructions 500 rows cost 3.0-3.3x 100 (the 210 form fields are in both), so at most 4x; in
// time 4.2-6.3x at load 3-19, the 3,700 widgets of 500 rows outgrowing the caches a shared machine
// leaves them, so at most 7x. The one outside figure, the parse of the same bytes, is printed
// beside them.

#include <benchmark/benchmark.h>

#include <boost/json/parser.hpp>

#include <cstdio>
#include <optional>
#include <string>

#include "InstructionCounts.h"
#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Model/Response/RoutingInfo.h"
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "SideBySide.h"
#include "bench/Listing.h"
#include "bench/MonotonicJsonParse.h"
#include "bench/SilentLogger.h"
#include "bench/TimeReporter.h"

namespace {

using namespace orvane;

// 500 rows against 100, in time and in instructions (see above).
constexpr double kGrowthGoal = 7;
constexpr double kGrowthInstructionsGoal = 4;

constexpr int kExpressionFields = 200;
constexpr int kDriverFields = 10;

// The case: a form with the driver and expression fields and a list of `rows` rows; `round`
// changes every value.
std::string caseText(int rows, int round) {
    std::string fields;
    std::string content = R"({"classID": "Qx-Work")";
    for (int d = 0; d < kDriverFields; ++d) {
        fields += R"({"type": "Integer", "config": {"value": "@P .qxDriver)" + std::to_string(d) +
                  R"(", "label": "@L Driver"}},)";
        content += ", \"qxDriver" + std::to_string(d) + "\": " + std::to_string(d + round);
    }
    for (int e = 0; e < kExpressionFields; ++e) {
        fields += R"({"type": "TextInput", "config": {"value": "@P .qxShown)" + std::to_string(e) +
                  R"(", "label": "@L Shown", "visibility": "@E .qxDriver)" +
                  std::to_string(e % kDriverFields) + " > " + std::to_string(e % 7) + R"("}},)";
        content += ", \"qxShown" + std::to_string(e) + "\": \"s" + std::to_string(e + round) + "\"";
    }
    fields += R"({"type": "reference", "config": {"name": "qxLines", "type": "view"}})";
    content += R"(, "Lines": [)";
    for (int r = 0; r < rows; ++r) {
        content += std::string(r ? "," : "") + R"({"classID": "Qx-Line", "Name": "n)" +
                   std::to_string(r + round) + R"(", "Qty": )" + std::to_string(r % 9) +
                   R"(, "Price": 2.5, "Due": "2024-01-01", "Note": "x", "Done": "false"})";
    }
    content += "]}";
    const std::string columns =
        R"({"type": "TextInput", "config": {"value": "@P .Name", "label": "@L Name"}},
           {"type": "Integer", "config": {"value": "@P .Qty", "label": "@L Qty"}},
           {"type": "Decimal", "config": {"value": "@P .Price", "label": "@L Price"}},
           {"type": "Date", "config": {"value": "@P .Due", "label": "@L Due"}},
           {"type": "TextArea", "config": {"value": "@P .Note", "label": "@L Note"}},
           {"type": "Checkbox", "config": {"value": "@P .Done", "label": "@L Done"}})";
    return R"({"ID": "ASSIGN-WORKLIST Q-1!FLOW", "data": {"caseInfo": {"ID": "Q-1", "content": )" +
           content +
           R"(}}, "uiResources": {"root": {"type": "reference", "config": {"name": "qxForm",
           "context": "caseInfo.content", "type": "view"}},
        "resources": {"views": {
          "qxForm": {"type": "View", "name": "qxForm", "classID": "Qx-Work",
            "config": {"template": "OneColumn", "name": "qxForm"},
            "children": [{"type": "Region", "name": "Main", "children": [)" +
           fields + R"(]}]},
          "qxLines": {"type": "View", "name": "qxLines", "classID": "Qx-Work",
            "config": {"type": "MultiRecordList", "template": "Table", "renderMode": "Editable",
              "referenceList": "@P .Lines", "contextClass": "Qx-Line", "name": "Lines",
              "label": "@L Lines", "children": [)" +
           columns + R"(]}, "children": []}},
        "fields": {}, "datapages": {}, "paragraphs": {}}}})";
}

struct Engine {
    Engine() {
        harness.injector->routingInfoSource = [] { return std::make_shared<const RoutingInfo>(); };
        useCases = harness.injector->inject<UseCases>().get();
    }
    // Runs `task` from the main queue, draining both queues until it ends and nothing is left.
    template <class T>
    T run(Task<T> task) {
        std::optional<detail::Outcome<T>> outcome;
        detail::startDetached(
            std::move(task), TaskContext{harness.dispatchers->main(), {}},
            [&outcome](detail::Outcome<T> ended) { outcome.emplace(std::move(ended)); });
        while (!outcome)
            harness.dispatchers->drain();
        harness.dispatchers->drain();
        return outcome->take();
    }
    BuildWidget::Result build(const ZTCaseResponse& response) {
        return run(useCases->widgetHost().buildRootWidget()->invoke(harness.screen, response));
    }

    orvane::testing::WidgetHarness harness;
    std::shared_ptr<UseCases> useCases;
};

void BM_Parse(benchmark::State& state, int rows) {
    const std::string text = caseText(rows, 0);
    boost::json::parser parser;
    for (auto _ : state)
        parseIntoMonotonicResource(parser, text);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_Build(benchmark::State& state, int rows) {
    Engine engine;
    const auto response = decodeJson<ZTCaseResponse>(caseText(rows, 0));
    std::size_t widgets = 0;
    for (auto _ : state) {
        std::optional<sidebyside::Collecting> counted(std::in_place);
        BuildWidget::Result built = engine.build(response);
        counted.reset();
        state.PauseTiming();
        widgets = view::flatten(built.rootWidget, true).size();
        built.rootWidget->viewModel()->onDestroy();
        built = {};
        engine.harness.dispatchers->drain();
        state.ResumeTiming();
    }
    state.counters["widgets"] = static_cast<double>(widgets);
}

void BM_Reconcile(benchmark::State& state, int rows) {
    Engine engine;
    const auto first = decodeJson<ZTCaseResponse>(caseText(rows, 0));
    const auto second = decodeJson<ZTCaseResponse>(caseText(rows, 1));
    BuildWidget::Result live = engine.build(first);
    engine.harness.host->root = live.rootWidget;
    int round = 0;
    for (auto _ : state) {
        sidebyside::Collecting counted;
        const ZTCaseResponse& refreshed = round++ % 2 ? first : second;
        std::optional<ReconcileWidgets::Result> merged =
            engine.run(engine.useCases->widgetHost().reconcileWidgets()->invoke(
                engine.harness.screen, refreshed, live.rootWidget, live.dependencies));
        if (!merged)
            state.SkipWithError("nothing was reconciled");
        else
            live.dependencies = std::move(merged->dependencies);
    }
    live.rootWidget->viewModel()->onDestroy();
}

constexpr int kRepetitions = 7;

BENCHMARK_CAPTURE(BM_Parse, 100, 100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(BM_Build, 100, 100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(BM_Reconcile, 100, 100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(BM_Parse, 500, 500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(BM_Build, 500, 500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(BM_Reconcile, 500, 500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    SilentLogger::install();
    const bool countInstructions = instructioncounts::wantedFromArguments(argc, argv);
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    auto seconds = [&](const char* name, const char* rows) {
        return sidebyside::seconds(reporter, std::string(name) + "/" + rows);
    };
    for (const char* rows : {"100", "500"}) {
        const double parse = seconds("BM_Parse", rows);
        const double build = seconds("BM_Build", rows);
        const double reconcile = seconds("BM_Reconcile", rows);
        std::printf(
            "%s rows: build %s (%s the parse), reconcile %s (%s the "
            "parse; medians of %d interleaved repetitions)\n",
            rows, sidebyside::milliseconds(build, 2).c_str(),
            sidebyside::times(build / parse).c_str(),
            sidebyside::milliseconds(reconcile, 2).c_str(),
            sidebyside::times(reconcile / parse).c_str(), kRepetitions);
        sidebyside::printRatio(std::string(rows) + " rows, reconcile against build",
                               reconcile / build, sidebyside::Goal::atMost(3));
    }
    const double small = seconds("BM_Build", "100");
    const double large = seconds("BM_Build", "500");
    const double smallReconcile = seconds("BM_Reconcile", "100");
    const double largeReconcile = seconds("BM_Reconcile", "500");
    sidebyside::printRatio("build, 500 rows against 100", large / small,
                           sidebyside::Goal::atMost(kGrowthGoal));
    sidebyside::printRatio("reconcile, 500 rows against 100", largeReconcile / smallReconcile,
                           sidebyside::Goal::atMost(kGrowthGoal));
    if (countInstructions) {
        instructioncounts::printRatio("500 rows, reconcile against build", "BM_Reconcile/500",
                                      "BM_Build/500", sidebyside::Goal::atMost(3));
        instructioncounts::printRatio("build, 500 rows against 100", "BM_Build/500", "BM_Build/100",
                                      sidebyside::Goal::atMost(kGrowthInstructionsGoal));
        instructioncounts::printRatio("reconcile, 500 rows against 100", "BM_Reconcile/500",
                                      "BM_Reconcile/100",
                                      sidebyside::Goal::atMost(kGrowthInstructionsGoal));
    }
    return 0;
}
