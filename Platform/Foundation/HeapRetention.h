#pragma once
// How much freed heap the process keeps for its next allocations. glibc hands the top of its heap
// back to the system once 128 KiB of it is free; a screen's metadata is decoded into a few MiB of
// small allocations and let go soon after, so the next decode faulted the same pages in again one
// by one (about a quarter of its time). Kept up to this bound, they are reused as they are.

#include <malloc.h>

inline constexpr int kRetainedFreeHeap = 32 << 20;

// Called once, early in main, before threads start.
inline void retainFreedHeap() {
    mallopt(M_TRIM_THRESHOLD, kRetainedFreeHeap);
}
