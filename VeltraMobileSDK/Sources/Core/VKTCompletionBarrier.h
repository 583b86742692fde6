#pragma once
// Joins the answers of several completion handlers into one. Each participant gets its own
// callback; every call hops to the main queue, merges its value into the accumulator and, with
// the last expected call, hands the accumulator to the caller's completion there. A participant
// that never answers holds the completion back.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/UniqueFunction.h"

template <class Value>
class VKTCompletionBarrier : public std::enable_shared_from_this<VKTCompletionBarrier<Value>> {
  public:
    using Merge = std::function<void(Value& accumulator, Value answer)>;

    static std::shared_ptr<VKTCompletionBarrier> make(std::size_t count, Value start, Merge merge,
                                                      UniqueFunction<void(Value)> completion) {
        return std::make_shared<VKTCompletionBarrier>(count, std::move(start), std::move(merge),
                                                      std::move(completion));
    }

    VKTCompletionBarrier(std::size_t count, Value start, Merge merge,
                         UniqueFunction<void(Value)> completion)
        : remaining_(count),
          accumulator_(std::move(start)),
          merge_(std::move(merge)),
          completion_(std::move(completion)) {}

    // One participant's callback.
    std::function<void(Value)> participant() {
        auto self = this->shared_from_this();
        return [self](Value answer) {
            DispatchQueue::main()->async(
                [self, answer = std::move(answer)]() mutable { self->arrive(std::move(answer)); });
        };
    }

  private:
    // Main queue only.
    void arrive(Value answer) {
        veltra::checkOnMainThread();
        merge_(accumulator_, std::move(answer));
        if (remaining_ == 0 || --remaining_ > 0)
            return;
        if (completion_)
            std::exchange(completion_, nullptr)(std::move(accumulator_));
    }

    std::size_t remaining_;
    Value accumulator_;
    Merge merge_;
    UniqueFunction<void(Value)> completion_;
};

// For completions without a value.
struct VKTNoValue {};
