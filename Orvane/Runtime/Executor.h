#pragma once
// Executors: where engine work and resumed tasks run. The process has one main executor (the main
// queue, and its immediate form), one handler executor (a serial queue: every screen request runs
// there, one at a time), a computation pool as wide as the machine's cores and an unbounded
// background pool, which also serves input and output. Work carries no priority.

#include <cstddef>
#include <memory>
#include <string>

#include "Platform/Foundation/UniqueFunction.h"

namespace orvane {

class Executor {
  public:
    virtual ~Executor() = default;

    // Queues `work`; it runs later on one of the executor's threads.
    virtual void post(UniqueFunction<void()> work) = 0;
    // True when the calling thread runs work of this executor.
    virtual bool isCurrent() const = 0;
    // False when work handed to dispatch() may run inline on the calling thread.
    virtual bool dispatchNeeded() const { return true; }
    virtual const std::string& name() const = 0;

    // Runs `work` inline when no dispatch is needed, else posts it.
    void dispatch(UniqueFunction<void()> work);
};

using ExecutorPtr = std::shared_ptr<Executor>;

// The main queue. Work always waits for a later turn of the main run loop.
ExecutorPtr mainExecutor();
// The main queue in its immediate form: dispatch() runs inline when already on the main thread.
ExecutorPtr mainImmediateExecutor();
// The one handler queue of the process: serial, off the main thread.
ExecutorPtr handlerExecutor();
// The pool for computation: building and reconciling trees, handling application requests. It
// runs at most computationWidth() items at once.
ExecutorPtr computationExecutor();
// The machine's cores (at least 1).
std::size_t computationWidth();
// The pool for background work, blocking calls and input and output.
ExecutorPtr backgroundExecutor();
// Input and output share the background pool.
ExecutorPtr io();
// Runs work on whatever thread hands it over; dispatch() is always inline.
ExecutorPtr unconfinedExecutor();

}  // namespace orvane
