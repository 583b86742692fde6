#pragma once
// The shapes of the engine's streams: an Observer's three callbacks, a stream one can subscribe
// to, and a sink one can send values to.

#include <exception>

#include "Orvane/Runtime/Executor.h"
#include "Orvane/Runtime/Subscription.h"
#include "Platform/Foundation/UniqueFunction.h"

namespace orvane {

// Callbacks of one subscriber, each optional. They are called one at a time, in order. An error
// without onError goes to the uncaught-error handler; an onNext that throws ends the
// subscription and its exception is handled like a stream error.
template <class T>
struct Observer {
    UniqueFunction<void(const T&)> onNext;
    UniqueFunction<void(std::exception_ptr)> onError;
    UniqueFunction<void()> onComplete;
};

enum class StreamStatus { active, completed, failed };

template <class T>
class Observable {
  public:
    virtual ~Observable() = default;

    // Delivers on `executor`, or on the sending thread when it is null.
    [[nodiscard]] Subscription subscribe(Observer<T> observer,
                                         ExecutorPtr executor = nullptr) const {
        return doSubscribe(std::move(observer), std::move(executor));
    }
    [[nodiscard]] Subscription subscribe(UniqueFunction<void(const T&)> onNext,
                                         ExecutorPtr executor = nullptr) const {
        return doSubscribe(Observer<T>{std::move(onNext), nullptr, nullptr}, std::move(executor));
    }

  protected:
    virtual Subscription doSubscribe(Observer<T> observer, ExecutorPtr executor) const = 0;
};

template <class T>
class Sink {
  public:
    virtual ~Sink() = default;
    virtual void onNext(T value) = 0;
};

}  // namespace orvane
