#pragma once
// Counts heap allocations per thread and in the whole process: the program that includes this
// header (once) gets its own malloc family, which counts and then calls glibc's. Every library of
// the process allocates through it, curl and the C++ runtime included. For benchmarks only. Under
// the sanitizers, whose allocator is the malloc family itself, nothing is counted (0 allocations).

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "TestSupport/Sanitizers.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace allocationcounting {

// In the executable's own TLS block: reading it allocates nothing.
inline thread_local std::uint64_t allocations = 0;
// Every thread's; a relaxed count, exact once the threads that allocate have been waited for.
inline std::atomic<std::uint64_t> allThreads{0};

// The allocations the calling thread has made so far.
inline std::uint64_t onThisThread() {
    return allocations;
}

// The allocations of every thread of the process so far.
inline std::uint64_t inTheProcess() {
    return allThreads.load(std::memory_order_relaxed);
}

inline void count() {
    ++allocations;
    allThreads.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace allocationcounting

#if !defined(VELTRA_ADDRESS_SANITIZER) && !defined(VELTRA_THREAD_SANITIZER)
extern "C" {

void* malloc(std::size_t size) {
    allocationcounting::count();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    allocationcounting::count();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
    allocationcounting::count();
    return __libc_realloc(pointer, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    allocationcounting::count();
    return __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    allocationcounting::count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** pointer, std::size_t alignment, std::size_t size) {
    allocationcounting::count();
    *pointer = __libc_memalign(alignment, size);
    return *pointer ? 0 : 12;  // ENOMEM
}

}  // extern "C"
#endif
