#pragma once
// A hot stream: every value goes to the subscribers present when it is sent; nothing is kept.

#include "Orvane/Runtime/StreamCore.h"

namespace orvane {

template <class T>
class Subject final : public detail::SubjectBase<T> {
  public:
    Subject() : detail::SubjectBase<T>(false) {}
};

}  // namespace orvane
