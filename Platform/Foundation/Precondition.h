#pragma once
// Programming errors stop the process with a clear text instead of limping on.

#include <source_location>
#include <string_view>

namespace veltra {

// Writes "Precondition failed: <message>: file <file>, line <line>." to stderr and aborts.
[[noreturn]] void preconditionFailure(std::string_view message,
                                      std::source_location where = std::source_location::current());

// Writes "Fatal error: <message>" to stderr and aborts.
[[noreturn]] void fatalError(std::string_view message,
                             std::source_location where = std::source_location::current());

inline void precondition(bool condition, std::string_view message,
                         std::source_location where = std::source_location::current()) {
    if (!condition) [[unlikely]] {
        preconditionFailure(message, where);
    }
}

}  // namespace veltra
