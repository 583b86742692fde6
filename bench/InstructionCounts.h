#pragma once
// Instructions of a benchmark's measured region, which no neighbour's load moves: the program runs
// that one benchmark again in a child under callgrind, collecting only inside the regions that
// sidebyside::Collecting (or SIDEBYSIDE_TOGGLE_COLLECT) marks, one iteration a repetition unless
// the benchmark fixes its iterations, and divides the count by the iterations the child reports.
// A program prints these beside its timed goals; "--instructions=no" leaves them out (a child
// under callgrind runs some fifty times slower).

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "LoopbackServer/TemporaryDirectory.h"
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

// The program `name` as the shell would find it on PATH, or nothing.
inline std::optional<std::filesystem::path> onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const auto colon = rest.find(':');
        const auto folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        const auto candidate = std::filesystem::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// The counting child's files: in a folder that goes once this process has ended, also when it is
// killed while a child counts.
inline const std::filesystem::path& childFolder() {
    static const auto* folder = [] {
        auto* made = new TemporaryDirectory("bench-instructions");
        made->removeAtProcessEnd();
        return made;
    }();
    return folder->path();
}

// Runs `program` with `arguments`, its output to /dev/null and this process's environment with
// `variables` ("NAME=value") in place of their namesakes, and answers whether it exited with 0.
// The child is killed with this process, so that a run cut short leaves no count going on.
inline bool runChild(const std::filesystem::path& program, std::vector<std::string> arguments,
                     const std::vector<std::string>& variables = {}) {
    arguments.insert(arguments.begin(), program.string());
    std::vector<std::string> environment = variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view inherited = *entry;
        if (std::none_of(variables.begin(), variables.end(), [&](const std::string& variable) {
                return inherited.starts_with(variable.substr(0, variable.find('=') + 1));
            }))
            environment.emplace_back(inherited);
    }
    const auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> out;
        for (auto& text : strings)
            out.push_back(text.data());
        out.push_back(nullptr);
        return out;
    };
    const auto argv = pointers(arguments);
    const auto envp = pointers(environment);
    // Everything is made before the fork: this process has threads, and its child may only make
    // async-signal-safe calls until it runs the program.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (child < 0)
        return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Instructions per iteration of the benchmark named `name` ("BM_X" or "BM_X/500": that one and
// no other), given `arguments` besides, of this program or `program`; nothing when valgrind is
// missing or the child failed.
inline std::optional<double> perIteration(
    const std::string& name, const std::vector<std::string>& arguments = {},
    const std::filesystem::path& program = std::filesystem::read_symlink("/proc/self/exe")) {
    const auto valgrind = onPath("valgrind");
    if (!valgrind)
        return std::nullopt;
    const auto base = childFolder() / "counts";
    const std::string counts = base.string() + ".callgrind", runs = base.string() + ".json";
    // No gdbserver: its pipes in the temporary folder would outlive a valgrind that was killed.
    std::vector<std::string> command{
        "--tool=callgrind",       "--vgdb=no",
        "--collect-atstart=no",   "--callgrind-out-file=" + counts,
        program.string(),         "--benchmark_filter=^" + name + "(/|$)",
        "--benchmark_min_time=0", "--benchmark_out_format=json",
        "--benchmark_out=" + runs};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // What the child leaves in its temporary folder goes with this one's.
    const bool ran =
        runChild(*valgrind, std::move(command),
                 {std::string(kChildVariable) + "=1", "TMPDIR=" + childFolder().string()});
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
