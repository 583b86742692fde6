#pragma once
// Our code beside its baseline in one run, made to hold on a shared machine: the two take turns,
// each side's median over the turns stands for it, and each goal gets one line: the figure (a
// ratio of the medians, or a time or a size), the goal, "met" or "NOT met", and the load and cores
// the run saw, since a neighbour's load moves both sides, though not always alike.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "TimeReporter.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define SIDEBYSIDE_TOGGLE_COLLECT CALLGRIND_TOGGLE_COLLECT
#define SIDEBYSIDE_ZERO_STATS CALLGRIND_ZERO_STATS
#define SIDEBYSIDE_DUMP_STATS CALLGRIND_DUMP_STATS_AT("counted region")
#else
#define SIDEBYSIDE_TOGGLE_COLLECT
#define SIDEBYSIDE_ZERO_STATS
#define SIDEBYSIDE_DUMP_STATS
#endif

namespace sidebyside {

// The machine's load averages (/proc/loadavg) and the cores this process may run on.
struct Load {
    double oneMinute = 0;
    double fiveMinutes = 0;
    int usableCores = 0;
    int onlineCores = 0;
    std::string cores;  // the usable ones as ranges: "12-14", "0,2,4-6"
};

// The numbers of a CPU set as ranges, "12-14" or "0,2,4-6".
inline std::string coreRanges(const cpu_set_t& set) {
    std::string text;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (!CPU_ISSET(core, &set))
            continue;
        int last = core;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set))
            ++last;
        if (!text.empty())
            text += ',';
        text += std::to_string(core);
        if (last > core)
            text += (last == core + 1 ? "," : "-") + std::to_string(last);
        core = last;
    }
    return text;
}

inline Load currentLoad() {
    Load load;
    std::ifstream("/proc/loadavg") >> load.oneMinute >> load.fiveMinutes;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        load.usableCores = CPU_COUNT(&set);
        load.cores = coreRanges(set);
    }
    load.onlineCores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    return load;
}

// The load when the program started, so that a line printed at the end shows both ends of the
// run.
inline const Load loadAtStart = currentLoad();

// "load average 10.2 (5 min 10.4, 8.1 at the start), on cores 12-14 (3 of 15)"
inline std::string describe(const Load& load, const Load& start = loadAtStart) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "load average %.1f (5 min %.1f, %.1f at the start), on cores %s (%d of %d)",
                  load.oneMinute, load.fiveMinutes, start.oneMinute, load.cores.c_str(),
                  load.usableCores, load.onlineCores);
    return text;
}

// The load now, as one line, for the start and the end of a run.
inline void printLoad(const char* when) {
    std::printf("%s: %s\n", when, describe(currentLoad()).c_str());
    std::fflush(stdout);
}

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

template <class Work>
double secondsOf(Work&& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Runs every side once a round for `rounds` rounds, the first side of a round moving on by one
// each round so that none always follows the same one, and `untimed` before each; answers each
// side's median seconds.
inline std::vector<double> mediansInTurns(int rounds,
                                          const std::vector<std::function<void()>>& sides,
                                          const std::function<void()>& untimed = {}) {
    std::vector<std::vector<double>> seconds(sides.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t side = (k + static_cast<std::size_t>(round)) % sides.size();
            if (untimed)
                untimed();
            seconds[side].push_back(secondsOf(sides[side]));
        }
    }
    std::vector<double> medians;
    for (auto& each : seconds)
        medians.push_back(median(std::move(each)));
    return medians;
}

// Instructions of the measured work alone, which a crowded machine does not disturb: run the
// program under callgrind with collection off at the start, one benchmark at a time,
//     valgrind --tool=callgrind --collect-atstart=no ./x_bench --benchmark_filter=BM_X
// and a Collecting region collects while it lives (divide the total by the items the benchmark
// reports). Outside valgrind it costs a few instructions.
class Collecting {
  public:
    Collecting() { SIDEBYSIDE_TOGGLE_COLLECT; }
    ~Collecting() { SIDEBYSIDE_TOGGLE_COLLECT; }
    Collecting(const Collecting&) = delete;
    Collecting& operator=(const Collecting&) = delete;
};

// The same for work that other threads do: callgrind collects per thread, so a Collecting
// region counts its own thread's instructions alone. Run the program with collection on,
//     valgrind --tool=callgrind --collect-atstart=yes ./x_bench --benchmark_filter=BM_X --rounds=1
// and each region writes a dump of every thread's costs since it began (x.out.1, .2, ...); their
// sum is the work's: grep -h '^totals:' x.out.* | awk '{ n += $2 } END { print n }'.
class CountedOnEveryThread {
  public:
    CountedOnEveryThread() { SIDEBYSIDE_ZERO_STATS; }
    ~CountedOnEveryThread() { SIDEBYSIDE_DUMP_STATS; }
    CountedOnEveryThread(const CountedOnEveryThread&) = delete;
    CountedOnEveryThread& operator=(const CountedOnEveryThread&) = delete;
};

// The number of rounds in turns: `fallback`, or N from a "--rounds=N" argument, which is taken
// out of the arguments (0 skips the turns, as for a run under callgrind).
inline int roundsFromArguments(int& argc, char** argv, int fallback) {
    constexpr std::string_view flag = "--rounds=";
    int rounds = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(flag))
            rounds = std::stoi(std::string(argument.substr(flag.size())));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return rounds;
}

// What a figure is held to: at most (a time, or a time against its baseline's) or at least (a
// rate).
struct Goal {
    enum class Bound { atMost, atLeast };
    Bound bound;
    double value;
    static Goal atMost(double value) { return {Bound::atMost, value}; }
    static Goal atLeast(double value) { return {Bound::atLeast, value}; }
    // A figure that was not measured (a side that did not run gives 0, a ratio over it infinity
    // or NaN) meets no goal.
    static bool measured(double figure) { return std::isfinite(figure) && figure > 0; }
    bool metBy(double figure) const {
        if (!measured(figure))
            return false;
        return bound == Bound::atMost ? figure <= value : figure >= value;
    }
};

// One goal's line: what was measured, the figure with its unit ("not measured" where a side did
// not run), the goal, "met" or "NOT met", and the load and cores the run saw. `unit` follows the
// number: "" for a ratio, which is written "ratio 1.23":
//     small GETs: ratio 1.23 (goal: at most 1.30, met); load average 9.0 (...), on cores ...
//     first rendering: 43.1 ms (goal: at most 300 ms, met); load average ...
inline std::string goalLine(const std::string& what, double figure, Goal goal,
                            const std::string& unit = "", const Load& load = currentLoad()) {
    const bool ratio = unit.empty();
    const auto number = [&](double value) {
        char text[64];
        std::snprintf(text, sizeof text, ratio ? "%.2f" : "%.4g", value);
        return ratio ? std::string(text) : text + (" " + unit);
    };
    const std::string shown = !Goal::measured(figure) ? "not measured"
                              : ratio                 ? "ratio " + number(figure)
                                                      : number(figure);
    return what + ": " + shown +
           " (goal: " + (goal.bound == Goal::Bound::atMost ? "at most " : "at least ") +
           number(goal.value) + ", " + (goal.metBy(figure) ? "met" : "NOT met") + "); " +
           describe(load);
}

// A figure's text for lines without a goal: the value in `format` (one conversion of a
// double, with its unit: "%.1f photos/s"), or "not measured" where its benchmark failed or did
// not run (0 seconds, a ratio or a rate over it).
inline std::string figure(double value, const char* format) {
    if (!Goal::measured(value))
        return "not measured";
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
// Seconds as "12.3 ms", a ratio as "1.23x".
inline std::string milliseconds(double seconds, int decimals = 1) {
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df ms", decimals);
    return figure(seconds * 1000, format);
}
inline std::string times(double ratio) {
    return figure(ratio, "%.2fx");
}

// Prints a goal's line; answers whether the goal was met.
inline bool printGoal(const std::string& what, double figure, Goal goal,
                      const std::string& unit = "") {
    std::printf("%s\n", goalLine(what, figure, goal, unit).c_str());
    std::fflush(stdout);
    return goal.metBy(figure);
}

// A ratio's goal line (ours over the baseline's, or a rate's share of the baseline's).
inline bool printRatio(const std::string& what, double ratio, Goal goal) {
    return printGoal(what, ratio, goal);
}

// Runs the benchmarks the command line selects with Google Benchmark's random interleaving of
// repetitions (unless the command line says otherwise), so that each repetition of ours lies
// among the baseline's; a benchmark's median over its repetitions lands in `reporter`. Prints the
// load before and after. False when an argument is unknown.
inline bool runInterleaved(int argc, char** argv, TimeReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
        }))
        args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return false;
    printLoad("Before");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printLoad("After");
    benchmark::Shutdown();
    return true;
}

// The median seconds of a benchmark by function name (with its arguments: "BM_X/200"), 0 when it
// did not run.
inline double seconds(const TimeReporter& reporter, const std::string& name) {
    const auto found = reporter.seconds.find(name);
    return found == reporter.seconds.end() ? 0 : found->second;
}

}  // namespace sidebyside
