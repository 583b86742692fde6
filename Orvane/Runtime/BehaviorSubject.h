#pragma once
// A subject that keeps its latest value and gives it to each new subscriber first. Closing it
// (onComplete, or onError) forgets the value: value() then fails, and a new subscriber gets only
// the end.

#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Runtime/StreamCore.h"

namespace orvane {

inline constexpr const char* kClosedSubjectMessage = "Cannot read value from closed subject";

template <class T>
class BehaviorSubject final : public detail::SubjectBase<T> {
  public:
    BehaviorSubject() : detail::SubjectBase<T>(true) {}
    explicit BehaviorSubject(T initial) : detail::SubjectBase<T>(true) {
        this->onNext(std::move(initial));
    }

    // The latest value; IllegalStateException before the first value and after closing.
    T value() const {
        auto current = this->core().current();
        if (!current)
            throw IllegalStateException(kClosedSubjectMessage);
        return std::move(*current);
    }
    bool hasValue() const { return this->core().current().has_value(); }
};

}  // namespace orvane
