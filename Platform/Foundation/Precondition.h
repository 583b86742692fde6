#pragma once
// Programming errors stop the process with a clear text instead of limping on.
//
// Debug checks (thread confinement, calls that must happen exactly once) run where
// VELTRA_DCHECK_IS_ON() is 1: in builds without NDEBUG, and in optimised builds configured with
// VELTRA_DCHECK_ALWAYS_ON, as the test builds are (CMake option of the same name).

#include <source_location>
#include <string_view>

#if !defined(NDEBUG) || defined(VELTRA_DCHECK_ALWAYS_ON)
#define VELTRA_DCHECK_IS_ON() 1
#else
#define VELTRA_DCHECK_IS_ON() 0
#endif

namespace veltra {

inline constexpr bool dcheckIsOn = VELTRA_DCHECK_IS_ON();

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

// precondition() where debug checks are on; nothing elsewhere (the condition is still evaluated:
// keep it cheap).
inline void dcheck(bool condition, std::string_view message,
                   std::source_location where = std::source_location::current()) {
    if constexpr (dcheckIsOn) {
        if (!condition) [[unlikely]]
            preconditionFailure(message, where);
    }
}

}  // namespace veltra
