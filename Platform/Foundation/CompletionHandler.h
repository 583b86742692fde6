#pragma once
// Callbacks that run once.
//
// CompletionHandler must be called exactly once. Debug builds stop the process when it is called
// twice or destroyed without having been called; release builds ignore a second call. An empty
// handler (made from nullptr, or moved from) may be destroyed uncalled: the caller asked for no
// completion.
//
// DroppableCompletionHandler is called at most once and may be dropped uncalled: a callback for an
// event that may never happen (a handler that the platform releases when its owner goes away).
// Debug builds stop the process when it is called twice.

#include <cstddef>
#include <utility>

#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/UniqueFunction.h"

namespace veltra::detail {

enum class CompletionPolicy { exactlyOnce, atMostOnce };

template <CompletionPolicy policy, class Signature>
class OnceFunction;

template <CompletionPolicy policy, class R, class... Args>
class OnceFunction<policy, R(Args...)> {
  public:
    OnceFunction() = default;
    OnceFunction(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, OnceFunction> &&
             !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>) OnceFunction(F&& f)
        : function_(std::forward<F>(f)) {}

    OnceFunction(OnceFunction&& other) noexcept
        : function_(std::exchange(other.function_, nullptr)) {}
    OnceFunction& operator=(OnceFunction&& other) noexcept {
        if (this != &other) {
            checkCalled();
            function_ = std::exchange(other.function_, nullptr);
        }
        return *this;
    }
    OnceFunction(const OnceFunction&) = delete;
    OnceFunction& operator=(const OnceFunction&) = delete;

    ~OnceFunction() { checkCalled(); }

    explicit operator bool() const { return static_cast<bool>(function_); }

    R operator()(Args... args) {
#if VELTRA_DCHECK_IS_ON()
        veltra::precondition(
            static_cast<bool>(function_),
            policy == CompletionPolicy::exactlyOnce
                ? "CompletionHandler called more than once, or never set"
                : "DroppableCompletionHandler called more than once, or never set");
#else
        if (!function_)
            return R();
#endif
        auto function = std::exchange(function_, nullptr);
        return function(std::forward<Args>(args)...);
    }

  private:
    void checkCalled() const {
#if VELTRA_DCHECK_IS_ON()
        if constexpr (policy == CompletionPolicy::exactlyOnce)
            veltra::precondition(!function_, "CompletionHandler destroyed without being called");
#endif
    }

    UniqueFunction<R(Args...)> function_;
};

}  // namespace veltra::detail

template <class Signature>
using CompletionHandler =
    veltra::detail::OnceFunction<veltra::detail::CompletionPolicy::exactlyOnce, Signature>;

template <class Signature>
using DroppableCompletionHandler =
    veltra::detail::OnceFunction<veltra::detail::CompletionPolicy::atMostOnce, Signature>;
