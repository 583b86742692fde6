#pragma once
// A function a test puts beside a step of the program (to see it, or to hold it at a chosen
// moment), set and read from any thread. Empty unless a test set it.

#include <utility>

#include "Platform/Foundation/Mutex.h"

template <class Function>
class TestingHook {
  public:
    void set(Function function) {
        veltra::MutexLock lock(mutex_);
        function_ = std::move(function);
    }
    // A copy, to run outside the lock: the hook may set the hook again.
    Function get() const {
        veltra::MutexLock lock(mutex_);
        return function_;
    }

  private:
    mutable veltra::Mutex mutex_;
    Function function_ GUARDED_BY(mutex_);
};
