#pragma once
// Hands the last reference to main-thread objects (controllers, views, their observations) to the
// main thread: an owner that any thread may release, an operation for one, calls it from its
// destructor so that the views never die elsewhere.

#include <utility>

#include "Platform/Foundation/Dispatch.h"

template <class... T>
void releaseOnMainThread(T&&... objects) {
    if (Thread::isMainThread())
        return;  // released by the caller, here
    DispatchQueue::main()->async([... held = std::move(objects)] {});
}
