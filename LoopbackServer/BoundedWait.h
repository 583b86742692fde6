#pragma once
// Bounded waits for tests and the loopback servers: a wait that runs out returns false and is
// reported at the caller's line, a test failure in the test executables, so that a fault fails
// its test instead of hanging the run. The limits only guard against a hung test; they never
// pace one.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <mutex>
#include <source_location>

#include <sys/types.h>
#include "Platform/Foundation/Mutex.h"

// Generous, since sanitizer builds run side by side on a loaded machine, where seconds of real
// time can pass before a test gets the processor back.
inline constexpr std::chrono::milliseconds kTestWaitLimit = std::chrono::seconds{30};

// What the program that runs the waits and the servers makes of a wait that ran out and of a
// loopback server that starts. The test executables install a test failure and the unit tests'
// refusal of servers (TestSupport/TestHooks.h); without hooks a time-out is written to stderr and
// a server just starts, as in the demo server.
struct LoopbackHooks {
    void (*timeOut)(const char* what, std::chrono::milliseconds limit,
                    std::source_location where) = nullptr;
    void (*serverStarts)(const char* what) = nullptr;
};
// Called once at start-up, before any wait or server.
void setLoopbackHooks(LoopbackHooks hooks);
const LoopbackHooks& loopbackHooks();

namespace testsupport_detail {
void reportTimeOut(const char* what, std::chrono::milliseconds limit, std::source_location where);
}

// Waits for a std::future or std::shared_future to become ready; its caller reads the answer
// (a dropped one would go on as if the future were ready).
template <class Future>
[[nodiscard]] bool waitForReady(const Future& future,
                                std::chrono::milliseconds limit = kTestWaitLimit,
                                std::source_location where = std::source_location::current()) {
    if (future.wait_for(limit) == std::future_status::ready)
        return true;
    testsupport_detail::reportTimeOut("the future", limit, where);
    return false;
}

// A gate that threads wait at until the test opens it.
class TestGate {
  public:
    void open();
    bool isOpen() const;
    // True once open; false, with a test failure, when the limit runs out first.
    bool wait(std::chrono::milliseconds limit = kTestWaitLimit,
              std::source_location where = std::source_location::current()) const;

  private:
    mutable veltra::Mutex mutex_;
    mutable std::condition_variable changed_;
    bool open_ GUARDED_BY(mutex_) = false;
};

// A countdown in place of std::latch, whose waits are bounded.
class TestLatch {
  public:
    explicit TestLatch(std::ptrdiff_t count) : count_(count) {}
    void countDown();
    // True once the count reached zero; false, with a test failure, when the limit runs out.
    bool wait(std::chrono::milliseconds limit = kTestWaitLimit,
              std::source_location where = std::source_location::current()) const;
    bool arriveAndWait(std::chrono::milliseconds limit = kTestWaitLimit,
                       std::source_location where = std::source_location::current());

  private:
    mutable veltra::Mutex mutex_;
    mutable std::condition_variable changed_;
    std::ptrdiff_t count_ GUARDED_BY(mutex_);
};

// The kernel's id of the calling thread, and whether a thread of this process is asleep (waiting
// on a lock, a condition or I/O): a test checks that a thread really waits where it should.
pid_t currentThreadId();
bool isThreadSleeping(pid_t threadId);
