#pragma once
// A value that is always there and that subscribers follow: a new subscriber gets the current
// value first, then changes. Setting an equal value publishes nothing; a slow subscriber skips
// intermediate values and gets the latest, and never gets a value equal to the one it got last.

#include <concepts>

#include "Orvane/Runtime/StreamCore.h"

namespace orvane {

template <std::equality_comparable T>
class StateFlow final : public detail::StreamBase<T> {
  public:
    explicit StateFlow(T initial) : detail::StreamBase<T>(detail::Delivery::latestDistinct, true) {
        this->core().send(std::move(initial), false);
    }

    T value() const { return *this->core().current(); }
    // `read` of the current value, under the stream's lock: a part of it without a copy.
    template <class F>
    decltype(auto) readValue(F&& read) const {
        return this->core().readCurrent(
            [&](const std::optional<T>& current) -> decltype(auto) { return read(*current); });
    }
    // Reading ahead of value() over many flows: first the core (this flow must be in the cache),
    // then, once the core is in, the first `bytes` of what the current value points to.
    void readAheadCore() const { detail::StreamBase<T>::readAheadCore(); }
    void readAheadCurrent(std::size_t bytes) const { this->core().readAheadCurrent(bytes); }
    // True when the value changed.
    bool setValue(T value) { return this->core().send(std::move(value), true); }
    // Sets `value` only while the current value equals `expected`.
    bool compareAndSet(const T& expected, T value) {
        return this->core().compareAndSend(expected, std::move(value));
    }
    // Applies `transform` to the current value until no other writer came in between. It may run
    // more than once, so it must have no side effects.
    template <class F>
    void update(F transform) {
        for (;;) {
            T current = value();
            if (compareAndSet(current, transform(current)))
                return;
        }
    }
};

}  // namespace orvane
