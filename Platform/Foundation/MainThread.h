#pragma once
// The one check of the rule "main thread only": a class whose header states it calls
// veltra::checkOnMainThread() at its public entry points (scripts/check-format holds headers to
// it). It is always on, in every build, and inline: once the main thread has passed it, a call
// compares the calling thread's handle with the main thread's. Off the main thread it stops the
// process with "Precondition failed: API called from a background thread: file <file>, line
// <line>.", naming the caller. The SDK's VKTPreconditionIsMainThread is the same check under the
// SDK's public name.

#include <pthread.h>

#include <atomic>
#include <source_location>

namespace veltra {

inline constexpr const char* backgroundThreadMessage = "API called from a background thread";

namespace main_thread_detail {
// The main thread's handle once a check passed on it; no live thread has handle 0.
extern std::atomic<pthread_t> handle;
// Asks which thread this is, notes the main thread's handle or stops the process.
void checkSlowly(std::source_location where);
}  // namespace main_thread_detail

inline void checkOnMainThread(std::source_location where = std::source_location::current()) {
    if (::pthread_self() != main_thread_detail::handle.load(std::memory_order_relaxed)) [[unlikely]]
        main_thread_detail::checkSlowly(where);
}

}  // namespace veltra
