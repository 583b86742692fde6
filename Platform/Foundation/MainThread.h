#pragma once
// The one check of the rule "main thread only": a class whose header states it calls
// veltra::checkOnMainThread() at its public entry points (scripts/check-format holds headers to
// it). It is always on, in every build: it costs one read of a thread-local flag. Off the main
// thread it stops the process with "Precondition failed: API called from a background thread:
// file <file>, line <line>.", naming the caller. The SDK's VKTPreconditionIsMainThread is the
// same check under the SDK's public name.

#include <source_location>

namespace veltra {

inline constexpr const char* backgroundThreadMessage = "API called from a background thread";

void checkOnMainThread(std::source_location where = std::source_location::current());

}  // namespace veltra
