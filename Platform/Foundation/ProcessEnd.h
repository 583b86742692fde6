#pragma once
// How the process ends while other threads still run (the URL loading loop, the dispatch pools,
// the engine's handler thread, the reader of the browser's pipe). exit() would destroy the
// statics those threads use; ProcessEnd::exit instead runs the steps that must happen at the end
// (what is queued for the disk is written, child processes are closed), flushes the standard
// streams and ends the process at once, without static destruction. A plain exit() still runs
// the steps, once, from its own handler.

#include "Platform/Foundation/UniqueFunction.h"

namespace ProcessEnd {

// A step for the end of the process: the last one added runs first. Thread-safe. A step runs
// while other threads go on, so it waits only for work that ends by itself.
void add(UniqueFunction<void()> step);

// Runs the steps not yet run; later calls, from any thread, wait for the first to finish.
void runSteps();

// Runs the steps, flushes the standard streams and ends the process with `status`. A build with
// LeakSanitizer checks for leaks first, as exit() would have.
[[noreturn]] void exit(int status);

}  // namespace ProcessEnd
