/*
 * Both functions write one line naming the caller's file and line, then abort, so neither
 * destructors nor atexit handlers run.
 */
#include "Platform/Foundation/Precondition.h"

#include <cstdio>
#include <cstdlib>

namespace veltra {

void preconditionFailure(std::string_view message, std::source_location where) {
    // A string_view need not end in a null character, so the precision bounds what is read.
    std::fprintf(stderr, "Precondition failed: %.*s: file %s, line %u.\n",
                 static_cast<int>(message.size()), message.data(), where.file_name(),
                 static_cast<unsigned>(where.line()));
    std::fflush(stderr);
    std::abort();
}

void fatalError(std::string_view message, std::source_location where) {
    std::fprintf(stderr, "Fatal error: %.*s: file %s, line %u.\n", static_cast<int>(message.size()),
                 message.data(), where.file_name(), static_cast<unsigned>(where.line()));
    std::fflush(stderr);
    std::abort();
}

}  // namespace veltra
