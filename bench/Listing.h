#pragma once
// `--benchmark_list_tests` asks a benchmark program for its benchmarks' names alone: it then
// makes no fixture, home, server or browser, starts no child, measures nothing and prints no
// figure. Every program's main() asks, once its own options are out of the arguments and its
// benchmarks registered, before anything else:
//     if (listing::requested(argc, argv))
//         return listing::list(argc, argv);

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>

#include "Platform/Foundation/ASCII.h"

namespace listing {

// A flag's value as Google Benchmark reads it: empty, or anything but 0/f/n, false/no/off, is
// true.
inline bool truthy(std::string_view value) {
    if (value.size() == 1)
        return isASCIIAlphanumeric(value[0]) &&
               std::string_view("0fFnN").find(value[0]) == std::string_view::npos;
    return !equalsIgnoringASCIICase(value, "false") && !equalsIgnoringASCIICase(value, "no") &&
           !equalsIgnoringASCIICase(value, "off");
}

// Whether Google Benchmark will only list: BENCHMARK_LIST_TESTS in the environment, overridden
// by the last --benchmark_list_tests[=value] of the arguments.
inline bool requested(int argc, char** argv) {
    constexpr std::string_view flag = "--benchmark_list_tests";
    const char* environment = std::getenv("BENCHMARK_LIST_TESTS");
    bool listing = environment && truthy(environment);
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == flag)
            listing = true;
        else if (argument.starts_with(flag) && argument[flag.size()] == '=')
            listing = truthy(argument.substr(flag.size() + 1));
    }
    return listing;
}

// Prints the names of the benchmarks that the filter selects, and nothing else; 1 when an
// argument is unknown.
inline int list(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace listing
