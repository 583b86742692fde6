#pragma once
// An allocator for objects made by the thousand and released together, such as the constraints
// of a form's cells (through std::allocate_shared): each thread carves single objects out of
// slabs of its own, one after the other, rather than asking the heap for each. A slab counts the
// blocks it has handed out and not had back, plus one while its thread still carves it, and goes
// back to the heap on whichever thread brings that count to zero. Requests for more than one
// object go to the heap.

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

namespace slab_allocator_detail {
inline std::atomic<std::size_t>& liveSlabs() {
    static std::atomic<std::size_t> count{0};
    return count;
}
}  // namespace slab_allocator_detail

template <class T>
class SlabAllocator {
  public:
    using value_type = T;

    SlabAllocator() = default;
    template <class U>
    SlabAllocator(const SlabAllocator<U>&) {}

    T* allocate(std::size_t n) {
        if (n != 1)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(carver().take());
    }
    void deallocate(T* object, std::size_t n) {
        if (n != 1) {
            std::allocator<T>().deallocate(object, n);
            return;
        }
        Slab::giveBack(object);
    }

    // The slabs of every type not yet back on the heap, on every thread (what an allocator
    // hands out is of the type it is rebound to, such as a shared pointer's control block).
    static std::size_t liveSlabs() { return live().load(std::memory_order_relaxed); }

    template <class U>
    bool operator==(const SlabAllocator<U>&) const {
        return true;
    }

  private:
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    static constexpr std::size_t slabBytes = 16384;

    // Each block starts with its slab's address; the object follows at T's alignment.
    struct Slab;
    static constexpr std::size_t header =
        (sizeof(Slab*) + alignof(T) - 1) / alignof(T) * alignof(T);
    static constexpr std::size_t stride =
        (header + sizeof(T) + alignof(T) - 1) / alignof(T) * alignof(T);

    struct alignas(__STDCPP_DEFAULT_NEW_ALIGNMENT__) Slab {
        std::atomic<std::size_t> held{1};  // the carving's own count

        static void giveBack(void* object) {
            Slab* slab = *reinterpret_cast<Slab**>(static_cast<char*>(object) - header);
            slab->release();
        }
        void release() {
            if (held.fetch_sub(1, std::memory_order_acq_rel) != 1)
                return;
            this->~Slab();
            ::operator delete(static_cast<void*>(this));
            live().fetch_sub(1, std::memory_order_relaxed);
        }
    };
    static_assert(sizeof(Slab) + stride <= slabBytes);

    static std::atomic<std::size_t>& live() { return slab_allocator_detail::liveSlabs(); }

    // This thread's slab being carved; given up when full or when the thread ends.
    class Carver {
      public:
        Carver() = default;
        Carver(const Carver&) = delete;
        Carver& operator=(const Carver&) = delete;
        ~Carver() {
            if (slab_)
                slab_->release();
        }

        void* take() {
            if (!slab_ || next_ + stride > end_)
                open();
            char* block = next_;
            next_ += stride;
            slab_->held.fetch_add(1, std::memory_order_relaxed);
            *reinterpret_cast<Slab**>(block) = slab_;
            return block + header;
        }

      private:
        void open() {
            char* memory = static_cast<char*>(::operator new(slabBytes));
            Slab* fresh = new (memory) Slab;
            live().fetch_add(1, std::memory_order_relaxed);
            if (slab_)
                slab_->release();
            slab_ = fresh;
            next_ = memory + sizeof(Slab);
            end_ = memory + slabBytes;
        }

        Slab* slab_ = nullptr;
        char* next_ = nullptr;
        char* end_ = nullptr;
    };

    static Carver& carver() {
        thread_local Carver own;
        return own;
    }
};
