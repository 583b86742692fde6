#pragma once
// Checks, where debug checks are on (Precondition.h), that state confined to one sequence is
// touched only there. A sequence is the main thread (the main queue and code running on the main
// thread outside it), a serial dispatch queue (whichever pool thread runs it), or else one thread.
// Where debug checks are off, every check compiles to nothing.
//
//     class Cache {
//         void put(...) { sequence_.check(); ... }
//         SequenceChecker sequence_;  // bound by its first check
//     };

#include <atomic>
#include <cstdint>
#include <source_location>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"

class DispatchQueue;
class OperationQueue;

class SequenceChecker {
  public:
    SequenceChecker() = default;
    SequenceChecker(const SequenceChecker&) = delete;
    SequenceChecker& operator=(const SequenceChecker&) = delete;

#if VELTRA_DCHECK_IS_ON()
    // Binds to the calling sequence at the first call; stops the process when a later call runs
    // on another sequence.
    void check(std::source_location where = std::source_location::current()) const;
    // Whether the calling sequence is the bound one (binding it when none is).
    bool calledOnValidSequence() const;
    // The next check binds again: the state was handed to another sequence.
    void detach() {
        owner_.store(0, std::memory_order_relaxed);
    }

  private:
    mutable std::atomic<std::uintptr_t> owner_{0};
#else
    void check(std::source_location = std::source_location::current()) const {}
    bool calledOnValidSequence() const {
        return true;
    }
    void detach() {}
#endif
};

namespace veltra {

#if VELTRA_DCHECK_IS_ON()
// Stop the process unless the calling thread runs work of `queue` (the main thread:
// checkOnMainThread(), MainThread.h).
void dcheckOnQueue(const DispatchQueue& queue,
                   std::source_location where = std::source_location::current());
void dcheckOnQueue(const OperationQueue& queue,
                   std::source_location where = std::source_location::current());
#else
inline void dcheckOnQueue(const DispatchQueue&,
                          std::source_location = std::source_location::current()) {}
inline void dcheckOnQueue(const OperationQueue&,
                          std::source_location = std::source_location::current()) {}
#endif

}  // namespace veltra
