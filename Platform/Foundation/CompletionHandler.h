#pragma once
// A callback that must be called exactly once. Debug builds stop the process when it is called
// twice or destroyed without having been called; release builds ignore a second call.

#include <utility>

#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/UniqueFunction.h"

template <class Signature>
class CompletionHandler;

template <class R, class... Args>
class CompletionHandler<R(Args...)> {
public:
    CompletionHandler() = default;
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, CompletionHandler> &&
                 std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    CompletionHandler(F&& f) : function_(std::forward<F>(f)) {}

    CompletionHandler(CompletionHandler&& other) noexcept
        : function_(std::exchange(other.function_, nullptr)) {}
    CompletionHandler& operator=(CompletionHandler&& other) noexcept {
        if (this != &other) {
            checkCalled();
            function_ = std::exchange(other.function_, nullptr);
        }
        return *this;
    }
    CompletionHandler(const CompletionHandler&) = delete;
    CompletionHandler& operator=(const CompletionHandler&) = delete;

    ~CompletionHandler() { checkCalled(); }

    explicit operator bool() const { return static_cast<bool>(function_); }

    R operator()(Args... args) {
#ifndef NDEBUG
        veltra::precondition(static_cast<bool>(function_),
                             "CompletionHandler called more than once, or never set");
#else
        if (!function_) return R();
#endif
        auto function = std::exchange(function_, nullptr);
        return function(std::forward<Args>(args)...);
    }

private:
    void checkCalled() const {
#ifndef NDEBUG
        veltra::precondition(!function_, "CompletionHandler destroyed without being called");
#endif
    }

    UniqueFunction<R(Args...)> function_;
};
