#pragma once
// Drives the main queue from a test running on the main thread.

#include <chrono>
#include <functional>
#include <source_location>

#include "LoopbackServer/BoundedWait.h"

class Operation;

// Runs main-queue work (RunLoop::main().runOnce) until `predicate` holds and returns true. After
// `realTimeout` of real time it records a test failure at the caller's line and returns false;
// the time-out only guards against a hung test, it never paces one.
bool pumpMainQueueUntil(const std::function<bool()>& predicate,
                        std::chrono::milliseconds realTimeout = kTestWaitLimit,
                        std::source_location where = std::source_location::current());

// Runs main-queue work until the main queue is empty, including work that the drained work
// queues on the main queue in turn. A check that something did NOT happen on the main queue
// follows it. Work that keeps queuing more work past `realTimeout` of real time records a test
// failure at the caller's line and returns false.
bool drainMainQueue(std::chrono::milliseconds realTimeout = kTestWaitLimit,
                    std::source_location where = std::source_location::current());

// Runs main-queue work until `operation` has finished: a bounded waitUntilFinished() that also
// lets work the operation sends to the main queue run.
bool pumpMainQueueUntilFinished(const Operation& operation,
                                std::chrono::milliseconds realTimeout = kTestWaitLimit,
                                std::source_location where = std::source_location::current());

// Runs main-queue work until the URL loading thread has run everything posted to it before this
// call (a delegate's answer to a response, a resumption). A test that moves the process clock
// after a delegate call saw the transfer's news does so once the loading thread heard it too.
bool drainLoadLoop(std::chrono::milliseconds realTimeout = kTestWaitLimit,
                   std::source_location where = std::source_location::current());
