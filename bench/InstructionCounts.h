#pragma once
// Instructions of a benchmark's measured region, which no neighbour's load moves: the program runs
// that one benchmark again in a child under callgrind, collecting only inside the regions that
// sidebyside::Collecting (or SIDEBYSIDE_TOGGLE_COLLECT) marks, one iteration a repetition unless
// the benchmark fixes its iterations, and divides the count by the iterations the child reports.
// A program prints these beside its timed goals; "--instructions=no" leaves them out (a child
// under callgrind runs some fifty times slower).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "SideBySide.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define INSTRUCTIONCOUNTS_UNDER_VALGRIND (RUNNING_ON_VALGRIND != 0)
#else
#define INSTRUCTIONCOUNTS_UNDER_VALGRIND false
#endif

namespace instructioncounts {

// The child that counts runs with this variable set.
inline constexpr const char* kChildVariable = "VELTRA_BENCH_COUNTING_CHILD";

// A benchmark's repetitions: `wanted`, and one in the child that counts, whose counts are the
// same each time (for benchmarks whose repetitions are many long runs).
inline int repetitions(int wanted) {
    return std::getenv(kChildVariable) ? 1 : wanted;
}

// Whether to count: false after "--instructions=no", which is taken out of the arguments, and in
// the child itself.
inline bool wantedFromArguments(int& argc, char** argv) {
    bool wanted = true;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--instructions=no")
            wanted = false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return wanted && !INSTRUCTIONCOUNTS_UNDER_VALGRIND;
}

// A shell word: the text in single quotes.
inline std::string shellWord(std::string_view text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The iterations of the runs (not the aggregates) in Google Benchmark's JSON output, or nothing
// when a run failed or none ran.
inline std::optional<double> iterationsOfRuns(std::istream& json) {
    double iterations = 0;
    bool inRun = false;
    for (std::string line; std::getline(json, line);) {
        if (line.find("\"run_type\":") != std::string::npos)
            inRun = line.find("\"iteration\"") != std::string::npos;
        else if (line.find("\"error_occurred\": true") != std::string::npos)
            return std::nullopt;
        else if (const auto at = line.find("\"iterations\":"); inRun && at != std::string::npos)
            iterations += std::strtod(line.c_str() + at + 13, nullptr);
    }
    if (iterations <= 0)
        return std::nullopt;
    return iterations;
}

// Instructions per iteration of the benchmark named `name` ("BM_X" or "BM_X/500": that one and
// no other), given `arguments` besides; nothing when valgrind is missing or the child failed.
inline std::optional<double> perIteration(const std::string& name,
                                          const std::vector<std::string>& arguments = {}) {
    if (std::system("valgrind --version >/dev/null 2>&1") != 0)
        return std::nullopt;
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const auto base = std::filesystem::temp_directory_path() /
                      ("bench-instructions." + std::to_string(::getpid()));
    const std::string counts = base.string() + ".callgrind", runs = base.string() + ".json";
    std::string command =
        std::string(kChildVariable) +
        "=1 valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=" +
        shellWord(counts) + " " + shellWord(self.string()) +
        " --benchmark_filter=" + shellWord("^" + name + "(/|$)") +
        " --benchmark_min_time=0 --benchmark_out_format=json --benchmark_out=" + shellWord(runs);
    for (const std::string& argument : arguments)
        command += " " + shellWord(argument);
    command += " >/dev/null 2>&1";
    const bool ran = std::system(command.c_str()) == 0;
    std::optional<double> total;
    std::ifstream collected(counts);
    for (std::string line; ran && std::getline(collected, line);) {
        if (line.starts_with("summary:"))
            total = std::strtod(line.c_str() + 8, nullptr);
    }
    std::ifstream json(runs);
    const auto iterations = iterationsOfRuns(json);
    std::error_code ignored;
    std::filesystem::remove(counts, ignored);
    std::filesystem::remove(runs, ignored);
    if (!total || !iterations)
        return std::nullopt;
    return *total / *iterations;
}

// Prints both benchmarks' instructions per iteration and the goal line of their ratio ("what, in
// instructions"); a count that failed reads "not measured". Answers whether the goal was met.
inline bool printRatio(const std::string& what, const std::string& ours,
                       const std::string& baseline, sidebyside::Goal goal,
                       const std::vector<std::string>& arguments = {}) {
    const auto counted = perIteration(ours, arguments);
    const auto against = perIteration(baseline, arguments);
    const auto shown = [](const std::optional<double>& count) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", count ? *count : 0.0);
        return count ? std::string(text) : std::string("not measured");
    };
    std::printf("instructions per iteration (callgrind): %s %s, %s %s\n", ours.c_str(),
                shown(counted).c_str(), baseline.c_str(), shown(against).c_str());
    return sidebyside::printRatio(what + ", in instructions",
                                  counted && against ? *counted / *against : 0, goal);
}

}  // namespace instructioncounts
