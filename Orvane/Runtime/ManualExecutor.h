#pragma once
// An executor that runs nothing until its owner says so: tests drive task hops and stream
// deliveries step by step on the calling thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "Orvane/Runtime/Executor.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

// Counts the work posted to the manual executors that share it, so that one waiter can block
// until any of them has work instead of polling them.
class WorkSignal {
  public:
    void notify();
    std::uint64_t count() const;
    // Blocks until the count passed `seen`, at most `limit`; true when it did.
    bool waitPast(std::uint64_t seen, std::chrono::steady_clock::duration limit) const;

  private:
    mutable veltra::Mutex mutex_;
    mutable std::condition_variable changed_;
    std::uint64_t count_ GUARDED_BY(mutex_) = 0;
};

class ManualExecutor final : public Executor {
  public:
    // Each post notifies `signal`, when given.
    explicit ManualExecutor(std::string name = "manual",
                            std::shared_ptr<WorkSignal> signal = nullptr);

    void post(UniqueFunction<void()> work) override;
    // True while runOne() or runAll() runs work on the calling thread.
    bool isCurrent() const override;
    const std::string& name() const override { return name_; }

    // Runs the oldest queued item; false when none was queued.
    bool runOne();
    // Runs items until none is queued, including those queued meanwhile; returns how many ran.
    std::size_t runAll();
    std::size_t pending() const;

  private:
    const std::string name_;
    const std::shared_ptr<WorkSignal> signal_;
    mutable veltra::Mutex mutex_;
    std::deque<UniqueFunction<void()>> queue_ GUARDED_BY(mutex_);
};

}  // namespace orvane
