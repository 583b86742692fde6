/*
 * Checks the side-by-side helpers on figures, loads and benchmark runs made by hand, so the
 * expected verdicts and texts do not depend on timings. The goal tests go from the bare verdict
 * through the text of a figure to the whole printed line. The load tests cover the core ranges and
 * one real reading of this process's cores. The reporter tests pass runs to a TimeReporter and
 * read the times back through sidebyside::seconds, which gives 0 for a name without a time.
 */
#include "bench/SideBySide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sidebyside::Goal;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A side that did not run leaves 0 seconds; a ratio over it is infinite or NaN. None of them may
// read as a goal met.
TEST(SideBySideGoal, MetOnlyByAMeasuredFigureWithinItsBound) {
    // The bounds are inclusive: 1.5 meets "at most 1.5" and 0.8 meets "at least 0.8". Compared
    // alone, 0 would pass the first and infinity the second, so metBy has to ask whether the
    // figure was measured before it compares.
    struct Case {
        Goal goal;
        double figure;
        bool met;
    } cases[] = {
        {Goal::atMost(1.5), 1.2, true},   {Goal::atMost(1.5), 1.5, true},
        {Goal::atMost(1.5), 1.6, false},  {Goal::atLeast(0.8), 0.9, true},
        {Goal::atLeast(0.8), 0.8, true},  {Goal::atLeast(0.8), 0.7, false},
        {Goal::atMost(1.5), 0, false},    {Goal::atMost(1.5), -1, false},
        {Goal::atMost(1.5), nan, false},  {Goal::atLeast(0.8), infinity, false},
        {Goal::atLeast(0.8), nan, false}, {Goal::atMost(300), 43.1, true},
    };
    for (const auto& each : cases)
        EXPECT_EQ(each.goal.metBy(each.figure), each.met) << each.figure;
}

// A figure without a goal line reads "not measured" where its side did not run, never 0.0 ms or
// 0.00x.
TEST(SideBySideGoal, AFigureOfASideThatDidNotRunReadsNotMeasured) {
    // The input is in seconds and the text in milliseconds: 0.0123 becomes 12.3 with one decimal,
    // 0.00034 becomes 0.34 with two.
    struct Case {
        double seconds;
        int decimals;
        const char* text;
    } times[] = {{0.0123, 1, "12.3 ms"},
                 {0.00034, 2, "0.34 ms"},
                 {0, 1, "not measured"},
                 {-1, 1, "not measured"},
                 {nan, 2, "not measured"}};
    for (const auto& each : times)
        EXPECT_EQ(sidebyside::milliseconds(each.seconds, each.decimals), each.text) << each.seconds;
    struct Ratio {
        double ratio;
        const char* text;
    } ratios[] = {
        {1.234, "1.23x"}, {0, "not measured"}, {infinity, "not measured"}, {nan, "not measured"}};
    for (const auto& each : ratios)
        EXPECT_EQ(sidebyside::times(each.ratio), each.text) << each.ratio;
    // A rate over a time that did not run is infinite.
    struct Figure {
        double value;
        // The format carries the unit, so an unmeasured value must skip it altogether or the line
        // would read "inf photos/s" or "0 us".
        const char* format;
        const char* text;
    } figures[] = {{12.34, "%.1f photos/s", "12.3 photos/s"},
                   {1 / 0.0, "%.1f photos/s", "not measured"},
                   {0, "%.0f us", "not measured"}};
    for (const auto& each : figures)
        EXPECT_EQ(sidebyside::figure(each.value, each.format), each.text) << each.value;
}

TEST(SideBySideGoal, LineShowsFigureGoalVerdictLoadAndCores) {
    sidebyside::Load load;
    load.oneMinute = 9.04;
    load.fiveMinutes = 8.5;
    load.usableCores = 3;
    load.onlineCores = 15;
    load.cores = "12-14";
    // describe takes only the one-minute average from `start`; the other numbers come from `load`.
    sidebyside::Load start = load;
    start.oneMinute = 7.2;
    EXPECT_EQ(sidebyside::describe(load, start),
              "load average 9.0 (5 min 8.5, 7.2 at the start), on cores 12-14 (3 of 15)");
    struct Case {
        double figure;
        Goal goal;
        // An empty unit makes the figure a ratio with two decimals, so the goal 1.3 reads "1.30".
        // With a unit, numbers get up to four significant digits, so 300 reads "300 ms" without
        // decimals.
        const char* unit;
        const char* begins;
    } cases[] = {
        {1.234, Goal::atMost(1.3), "", "small GETs: ratio 1.23 (goal: at most 1.30, met); "},
        {0.79, Goal::atLeast(0.8), "", "small GETs: ratio 0.79 (goal: at least 0.80, NOT met); "},
        {43.1, Goal::atMost(300), "ms", "small GETs: 43.1 ms (goal: at most 300 ms, met); "},
        {0, Goal::atMost(1.3), "", "small GETs: not measured (goal: at most 1.30, NOT met); "},
        {std::numeric_limits<double>::infinity(), Goal::atLeast(0.8), "",
         "small GETs: not measured (goal: at least 0.80, NOT met); "},
    };
    for (const auto& each : cases) {
        const std::string line =
            sidebyside::goalLine("small GETs", each.figure, each.goal, each.unit, load);
        // goalLine describes the load against the one read when the program started, which differs
        // from run to run. The line is therefore checked in pieces around that number: its
        // beginning, its end, and the averages up to the five-minute one.
        EXPECT_EQ(line.substr(0, std::string_view(each.begins).size()), each.begins) << line;
        EXPECT_TRUE(line.ends_with(", on cores 12-14 (3 of 15)")) << line;
        EXPECT_NE(line.find("load average 9.0 (5 min 8.5, "), std::string::npos) << line;
    }
}

// A dash needs at least three neighbouring cores; two are written with a comma. So 0, 1, 2, 7, 9,
// 10 gives "0-2", then "7", then "9,10". An empty set gives an empty text.
TEST(SideBySideLoad, CoresAsRanges) {
    struct Case {
        std::vector<int> cores;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{3}, "3"},
        {{12, 13}, "12,13"},
        {{12, 13, 14}, "12-14"},
        {{0, 2, 4, 5, 6}, "0,2,4-6"},
        {{0, 1, 2, 7, 9, 10}, "0-2,7,9,10"},
    };
    for (const auto& each : cases) {
        cpu_set_t set;
        // A local cpu_set_t starts with indeterminate bits, so it is cleared before the row's
        // cores are set.
        CPU_ZERO(&set);
        for (int core : each.cores)
            CPU_SET(core, &set);
        EXPECT_EQ(sidebyside::coreRanges(set), each.text);
    }
}

// If the affinity could not be read, currentLoad would leave the usable count at 0 and the ranges
// empty, and this test would fail.
TEST(SideBySideLoad, CurrentLoadNamesTheCoresThisProcessMayUse) {
    const auto load = sidebyside::currentLoad();
    EXPECT_GT(load.usableCores, 0);
    EXPECT_LE(load.usableCores, load.onlineCores);
    EXPECT_FALSE(load.cores.empty());
}

}  // namespace

namespace {

// Builds one run as Google Benchmark would hand it to a reporter. With a single iteration and
// seconds as the unit, the accumulated time is also the time per iteration.
benchmark::BenchmarkReporter::Run runOf(const std::string& name, double seconds, bool failed,
                                        bool median = false) {
    benchmark::BenchmarkReporter::Run run;
    run.run_name.function_name = name;
    run.iterations = 1;
    run.real_accumulated_time = seconds;
    run.cpu_accumulated_time = seconds;
    run.time_unit = benchmark::kSecond;
    run.error_occurred = failed;
    // A median comes as an aggregate run under the same function name as the repetitions; only the
    // run type and the aggregate's name tell them apart.
    if (median) {
        run.run_type = benchmark::BenchmarkReporter::Run::RT_Aggregate;
        run.aggregate_name = "median";
    }
    return run;
}

// A side that failed (SkipWithError) in any repetition has no time, so that no ratio is taken
// over what it did before it stopped.
TEST(SideBySideReporter, FailedBenchmarkLeavesNoTime) {
    // Takes what the reporter prints, which would otherwise mix with the test's own output.
    std::ostringstream sink;
    TimeReporter reporter;
    reporter.SetOutputStream(&sink);
    reporter.SetErrorStream(&sink);
    reporter.ReportRuns({runOf("BM_Ours", 0.002, true)});
    reporter.ReportRuns({runOf("BM_Baseline", 0.003, false)});
    reporter.ReportRuns({runOf("BM_Flaky", 0.004, false), runOf("BM_Flaky", 0.001, true)});
    // The median arrives in a later call and carries no error itself, yet it must not bring back a
    // time for a benchmark that had a failed repetition.
    reporter.ReportRuns({runOf("BM_Flaky", 0.004, false, true)});
    EXPECT_FALSE(reporter.seconds.contains("BM_Ours"));
    EXPECT_FALSE(reporter.seconds.contains("BM_Flaky"));
    EXPECT_DOUBLE_EQ(sidebyside::seconds(reporter, "BM_Baseline"), 0.003);
    EXPECT_EQ(sidebyside::seconds(reporter, "BM_Ours"), 0);
    // The ratio here is 0 / 0.003 = 0, which is below 1.5 but counts as not measured, so the
    // failed side does not pass as a very fast one.
    EXPECT_FALSE(Goal::atMost(1.5).metBy(sidebyside::seconds(reporter, "BM_Ours") /
                                         sidebyside::seconds(reporter, "BM_Baseline")));
}

// With repetitions the median stands for the benchmark, whatever order the runs come in.
TEST(SideBySideReporter, MedianStandsForRepetitions) {
    std::ostringstream sink;
    TimeReporter reporter;
    reporter.SetOutputStream(&sink);
    reporter.ReportRuns({runOf("BM_X", 0.010, false)});
    // The median is reported between two plain repetitions, so it has to replace the 0.010 before
    // it and withstand the 0.020 after it. Its 0.004 lies outside both, which shows that the
    // reported value is used and not one worked out from the repetitions.
    reporter.ReportRuns({runOf("BM_X", 0.004, false, true)});
    reporter.ReportRuns({runOf("BM_X", 0.020, false)});
    EXPECT_DOUBLE_EQ(sidebyside::seconds(reporter, "BM_X"), 0.004);
}

}  // namespace
