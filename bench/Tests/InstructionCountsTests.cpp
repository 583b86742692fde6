#include "bench/InstructionCounts.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "LoopbackServer/BoundedWait.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "TestSupport/ProgramProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

// The child gets each argument as one word, whatever its characters, and the variables given in
// place of the inherited ones.
TEST(InstructionCounts, ArgumentsAndVariablesReachTheChildAsGiven) {
    ::setenv("VELTRA_BENCH_OTHER", "inherited", 1);
    ::setenv("VELTRA_BENCH_COUNTING_CHILD", "inherited", 1);
    const std::string script =
        "test \"$1\" = \"^BM_X(/|$)\" && test \"$2\" = \"it's a *\" && test $# = 2 && "
        "test \"$VELTRA_BENCH_COUNTING_CHILD\" = 1 && test \"$VELTRA_BENCH_OTHER\" = inherited";
    const std::vector<std::string> variables{"VELTRA_BENCH_COUNTING_CHILD=1"};
    EXPECT_TRUE(instructioncounts::runChild(
        "/bin/sh", {"-c", script, "sh", "^BM_X(/|$)", "it's a *"}, variables));
    EXPECT_FALSE(instructioncounts::runChild("/bin/sh", {"-c", script, "sh", "^BM_X", "it's a *"},
                                             variables));
    EXPECT_FALSE(
        instructioncounts::runChild("/bin/sh", {"-c", script, "sh", "^BM_X(/|$)", "it's a *"}));
    ::unsetenv("VELTRA_BENCH_OTHER");
    ::unsetenv("VELTRA_BENCH_COUNTING_CHILD");
}

// A program killed while its child counts leaves nothing: neither the child running on nor the
// child's files (its Google Benchmark output exists from its start).
TEST(InstructionCounts, AProgramKilledWhileItsChildCountsLeavesNothing) {
    if (!instructioncounts::onPath("valgrind"))
        GTEST_SKIP() << "valgrind is missing";
    const TemporaryDirectory folder;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    FileDescriptor readyRead(ready[0]), readyWrite(ready[1]);
    // Stands for a benchmark counted under callgrind: it makes its output file, says who it is
    // and waits as a long count would.
    const auto program = folder.path() / "counted";
    std::ofstream(program)
        << "#!/bin/sh\n"
           "for a; do case $a in --benchmark_out=*) : > \"${a#*=}\";; esac; done\n"
           "echo $$ >&"
        << readyWrite.get() << "\nexec sleep 300\n";
    fs::permissions(program, fs::perms::owner_all);
    // Everything the program writes lands here.
    const auto temporary = folder.path() / "tmp";
    fs::create_directory(temporary);
    const pid_t counting = ::fork();
    if (counting == 0) {
        ::setenv("TMPDIR", temporary.c_str(), 1);
        ::unsetenv("VELTRA_TEST_BINARY_DIR");
        (void)instructioncounts::perIteration("BM_X", {}, program);
        ::_exit(0);
    }
    ASSERT_GT(counting, 0);
    // Gone also when the test stops early.
    const std::unique_ptr<const pid_t, void (*)(const pid_t*)> killed(
        &counting, [](const pid_t* pid) {
            ::kill(*pid, SIGKILL);
            ::waitpid(*pid, nullptr, 0);
        });
    readyWrite.reset();
    pollfd said{readyRead.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&said, 1, static_cast<int>(std::chrono::milliseconds(kTestWaitLimit).count())),
              1);
    char text[32] = {};
    ASSERT_GT(::read(readyRead.get(), text, sizeof text - 1), 0);
    const pid_t child = std::atoi(text);
    ASSERT_GT(child, 0);
    ASSERT_FALSE(fs::is_empty(temporary));
    ::kill(counting, SIGKILL);
    const bool childEnded = processEndsWithin(child, 10s);
    EXPECT_TRUE(childEnded) << "the child counts on";
    if (!childEnded)
        ::kill(child, SIGKILL);
    // The folder goes by a process of its own once the program ended: looked at until then (the
    // temporary folders' shared parent may stay, empty).
    const auto filesLeft = [&] {
        std::string left;
        std::error_code error;
        // A folder that goes while it is read ends the reading: looked at again.
        for (fs::recursive_directory_iterator entry(temporary, error), end; !error && entry != end;
             entry.increment(error)) {
            if (!entry->is_directory())
                left += entry->path().string() + "\n";
        }
        return error ? "(" + error.message() + ")" : left;
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!filesLeft().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    const std::string left = filesLeft();
    EXPECT_EQ(left, "");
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
