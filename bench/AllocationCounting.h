#pragma once
// Counts heap allocations per thread: the program that includes this header (once) gets its own
// malloc family, which counts and then calls glibc's. Every library of the process allocates
// through it, curl and the C++ runtime included. For benchmarks only.

#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace allocationcounting {

// In the executable's own TLS block: reading it allocates nothing.
inline thread_local std::uint64_t allocations = 0;

// The allocations the calling thread has made so far.
inline std::uint64_t onThisThread() {
    return allocations;
}

}  // namespace allocationcounting

extern "C" {

void* malloc(std::size_t size) {
    ++allocationcounting::allocations;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    ++allocationcounting::allocations;
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
    ++allocationcounting::allocations;
    return __libc_realloc(pointer, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    ++allocationcounting::allocations;
    return __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    ++allocationcounting::allocations;
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** pointer, std::size_t alignment, std::size_t size) {
    ++allocationcounting::allocations;
    *pointer = __libc_memalign(alignment, size);
    return *pointer ? 0 : 12;  // ENOMEM
}

}  // extern "C"
