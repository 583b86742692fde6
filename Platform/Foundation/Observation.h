#pragma once
// RAII handle of a registration (an observer, a listener): releasing it unregisters, and a
// released observer is never called again.

#include <utility>

#include "Platform/Foundation/UniqueFunction.h"

class [[nodiscard]] ObservationToken {
  public:
    ObservationToken() = default;
    explicit ObservationToken(UniqueFunction<void()> cancel) : cancel_(std::move(cancel)) {}
    ObservationToken(ObservationToken&& other) noexcept : cancel_(std::move(other.cancel_)) {}
    ObservationToken& operator=(ObservationToken&& other) noexcept {
        if (this != &other) {
            invalidate();
            cancel_ = std::move(other.cancel_);
        }
        return *this;
    }
    ~ObservationToken() { invalidate(); }

    void invalidate() {
        if (cancel_)
            std::exchange(cancel_, nullptr)();
    }
    bool isValid() const { return static_cast<bool>(cancel_); }

  private:
    UniqueFunction<void()> cancel_;
};
