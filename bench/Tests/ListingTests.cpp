/*
 * Runs listing::requested over a table of command lines and values of BENCHMARK_LIST_TESTS. Each
 * row gets its own argument vector with a program name in front, and the variable is removed after
 * each call, so a value set for one row does not reach the next.
 */
#include "bench/Listing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// A program lists only where Google Benchmark will: the flag bare or with a true value, the last
// one counting, or the environment's variable when no flag says otherwise.
TEST(Listing, RequestedWhereGoogleBenchmarkListsOnly) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> environment;
        bool listing;
    };
    // The last rows mark the edges: a longer name that merely begins with the flag does not count,
    // nor does a single dash, and a false flag wins over "1" in the environment.
    const Case cases[] = {
        {{}, std::nullopt, false},
        {{"--benchmark_filter=BM_X"}, std::nullopt, false},
        {{"--benchmark_list_tests"}, std::nullopt, true},
        {{"--benchmark_list_tests="}, std::nullopt, true},
        {{"--benchmark_list_tests=true"}, std::nullopt, true},
        {{"--benchmark_list_tests=1"}, std::nullopt, true},
        {{"--benchmark_list_tests=Yes"}, std::nullopt, true},
        {{"--benchmark_list_tests=false"}, std::nullopt, false},
        {{"--benchmark_list_tests=0"}, std::nullopt, false},
        {{"--benchmark_list_tests=f"}, std::nullopt, false},
        {{"--benchmark_list_tests=NO"}, std::nullopt, false},
        {{"--benchmark_list_tests=off"}, std::nullopt, false},
        {{"--benchmark_list_tests", "--benchmark_list_tests=false"}, std::nullopt, false},
        {{"--benchmark_list_tests=false", "--benchmark_list_tests"}, std::nullopt, true},
        {{"--benchmark_list_tests_of_mine"}, std::nullopt, false},
        {{"-benchmark_list_tests"}, std::nullopt, false},
        {{}, "true", true},
        {{}, "0", false},
        {{"--benchmark_list_tests=false"}, "1", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"x_bench"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of `words`, so `words` must be complete before this
        // loop and must not grow while `argv` is in use.
        for (auto& word : words)
            argv.push_back(word.data());
        if (c.environment)
            ::setenv("BENCHMARK_LIST_TESTS", c.environment->c_str(), 1);
        // The answer is kept so that the variable is already gone when the expectation runs.
        const bool listing = listing::requested(static_cast<int>(argv.size()), argv.data());
        ::unsetenv("BENCHMARK_LIST_TESTS");
        EXPECT_EQ(listing, c.listing)
            << (words.size() > 1 ? words[1] : "")
            << (c.environment ? " BENCHMARK_LIST_TESTS=" + *c.environment : std::string());
    }
}

}  // namespace
