// The per-keystroke path of client expressions: 10,000 recorded expressions (the visibility,
// required and read-only conditions of a large form) compiled once, then evaluated against
// arguments that change on every pass. Beside it, the baseline of only looking up the same
// arguments in the same maps. Repetitions interleaved; prints the goals: evaluation within 5x the
// lookups alone (in time and in instructions) and no allocation per evaluation.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "InstructionCounts.h"
#include "Listing.h"
#include "Orvane/Widgets/Tree/Expression.h"
#include "SideBySide.h"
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

// Evaluation at most this many times the lookups alone. Measured: 2.3-4.3x interleaved at load
// 10-15, 2.27x in instructions; an evaluation finds the same arguments, compares typed values and
// walks its operator tree, the lookups only find the arguments.
constexpr double kGoal = 5;
constexpr int kRepetitions = 9;

void BM_CompileExpressions(benchmark::State& state) {
    for (auto _ : state) {
        sidebyside::Collecting counted;
        benchmark::DoNotOptimize(compileAll());
    }
    state.SetItemsProcessed(state.iterations() * kExpressions);
}
BENCHMARK(BM_CompileExpressions)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_EvaluateExpressions(benchmark::State& state) {
    static const auto compiled = compileAll();
    const auto& sets = argumentSets();
    std::size_t pass = 0, trueCount = 0;
    std::uint64_t allocated = 0;  // by the evaluations alone, not by the benchmark's own runs
    for (auto _ : state) {
        sidebyside::Collecting counted;
        const std::uint64_t before = allocations.load(std::memory_order_relaxed);
        const ExpressionArguments& arguments = sets[pass++ % sets.size()];
        for (const auto& expression : compiled) {
            try {
                trueCount += expression->result(arguments);
            } catch (const std::exception&) {
            }
        }
        allocated += allocations.load(std::memory_order_relaxed) - before;
    }
    benchmark::DoNotOptimize(trueCount);
    std::uint64_t evaluations = state.iterations() * kExpressions;
    state.SetItemsProcessed(static_cast<std::int64_t>(evaluations));
    state.counters["allocs/eval"] =
        static_cast<double>(allocated) / static_cast<double>(evaluations);
}
BENCHMARK(BM_EvaluateExpressions)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// The floor: finding each expression's arguments in the same map.
void BM_LookupArguments(benchmark::State& state) {
    static const auto compiled = compileAll();
    const auto& sets = argumentSets();
    std::size_t pass = 0, total = 0;
    for (auto _ : state) {
        sidebyside::Collecting counted;
        const ExpressionArguments& arguments = sets[pass++ % sets.size()];
        for (const auto& expression : compiled) {
            for (const std::string& name : expression->argumentNames())
                total += arguments.find(name)->second.size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kExpressions);
}
BENCHMARK(BM_LookupArguments)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    const bool countInstructions = instructioncounts::wantedFromArguments(argc, argv);
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const double evaluate = sidebyside::seconds(reporter, "BM_EvaluateExpressions");
    const double lookup = sidebyside::seconds(reporter, "BM_LookupArguments");
    const double compile = sidebyside::seconds(reporter, "BM_CompileExpressions");
    std::printf(
        "%d expressions: compiled in %s; %s, the lookups alone %s (medians of %d interleaved "
        "repetitions)\n",
        kExpressions, sidebyside::milliseconds(compile, 1).c_str(),
        sidebyside::figure(kExpressions / evaluate / 1e6, "%.2fM evaluations/s").c_str(),
        sidebyside::figure(kExpressions / lookup / 1e6, "%.2fM/s").c_str(), kRepetitions);
    sidebyside::printRatio("evaluation against the arguments' lookups alone", evaluate / lookup,
                           sidebyside::Goal::atMost(kGoal));
    // Counted over every repetition: none may allocate.
    const auto counters = reporter.counters.find("BM_EvaluateExpressions");
    const double allocated =
        counters == reporter.counters.end() ? -1 : counters->second["allocs/eval"];
    std::printf("allocations per evaluation: %.4f (goal: at most 0, %s)\n", allocated,
                allocated == 0 ? "met" : "NOT met");
    if (countInstructions)
        instructioncounts::printRatio("evaluation against the arguments' lookups alone",
                                      "BM_EvaluateExpressions", "BM_LookupArguments",
                                      sidebyside::Goal::atMost(kGoal));
    return 0;
}
