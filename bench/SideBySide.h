#pragma once
// Our code beside its baseline in one run, made to hold on a shared machine: the two take turns,
// each side's median over the turns stands for it, and the ratio is printed with its goal and the
// load average the run saw, since a neighbour's load moves both sides, though not always alike.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
#else
#define SIDEBYSIDE_TOGGLE_COLLECT
#endif

namespace sidebyside {

// The machine's load averages (/proc/loadavg) and the cores this process may run on.
struct Load {
    double oneMinute = 0;
    double fiveMinutes = 0;
    int usableCores = 0;
    int onlineCores = 0;
};

inline Load currentLoad() {
    Load load;
    std::ifstream("/proc/loadavg") >> load.oneMinute >> load.fiveMinutes;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        load.usableCores = CPU_COUNT(&set);
    load.onlineCores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    return load;
}

// "load average 10.2 (5 min 10.4), on 2 of 15 cores"
inline std::string describe(const Load& load) {
    char text[128];
    std::snprintf(text, sizeof text, "load average %.1f (5 min %.1f), on %d of %d cores",
                  load.oneMinute, load.fiveMinutes, load.usableCores, load.onlineCores);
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

// What a ratio is held to: at most (a time against its baseline's) or at least (a rate).
struct Goal {
    enum class Bound { atMost, atLeast };
    Bound bound;
    double value;
    static Goal atMost(double value) { return {Bound::atMost, value}; }
    static Goal atLeast(double value) { return {Bound::atLeast, value}; }
    bool metBy(double ratio) const {
        return bound == Bound::atMost ? ratio <= value : ratio >= value;
    }
};

// One line: what was compared, the ratio, its goal and whether it was met, and the load now.
inline void printRatio(const std::string& what, double ratio, Goal goal) {
    std::printf("%s: ratio %.2f (goal: %s %.2f, %s); %s\n", what.c_str(), ratio,
                goal.bound == Goal::Bound::atMost ? "at most" : "at least", goal.value,
                goal.metBy(ratio) ? "met" : "NOT met", describe(currentLoad()).c_str());
    std::fflush(stdout);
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
