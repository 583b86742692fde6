// The per-keystroke path of client expressions: 10,000 recorded expressions (the visibility,
// required and read-only conditions of a large form) compiled once, then evaluated against
// arguments that change on every pass. Beside it, the baseline of only looking up and typing the
// same arguments in the same maps; the ratio and the allocations per evaluation are printed.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "Orvane/Widgets/Tree/Expression.h"
#include "TimeReporter.h"

namespace {
std::atomic<std::uint64_t> allocations{0};
}

// Every allocation of the program is counted; GCC cannot see that these two pairs match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace orvane::widgets;

constexpr int kExpressions = 10'000;
constexpr int kFields = 50;
constexpr int kArgumentSets = 16;

std::string fieldName(int i) {
    return "qyField" + std::to_string(i % kFields);
}

// The shapes that view metadata uses, over fields of the form.
std::vector<std::string> recordedTexts() {
    std::vector<std::string> texts;
    texts.reserve(kExpressions);
    for (int i = 0; i < kExpressions; ++i) {
        std::string a = "." + fieldName(i), b = "." + fieldName(i * 7 + 3),
                    c = "." + fieldName(i * 13 + 5);
        switch (i % 6) {
            case 0:
                texts.push_back(a + " >= 18 AND " + b + " == 'NL' OR " + c + " == true");
                break;
            case 1:
                texts.push_back(a + " IS_NOT_NULL '' && (" + b + " CONTAINS 'x' || " + c + " < 5)");
                break;
            case 2:
                texts.push_back("!(" + a + " = 'Closed') AND " + b + " IS_IN_LIST 'A, B ,C'");
                break;
            case 3:
                texts.push_back(a + " != " + b + " OR " + c + " IS_NULL");
                break;
            case 4:
                texts.push_back(a + " STARTS_WITH 'Mr' AND " + b + " > 100.5");
                break;
            default:
                texts.push_back(a + " == true");
                break;
        }
    }
    return texts;
}

const std::vector<std::string>& texts() {
    static const std::vector<std::string> all = recordedTexts();
    return all;
}

// Argument maps as the host holds them after successive keystrokes: one field changes each time.
const std::vector<ExpressionArguments>& argumentSets() {
    static const std::vector<ExpressionArguments> sets = [] {
        const char* values[] = {"",  "17", "18",  "NL",     "true", "false", "x1",   "Mr Smith",
                                "A", "B",  "250", "Closed", "0",    "99.5",  "TRUE", "C"};
        std::vector<ExpressionArguments> out;
        ExpressionArguments arguments;
        for (int f = 0; f < kFields; ++f)
            arguments[fieldName(f)] = values[f % 16];
        for (int k = 0; k < kArgumentSets; ++k) {
            arguments[fieldName(k * 3)] = values[(k * 5 + 1) % 16];
            out.push_back(arguments);
        }
        return out;
    }();
    return sets;
}

std::vector<std::shared_ptr<ExpressionImpl>> compileAll() {
    std::vector<std::shared_ptr<ExpressionImpl>> compiled;
    compiled.reserve(texts().size());
    for (const std::string& text : texts())
        compiled.push_back(toExpression(text));
    return compiled;
}

void BM_CompileExpressions(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(compileAll());
    state.SetItemsProcessed(state.iterations() * kExpressions);
}
BENCHMARK(BM_CompileExpressions)->Unit(benchmark::kMillisecond);

void BM_EvaluateExpressions(benchmark::State& state) {
    static const auto compiled = compileAll();
    const auto& sets = argumentSets();
    std::uint64_t before = allocations.load();
    std::size_t pass = 0, trueCount = 0;
    for (auto _ : state) {
        const ExpressionArguments& arguments = sets[pass++ % sets.size()];
        for (const auto& expression : compiled) {
            try {
                trueCount += expression->result(arguments);
            } catch (const std::exception&) {
            }
        }
    }
    benchmark::DoNotOptimize(trueCount);
    std::uint64_t evaluations = state.iterations() * kExpressions;
    state.SetItemsProcessed(static_cast<std::int64_t>(evaluations));
    state.counters["allocs/eval"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(evaluations);
}
BENCHMARK(BM_EvaluateExpressions)->Unit(benchmark::kMillisecond);

// The floor: finding each expression's arguments in the same map.
void BM_LookupArguments(benchmark::State& state) {
    static const auto compiled = compileAll();
    const auto& sets = argumentSets();
    std::size_t pass = 0, total = 0;
    for (auto _ : state) {
        const ExpressionArguments& arguments = sets[pass++ % sets.size()];
        for (const auto& expression : compiled) {
            for (const std::string& name : expression->argumentNames())
                total += arguments.find(name)->second.size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kExpressions);
}
BENCHMARK(BM_LookupArguments)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double evaluate = reporter.seconds["BM_EvaluateExpressions"];
    const double lookup = reporter.seconds["BM_LookupArguments"];
    const double compile = reporter.seconds["BM_CompileExpressions"];
    if (evaluate > 0 && lookup > 0 && compile > 0) {
        std::printf(
            "%d expressions: compiled in %.1f ms; %.2fM evaluations/s, %.2fx the argument "
            "lookups alone\n",
            kExpressions, compile * 1e3, kExpressions / evaluate / 1e6, evaluate / lookup);
    }
    return 0;
}
