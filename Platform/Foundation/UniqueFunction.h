#pragma once
// A move-only std::function: it can hold callables that capture move-only state
// (another CompletionHandler, a unique_ptr). Calling it may change the callable's state, so a
// const UniqueFunction cannot be called. A callback meant to run once is a CompletionHandler (or a
// DroppableCompletionHandler), not a UniqueFunction.
//
// A callable of up to inlineSize bytes (a lambda capturing a few pointers) is held in place,
// without an allocation: the queues of the process pass millions of them.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

template <class Signature>
class UniqueFunction;

template <class R, class... Args>
class UniqueFunction<R(Args...)> {
  public:
    static constexpr std::size_t inlineSize = 56;

    UniqueFunction() = default;
    UniqueFunction(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, UniqueFunction> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>) UniqueFunction(F&& f) {
        using Callable = std::decay_t<F>;
        if constexpr (fitsInline<Callable>) {
            ::new (static_cast<void*>(storage_)) Callable(std::forward<F>(f));
            ops_ = &InlineOps<Callable>::ops;
        } else {
            ::new (static_cast<void*>(storage_)) Callable*(new Callable(std::forward<F>(f)));
            ops_ = &HeapOps<Callable>::ops;
        }
    }

    UniqueFunction(UniqueFunction&& other) noexcept { take(other); }
    UniqueFunction& operator=(UniqueFunction&& other) noexcept {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    ~UniqueFunction() { reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    R operator()(Args... args) { return ops_->call(storage_, std::forward<Args>(args)...); }

  private:
    struct Ops {
        R (*call)(void* callable, Args&&... args);
        // Moves the callable from one storage to another, ending it in the first.
        void (*relocate)(void* from, void* to) noexcept;
        void (*destroy)(void* callable) noexcept;
    };

    template <class F>
    static constexpr bool fitsInline =
        sizeof(F) <= inlineSize &&
        alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;

    template <class F>
    struct InlineOps {
        static R call(void* callable, Args&&... args) {
            return (*static_cast<F*>(callable))(std::forward<Args>(args)...);
        }
        static void relocate(void* from, void* to) noexcept {
            ::new (to) F(std::move(*static_cast<F*>(from)));
            static_cast<F*>(from)->~F();
        }
        static void destroy(void* callable) noexcept { static_cast<F*>(callable)->~F(); }
        static constexpr Ops ops{&call, &relocate, &destroy};
    };

    // The storage holds a pointer to the callable.
    template <class F>
    struct HeapOps {
        static F* held(void* storage) { return *static_cast<F**>(storage); }
        static R call(void* storage, Args&&... args) {
            return (*held(storage))(std::forward<Args>(args)...);
        }
        static void relocate(void* from, void* to) noexcept { ::new (to) F*(held(from)); }
        static void destroy(void* storage) noexcept { delete held(storage); }
        static constexpr Ops ops{&call, &relocate, &destroy};
    };

    void take(UniqueFunction& other) noexcept {
        if (!other.ops_)
            return;
        other.ops_->relocate(other.storage_, storage_);
        ops_ = std::exchange(other.ops_, nullptr);
    }
    void reset() noexcept {
        if (ops_)
            std::exchange(ops_, nullptr)->destroy(storage_);
    }

    alignas(std::max_align_t) unsigned char storage_[inlineSize];
    const Ops* ops_ = nullptr;
};
