#pragma once
// A value paired with the sink it is sent to later: a retry button, a back action. It turns into
// a Clickable that sends the value on every click, on the clicking thread.

#include <functional>
#include <memory>

#include "Orvane/Engine/Contract/Clickable.h"
#include "Orvane/Runtime/Observer.h"

namespace orvane {

template <class T>
class Deferred {
  public:
    Deferred(T value, std::shared_ptr<Sink<T>> sink)
        : value_(std::move(value)), sink_(std::move(sink)) {}

    static std::shared_ptr<Clickable> clickable(T value, std::shared_ptr<Sink<T>> sink) {
        return Deferred(std::move(value), std::move(sink)).asClickable();
    }

    const T& value() const { return value_; }
    void resolve() const { sink_->onNext(value_); }
    // Runs `onClick`, then sends the value.
    std::shared_ptr<Clickable> asClickable(std::function<void()> onClick = nullptr) const {
        class Click final : public Clickable {
          public:
            Click(Deferred deferred, std::function<void()> onClick)
                : deferred_(std::move(deferred)), onClick_(std::move(onClick)) {}
            void click() override {
                if (onClick_)
                    onClick_();
                deferred_.resolve();
            }

          private:
            Deferred deferred_;
            std::function<void()> onClick_;
        };
        return std::make_shared<Click>(*this, std::move(onClick));
    }

    // Equal values, whatever the sinks.
    template <class U>
    bool sameValue(const Deferred<U>& other) const {
        return value_ == other.value();
    }

    // Equal values and the same sink.
    bool operator==(const Deferred& other) const {
        return value_ == other.value_ && sink_ == other.sink_;
    }

  private:
    T value_;
    std::shared_ptr<Sink<T>> sink_;
};

}  // namespace orvane
