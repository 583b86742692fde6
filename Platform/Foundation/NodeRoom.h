#pragma once
// Room for the nodes of the node-based containers (maps, sets) that one lock guards: a freed node
// is kept, by its size, for the next node of that size, so that containers whose elements come
// and go allocate only while they grow. A few node sizes are kept; other sizes go to the heap.
// Cheaper than std::pmr::unsynchronized_pool_resource for the queues and timers of the process,
// which add and drop an element or three per request. Not thread-safe: used under the lock.

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory_resource>
#include <new>
#include <utility>

class NodeRoom final : public std::pmr::memory_resource {
  public:
    NodeRoom() = default;
    NodeRoom(const NodeRoom&) = delete;
    NodeRoom& operator=(const NodeRoom&) = delete;
    ~NodeRoom() override {
        for (auto& kind : kinds_) {
            while (kind.free)
                release(std::exchange(kind.free, kind.free->next), kind.alignment);
        }
    }

  private:
    struct Free {
        Free* next;
    };
    struct Kind {
        std::size_t size = 0;  // 0: not taken yet
        std::size_t alignment = 0;
        Free* free = nullptr;
    };

    // The kind of nodes of this size, taking a free one when this size is new; null when every
    // kind is taken by other sizes.
    Kind* kindOf(std::size_t size, std::size_t alignment) {
        for (auto& kind : kinds_) {
            if (kind.size == 0) {
                kind.size = size;
                kind.alignment = alignment;
            }
            if (kind.size == size && kind.alignment == alignment)
                return &kind;
        }
        return nullptr;
    }

    static void* take(std::size_t size, std::size_t alignment) {
        return ::operator new(std::max(size, sizeof(Free)), std::align_val_t(alignment));
    }
    // Unsized: clang declares sized deallocation only when asked to.
    static void release(void* node, std::size_t alignment) {
        ::operator delete(node, std::align_val_t(alignment));
    }

    void* do_allocate(std::size_t size, std::size_t alignment) override {
        if (Kind* kind = kindOf(size, alignment); kind && kind->free)
            return std::exchange(kind->free, kind->free->next);
        return take(size, alignment);
    }
    void do_deallocate(void* node, std::size_t size, std::size_t alignment) override {
        if (Kind* kind = kindOf(size, alignment)) {
            kind->free = ::new (node) Free{kind->free};
            return;
        }
        release(node, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    std::array<Kind, 4> kinds_{};
};
