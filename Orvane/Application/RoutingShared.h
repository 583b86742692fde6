#pragma once
// What the routing table's files share.

#include <cstddef>
#include <string>
#include <string_view>

// The library is linked to its programs, never loaded later, so its per-thread state may sit in
// the threads' initial blocks, read without a call to find it: a match is a few dozen
// nanoseconds, and that call a tenth of one.
#if defined(__GNUC__)
#define ROUTING_THREAD_LOCAL thread_local __attribute__((tls_model("initial-exec")))
#else
#define ROUTING_THREAD_LOCAL thread_local
#endif

namespace orvane::routing_shared {

// How many tables' compiled routes are kept (in the process, and by each thread), newest first.
inline constexpr std::size_t kCachedTables = 8;

// Replaces every `from` of the text by `to`, left to right; an empty `from` replaces nothing.
inline void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace orvane::routing_shared
