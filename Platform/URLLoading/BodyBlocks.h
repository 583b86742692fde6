#pragma once
// Buffers for the blocks of a response body on their way from the loading thread to a reader,
// kept for reuse: a large body streams through the same few allocations instead of a fresh one
// per block, and the memory is not handed back to the system and faulted in again between
// blocks; and the growth of a body collected whole (by URL loading for its cache, by the HTTP
// client for a data task). Any thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "Platform/URLLoading/HTTPHeaderFields.h"

namespace bodyblocks {

inline constexpr std::size_t blockSize = 64 * 1024;

// An empty buffer with room for blockSize bytes.
Bytes take();
// Kept for take() when it has that room and the store is not full; released otherwise.
void giveBack(Bytes block);

// Copies up to `maxLength` bytes from the front of `blocks`, the first of which was read up to
// `offset`, into `out`; blocks read to their end move to `spent` (to be given back outside the
// caller's lock). Returns the count copied.
std::size_t copyOut(std::deque<Bytes>& blocks, std::size_t& offset, std::uint8_t* out,
                    std::size_t maxLength, std::vector<Bytes>& spent);

// What a collected body may take by growing as a vector grows (copies of at most this much).
inline constexpr std::size_t smallBodyRoom = 1024 * 1024;
// Room in `body` for `more` bytes of a body that stops at `bound`. Past smallBodyRoom the body
// gets its whole bound at once, as address space: the system backs only the pages the body
// fills. Grown by doubling, a body of no announced length would be copied at every step, hold
// itself twice at the last one and take room past its bound (60 MiB: 96 MiB at once, 128 MiB of
// room under a 64 MiB bound). Without the room for the bound, or past it, the vector grows as
// vectors do.
void makeRoom(Bytes& body, std::size_t more, std::int64_t bound);

}  // namespace bodyblocks
