#pragma once
// Buffers for the blocks of a response body on their way from the loading thread to a reader,
// kept for reuse: a large body streams through the same few allocations instead of a fresh one
// per block, and the memory is not handed back to the system and faulted in again between
// blocks. Any thread. Internal to URL loading.

#include <cstddef>

#include "Platform/URLLoading/HTTPHeaderFields.h"

namespace bodyblocks {

inline constexpr std::size_t blockSize = 64 * 1024;

// An empty buffer with room for blockSize bytes.
Bytes take();
// Kept for take() when it has that room and the store is not full; released otherwise.
void giveBack(Bytes block);

}  // namespace bodyblocks
