// What a small GET costs in heap allocations and instructions, on every thread of the process
// (the caller, the session's loading thread, its delegate queue's threads, the main queue's hop),
// and, as a partial figure, on the thread that runs the transfers alone (the session's loading
// thread, raw multi's caller). Counted in a child process of the benchmark that sends its requests
// to its parent's loopback server, so that the server's threads count on neither side.

#include "bench/SDKHTTPCosts.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "Platform/URLLoading/LoadLoop.h"
#include "bench/AllocationCounting.h"
#include "bench/SDKHTTPWays.h"
#include "bench/SideBySide.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VELTRA_HAVE_CALLGRIND 1
#endif

namespace sdkhttpbench {

namespace {

enum class Way { session, rawMulti, handedOff };
enum class Count { allocations, instructions, loadingThreadInstructions };

constexpr std::size_t warmUpRequests = 100;
constexpr std::size_t countedRequests = 200;
constexpr std::size_t countedAllocationRequests = 1000;

// The goals per request. On every thread, one in flight and 50: the session's heap allocations
// beyond raw multi's (which are libcurl's own) and its instructions against raw multi's, set from
// their measure: beside the loading thread's work (1.24-1.28x raw multi's), the delegate queue's
// threads finish each task and hand its typed result over (the response object, the URL cache's
// store, the completion), and one at a time the main queue's turn sends the next, about 60,000
// instructions and 57 allocations more. On the transfers' thread alone, as first counted
// (partial): at most 20 allocations of the session's own and 1.3x the instructions.
struct PerRequestGoals {
    double allocations;
    double instructions;
};
constexpr PerRequestGoals kOneInFlight{80, 2.2};
constexpr PerRequestGoals kManyInFlight{70, 2.0};
constexpr double kLoadingThreadAllocationsGoal = 20;
constexpr double kLoadingThreadInstructionsGoal = 1.3;

const char* nameOf(Way way) {
    return way == Way::session ? "session" : way == Way::rawMulti ? "raw" : "handedoff";
}

const char* nameOf(Count count) {
    return count == Count::allocations    ? "allocations"
           : count == Count::instructions ? "instructions"
                                          : "loading";
}

// Runs `work` on the session's loading thread and waits for it.
void onLoadingThread(const std::function<void()>& work) {
    std::promise<void> done;
    LoadLoop::shared().post([&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

// `count` small GETs `way`, `inFlight` at a time (the handed-off raw handle one at a time), after
// a warm-up; `around` runs on the thread that runs the transfers just before and just after them.
// False when a request failed.
bool runCounted(Way way, int inFlight, std::size_t count, const std::function<void()>& around) {
    MainQueueLatch latch;
    if (way == Way::session && inFlight == 1) {
        // As the small GETs one at a time: each answer reaches the caller through the main queue,
        // which then sends the next.
        bool succeeded = true;
        for (std::size_t i = 0; i < warmUpRequests; ++i)
            succeeded &= getThroughTheHTTPSession(latch);
        onLoadingThread(around);
        for (std::size_t i = 0; i < count; ++i)
            succeeded &= getThroughTheHTTPSession(latch);
        onLoadingThread(around);
        return succeeded;
    }
    if (way == Way::session) {
        if (!concurrentGETsThroughTheHTTPSession(latch, warmUpRequests, inFlight))
            return false;
        onLoadingThread(around);
        const bool succeeded = concurrentGETsThroughTheHTTPSession(latch, count, inFlight);
        onLoadingThread(around);
        return succeeded;
    }
    if (way == Way::handedOff) {
        HandedOffRawLibcurl handedOff;
        bool succeeded = true;
        for (std::size_t i = 0; i < warmUpRequests; ++i)
            succeeded &= handedOff.get(latch);
        handedOff.onLoadingThread(around);
        for (std::size_t i = 0; i < count; ++i)
            succeeded &= handedOff.get(latch);
        handedOff.onLoadingThread(around);
        return succeeded;
    }
    RawMulti raw(inFlight);
    if (!raw.get(warmUpRequests))
        return false;
    around();
    const bool succeeded = raw.get(count);
    around();
    return succeeded;
}

}  // namespace

int countInChild(std::string_view argument) {
    const auto first = argument.find(':'), second = argument.find(':', first + 1);
    const auto what = argument.substr(0, first);
    const auto wayName = argument.substr(first + 1, second - first - 1);
    const Way way = wayName == "session" ? Way::session
                    : wayName == "raw"   ? Way::rawMulti
                                         : Way::handedOff;
    const int inFlight = std::stoi(std::string(argument.substr(second + 1)));
    if (what == nameOf(Count::allocations)) {
        std::uint64_t thread[2]{}, process[2]{};
        int mark = 0;
        const bool succeeded = runCounted(way, inFlight, countedAllocationRequests, [&] {
            thread[mark] = allocationcounting::onThisThread();
            process[mark++] = allocationcounting::inTheProcess();
        });
        const double requests = static_cast<double>(countedAllocationRequests);
        std::printf("counted %.3f %.3f\n", static_cast<double>(thread[1] - thread[0]) / requests,
                    static_cast<double>(process[1] - process[0]) / requests);
        return succeeded ? 0 : 1;
    }
#ifdef VELTRA_HAVE_CALLGRIND
    if (what == nameOf(Count::loadingThreadInstructions))
        return runCounted(way, inFlight, countedRequests, [] { CALLGRIND_TOGGLE_COLLECT; }) ? 0 : 1;
    // Every thread's costs since the zeroing, in the dump that ends the region.
    int mark = 0;
    return runCounted(way, inFlight, countedRequests,
                      [&] {
                          if (mark++ == 0)
                              CALLGRIND_ZERO_STATS;
                          else
                              CALLGRIND_DUMP_STATS_AT("counted requests");
                      })
               ? 0
               : 1;
#else
    return 1;
#endif
}

namespace {

// The header fields the session sends, for a child's raw handles, in a file of their lines.
// The file goes when the program ends.
std::string headerFieldsForChildren() {
    struct File {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("sdk_http_bench.headers." + std::to_string(::getpid()));
        File() {
            std::ofstream out(path);
            for (const curl_slist* field = sessionHeaderFields(); field; field = field->next)
                out << field->data << "\n";
        }
        ~File() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    };
    static const File file;
    return file.path.string();
}

// The child's command line for one count.
std::string childArguments(const char* self, Count count, Way way, int inFlight) {
    return fmt::format("{} {}{}:{}:{} {}{} {}{}", self, countFlag, nameOf(count), nameOf(way),
                       inFlight, serverFlag, server().url(""), headersFlag,
                       headerFieldsForChildren());
}

struct Allocations {
    double transfersThread = -1;  // negative: not counted
    double process = -1;
};

Allocations allocationsPerRequest(const char* self, Way way, int inFlight) {
    const std::string command =
        childArguments(self, Count::allocations, way, inFlight) + " 2>/dev/null";
    Allocations counted;
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return counted;
    char line[256];
    Allocations read;
    while (std::fgets(line, sizeof line, child)) {
        if (std::sscanf(line, "counted %lf %lf", &read.transfersThread, &read.process) == 2)
            counted = read;
    }
    return ::pclose(child) == 0 ? counted : Allocations{};
}

// Instructions per request, counted by callgrind in a child; negative when valgrind is missing
// or the run failed.
double instructionsPerRequest(const char* self, Count count, Way way, int inFlight) {
#ifdef VELTRA_HAVE_CALLGRIND
    if (std::system("valgrind --version >/dev/null 2>&1") != 0)
        return -1;
    const auto output = std::filesystem::temp_directory_path() /
                        ("sdk_http_bench.callgrind." + std::to_string(::getpid()));
    const bool whole = count == Count::instructions;
    const std::string command = fmt::format(
        "valgrind --tool=callgrind --collect-atstart={} --callgrind-out-file={} {} "
        ">/dev/null 2>&1",
        whole ? "yes" : "no", output.string(), childArguments(self, count, way, inFlight));
    const bool ran = std::system(command.c_str()) == 0;
    // The region's dump (every thread since the zeroing), or the collected thread's whole run.
    std::ifstream in(whole ? output.string() + ".1" : output.string());
    const std::string_view field = whole ? "totals:" : "summary:";
    double instructions = -1;
    for (std::string line; ran && std::getline(in, line);) {
        if (line.starts_with(field))
            instructions = std::stod(line.substr(field.size())) / countedRequests;
    }
    std::error_code ec;
    std::filesystem::remove(output, ec);
    std::filesystem::remove(output.string() + ".1", ec);
    return instructions;
#else
    (void)self, (void)count, (void)way, (void)inFlight;
    return -1;
#endif
}

}  // namespace

void printPerRequestCosts(const char* self) {
    std::printf(
        "\nPer small GET, on every thread of the process (the caller, the session's loading "
        "thread, its delegate queue and the main queue's hop; the loopback server in another "
        "process), and on the thread that runs the transfers alone (partial: the session's "
        "loading thread, raw multi's caller):\n");
    for (const int inFlight : {1, concurrency}) {
        const auto session = allocationsPerRequest(self, Way::session, inFlight);
        const auto raw = allocationsPerRequest(self, Way::rawMulti, inFlight);
        const double sessionInstructions =
            instructionsPerRequest(self, Count::instructions, Way::session, inFlight);
        const double rawInstructions =
            instructionsPerRequest(self, Count::instructions, Way::rawMulti, inFlight);
        const double sessionLoading =
            instructionsPerRequest(self, Count::loadingThreadInstructions, Way::session, inFlight);
        const double rawLoading =
            instructionsPerRequest(self, Count::loadingThreadInstructions, Way::rawMulti, inFlight);
        std::printf(
            "  %d in flight: every thread: heap allocations session %.1f, raw multi %.1f; "
            "instructions session %.0f, raw multi %.0f\n",
            inFlight, session.process, raw.process, sessionInstructions, rawInstructions);
        if (inFlight == 1) {
            const auto handedOff = allocationsPerRequest(self, Way::handedOff, 1);
            const double handedOffInstructions =
                instructionsPerRequest(self, Count::instructions, Way::handedOff, 1);
            std::printf(
                "    raw libcurl across the session's three hand-offs, every thread: %.1f heap "
                "allocations, %.0f instructions\n",
                handedOff.process, handedOffInstructions);
        }
        std::printf(
            "    the transfers' thread alone: heap allocations session %.1f, raw multi %.1f; "
            "instructions session %.0f, raw multi %.0f\n",
            session.transfersThread, raw.transfersThread, sessionLoading, rawLoading);
        const auto what = [inFlight](const char* measure) {
            return fmt::format("{} in flight, {}", inFlight, measure);
        };
        // Not counted (negative) on either side: not measured, never a ratio of 1.
        const auto beyond = [](double ours, double theirs) {
            return ours >= 0 && theirs >= 0 ? ours - theirs : 0;
        };
        const auto ratio = [](double ours, double theirs) {
            return ours > 0 && theirs > 0 ? ours / theirs : 0;
        };
        const PerRequestGoals& goals = inFlight == 1 ? kOneInFlight : kManyInFlight;
        sidebyside::printGoal(
            what("the session's heap allocations beyond raw multi's, every thread"),
            beyond(session.process, raw.process), sidebyside::Goal::atMost(goals.allocations),
            "allocations");
        sidebyside::printRatio(what("instructions against raw multi's, every thread"),
                               ratio(sessionInstructions, rawInstructions),
                               sidebyside::Goal::atMost(goals.instructions));
        sidebyside::printGoal(
            what("the session's heap allocations beyond raw multi's, partial: the transfers' "
                 "thread alone"),
            beyond(session.transfersThread, raw.transfersThread),
            sidebyside::Goal::atMost(kLoadingThreadAllocationsGoal), "allocations");
        sidebyside::printRatio(
            what("instructions against raw multi's, partial: the transfers' thread alone"),
            ratio(sessionLoading, rawLoading),
            sidebyside::Goal::atMost(kLoadingThreadInstructionsGoal));
    }
}

}  // namespace sdkhttpbench
