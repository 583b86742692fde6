// Decoding a 1 MB view-metadata document into the typed model, beside a Boost.JSON parse of the
// same bytes into a monotonic resource (goal: within 10x in time, 4x in instructions), and with
// its default allocator as a figure. All start from the text. On a shared machine one run of each
// is at the mercy of the load of the moment: the two are repeated in random interleaving and the
// ratio is taken of the medians.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <cstdio>
#include <string>

#include "InstructionCounts.h"
#include "Orvane/Metadata/ViewMetadata.h"
#include "Orvane/Model/Json.h"
#include "Platform/Foundation/HeapRetention.h"
#include "SideBySide.h"
#include "bench/Listing.h"
#include "bench/MonotonicJsonParse.h"

namespace {

using namespace orvane;

// Typed decoding at most this many times the monotonic parse: it goes through the engine's
// generic JSON tree (a shared allocation per object and array, one per longer string), which
// alone takes 2.2-2.4x the parse in instructions, and then makes the typed model from it: 3.66x
// in all, so at most 4x in instructions. In time the many small allocations and the tree's
// pointers cost more the more the neighbours crowd the memory: 3.9x at load 1, 5.7-7.5x at load
// 18-25, up to 9.6x at load 43, so at most 10x in time.
constexpr double kGoal = 10;
constexpr double kInstructionsGoal = 4;

// A form shaped like a real one: sections of regions and groups holding every common field kind
// with labels, values, conditions and option sources, about `targetBytes` long.
std::string makeViewMetadata(std::size_t targetBytes) {
    std::string children;
    for (int i = 0; children.size() < targetBytes; ++i) {
        const std::string n = std::to_string(i);
        children +=
            (i ? "," : "") + std::string(R"({"type":"Group","config":{"heading":"@L Section )") +
            n + R"(","showHeading":true,"instructions":"none","visibility":"@W qyShowSection)" + n +
            R"("},"children":[)"
            R"({"type":"TextInput","name":"qyName)" +
            n + R"(","config":{"value":"@P .qyName)" + n +
            R"(","label":"@L Name","required":"true","placeholder":"Full name","maxLength":256}},)"
            R"({"type":"Date","config":{"value":"@P .qyDate)" +
            n +
            R"(","label":"@L Date","nextYearRange":2,"formatter":"DateTime-Short"}},)"
            R"({"type":"Decimal","config":{"value":"@P .qyAmount)" +
            n +
            R"(","label":"@L Amount","decimalPrecision":2,"readOnly":"@E .qyLocked == true"}},)"
            R"({"type":"Dropdown","config":{"value":"@P .qyKind)" +
            n +
            R"(","label":"@L Kind","datasource":{"source":"@DATASOURCE D_qyKinds","fields":)"
            R"({"value":"@P .qyCode","key":"@P .qyCode","text":"@P .qyLabel"}},)"
            R"("columns":[{"value":"qyCode","key":true},{"value":"qyLabel","display":true,"primary":true}]}},)"
            R"({"type":"Checkbox","config":{"value":"@P .qyAgree)" +
            n +
            R"(","caption":"@L I agree","trueText":"Yes"}},)"
            R"({"type":"reference","config":{"name":"qyAddress","context":".qyAddress)" +
            n + R"(","inheritedProps":[{"prop":"label","value":"@L Address"}]}}]})";
    }
    return R"({"type":"View","name":"qyLargeForm","classID":"ON8-Claims-Work-Incident",)"
           R"("config":{"template":"DefaultForm","label":"@L Large form"},"children":[)"
           R"({"type":"Region","name":"Fields","children":[)" +
           children + "]}]}";
}

const std::string& document() {
    static const std::string text = makeViewMetadata(1 << 20);
    return text;
}

void BM_BoostJsonParse(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        sidebyside::Collecting counted;
        benchmark::DoNotOptimize(boost::json::parse(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The goal's baseline (with its default allocator, above: a figure).
void BM_BoostJsonParseMonotonic(benchmark::State& state) {
    const std::string& text = document();
    boost::json::parser parser;
    for (auto _ : state) {
        sidebyside::Collecting counted;
        parseIntoMonotonicResource(parser, text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
constexpr int kRepetitions = 9;

BENCHMARK(BM_BoostJsonParse)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_BoostJsonParseMonotonic)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// The engine's generic JSON tree alone, which the typed decoding is made from: a figure that
// splits the decoding's time.
void BM_GenericJsonTree(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        sidebyside::Collecting counted;
        benchmark::DoNotOptimize(parseJson(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GenericJsonTree)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_DecodeViewMetadata(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        sidebyside::Collecting counted;
        benchmark::DoNotOptimize(views::parseViewElement(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeViewMetadata)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    // As the program does.
    retainFreedHeap();
    const bool countInstructions = instructioncounts::wantedFromArguments(argc, argv);
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter)) {
        return 1;
    }
    const double defaultReal = sidebyside::seconds(reporter, "BM_BoostJsonParse");
    const double boostReal = sidebyside::seconds(reporter, "BM_BoostJsonParseMonotonic");
    const double decodeReal = sidebyside::seconds(reporter, "BM_DecodeViewMetadata");
    const double tree = sidebyside::seconds(reporter, "BM_GenericJsonTree");
    const double boostCpu = reporter.cpuSeconds["BM_BoostJsonParseMonotonic"];
    const double decodeCpu = reporter.cpuSeconds["BM_DecodeViewMetadata"];
    std::printf(
        "view metadata (%zu bytes): typed decoding %s, Boost.JSON parsing %s into a "
        "monotonic resource, %s with its default allocator (%s; medians of %d "
        "interleaved repetitions; in CPU time %s the monotonic parse)\n",
        document().size(), sidebyside::milliseconds(decodeReal, 2).c_str(),
        sidebyside::milliseconds(boostReal, 2).c_str(),
        sidebyside::milliseconds(defaultReal, 2).c_str(),
        sidebyside::times(decodeReal / defaultReal).c_str(), kRepetitions,
        sidebyside::times(decodeCpu / boostCpu).c_str());
    std::printf("  of which the generic JSON tree alone %s (%s the monotonic parse)\n",
                sidebyside::milliseconds(tree, 2).c_str(),
                sidebyside::times(tree / boostReal).c_str());
    sidebyside::printRatio("typed decoding against Boost.JSON parsing into a monotonic resource",
                           decodeReal / boostReal, sidebyside::Goal::atMost(kGoal));
    if (countInstructions)
        instructioncounts::printRatio(
            "typed decoding against Boost.JSON parsing into a monotonic resource",
            "BM_DecodeViewMetadata", "BM_BoostJsonParseMonotonic",
            sidebyside::Goal::atMost(kInstructionsGoal));
    return 0;
}
