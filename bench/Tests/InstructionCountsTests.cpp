#include "bench/InstructionCounts.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The iterations of the runs a child reports, the aggregates left out; nothing when a run failed
// or none ran.
TEST(InstructionCounts, IterationsAreThoseOfTheRunsAlone) {
    struct Case {
        const char* json;
        std::optional<double> iterations;
    } cases[] = {
        {R"({"benchmarks": [
             {"name": "BM_X/repeats:2", "run_type": "iteration", "iterations": 1, "real_time": 2},
             {"name": "BM_X/repeats:2", "run_type": "iteration", "iterations": 1, "real_time": 3},
             {"name": "BM_X/repeats:2_mean", "run_type": "aggregate", "iterations": 2}]})",
         2},
        {R"({"benchmarks": [
  {
    "name": "BM_Y/iterations:10",
    "run_type": "iteration",
    "repetitions": 5,
    "iterations": 10,
  },
  {
    "name": "BM_Y/iterations:10_median",
    "run_type": "aggregate",
    "iterations": 5,
  }]})",
         10},
        {R"({"benchmarks": [{"run_type": "iteration", "error_occurred": true, "iterations": 1}]})",
         std::nullopt},
        {R"({"benchmarks": []})", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& each : cases) {
        // One member a line, as Google Benchmark writes them.
        std::string json = each.json;
        for (std::size_t at = json.find(", \""); at != std::string::npos;
             at = json.find(", \"", at))
            json.replace(at, 2, ",\n");
        std::istringstream in(json);
        EXPECT_EQ(instructioncounts::iterationsOfRuns(in), each.iterations) << json;
    }
}

TEST(InstructionCounts, ArgumentsReachTheShellAsOneWordEach) {
    EXPECT_EQ(instructioncounts::shellWord("^BM_X(/|$)"), "'^BM_X(/|$)'");
    EXPECT_EQ(instructioncounts::shellWord("it's"), "'it'\\''s'");
}

TEST(InstructionCounts, NoInstructionsLeavesTheArgumentOut) {
    char program[] = "x_bench", no[] = "--instructions=no", other[] = "--benchmark_filter=BM_X";
    char* argv[] = {program, no, other};
    int argc = 3;
    EXPECT_FALSE(instructioncounts::wantedFromArguments(argc, argv));
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "--benchmark_filter=BM_X");
}

}  // namespace
