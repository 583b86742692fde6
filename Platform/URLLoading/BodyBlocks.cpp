#include "Platform/URLLoading/BodyBlocks.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

namespace bodyblocks {

namespace {

// As many as a stream holds in flight between the loading thread and its reader (4 MiB).
constexpr std::size_t maximumKept = 64;

struct Store {
    veltra::Mutex mutex;
    std::vector<Bytes> kept GUARDED_BY(mutex);
};

Store& store() {
    static NoDestructor<Store> made;  // buffers may come back while the process exits
    return *made;
}

}  // namespace

Bytes take() {
    {
        auto& shared = store();
        veltra::MutexLock lock(shared.mutex);
        if (!shared.kept.empty()) {
            Bytes block = std::move(shared.kept.back());
            shared.kept.pop_back();
            return block;
        }
    }
    Bytes block;
    block.reserve(blockSize);
    return block;
}

void giveBack(Bytes block) {
    if (block.capacity() < blockSize || block.capacity() > 2 * blockSize)
        return;
    block.clear();
    auto& shared = store();
    veltra::MutexLock lock(shared.mutex);
    if (shared.kept.size() < maximumKept)
        shared.kept.push_back(std::move(block));
    // Otherwise released when this returns, outside the lock.
}

std::size_t copyOut(std::deque<Bytes>& blocks, std::size_t& offset, std::uint8_t* out,
                    std::size_t maxLength, std::vector<Bytes>& spent) {
    std::size_t total = 0;
    while (total < maxLength && !blocks.empty()) {
        const Bytes& front = blocks.front();
        const std::size_t part = std::min(maxLength - total, front.size() - offset);
        std::memcpy(out + total, front.data() + offset, part);
        total += part;
        offset += part;
        if (offset == front.size()) {
            spent.push_back(std::move(blocks.front()));
            blocks.pop_front();
            offset = 0;
        }
    }
    return total;
}

void makeRoom(Bytes& body, std::size_t more, std::int64_t bound) {
    const std::size_t needed = body.size() + more;
    if (needed <= body.capacity() || needed <= smallBodyRoom || bound <= 0 ||
        needed > static_cast<std::uint64_t>(bound))
        return;
    try {
        body.reserve(static_cast<std::size_t>(bound));
    } catch (const std::bad_alloc&) {
        // No address space for it: the insertion grows the body by steps instead.
    }
}

}  // namespace bodyblocks
