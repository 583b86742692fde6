#pragma once
// The console table of Google Benchmark, and each benchmark's real time per iteration in seconds,
// so that a program can print the ratio of two benchmarks measured in the same run.

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class TimeReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const auto& name = run.run_name.function_name;
            // A run that failed leaves its benchmark unmeasured, whatever its other repetitions
            // gave: its time is not the work's, and a ratio over it would read as a figure.
            if (run.error_occurred || failed_.contains(name)) {
                failed_.insert(name);
                seconds.erase(name);
                cpuSeconds.erase(name);
                counters.erase(name);
                continue;
            }
            // With repetitions, the median stands for the benchmark: a single run can be a
            // neighbour's burst.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate ? !median : medians_.contains(name))
                continue;
            if (median)
                medians_.insert(name);
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            seconds[name] = run.GetAdjustedRealTime() / unit;
            cpuSeconds[name] = run.GetAdjustedCPUTime() / unit;
            auto& values = counters[name];
            values.clear();
            for (const auto& [counter, value] : run.counters)
                values[counter] = value.value;
        }
    }
    // By function name; absent for a benchmark that did not run or failed.
    std::map<std::string, double> seconds;
    // The CPU time of the thread that ran the benchmark, likewise.
    std::map<std::string, double> cpuSeconds;
    // The user counters of the same row, by function name.
    std::map<std::string, std::map<std::string, double>> counters;

  private:
    std::set<std::string> medians_;
    std::set<std::string> failed_;
};

// Runs the benchmarks the command line selects, reporting to `reporter`; false when an argument
// is unknown.
inline bool runBenchmarks(int argc, char** argv, TimeReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}
