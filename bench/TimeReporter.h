#pragma once
// The console table of Google Benchmark, and each benchmark's real time per iteration in seconds,
// so that a program can print the ratio of two benchmarks measured in the same run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TimeReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            seconds[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    // By function name; absent for a benchmark that did not run.
    std::map<std::string, double> seconds;
};
