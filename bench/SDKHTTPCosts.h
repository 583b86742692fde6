#pragma once
// What a small GET of the HTTP benchmark costs in heap allocations and instructions, counted in a
// child process of the benchmark that sends its requests to the parent's loopback server.

#include <string_view>

namespace sdkhttpbench {

// "--count=<what>:<way>:<in flight>", with "--server=<base URL>" and "--headers=<file>".
constexpr std::string_view countFlag = "--count=";
constexpr std::string_view serverFlag = "--server=";
constexpr std::string_view headersFlag = "--headers=";

// The child's side: counts as asked and prints "counted <a> <b>" (allocations per request on the
// transfers' thread and in the process), or leaves its counts to callgrind. Its exit status says
// whether every request succeeded.
int countInChild(std::string_view argument);

// Prints the costs per request, one in flight and 50, each beside raw libcurl multi's and held to
// its goal; `self` is the benchmark's own path, which the children run.
void printPerRequestCosts(const char* self);

}  // namespace sdkhttpbench
