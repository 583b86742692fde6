#pragma once
// An executor that runs nothing until its owner says so: tests drive task hops and stream
// deliveries step by step on the calling thread.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "Orvane/Runtime/Executor.h"

namespace orvane {

class ManualExecutor final : public Executor {
  public:
    explicit ManualExecutor(std::string name = "manual");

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
    std::string name_;
    mutable std::mutex mutex_;
    std::deque<UniqueFunction<void()>> queue_;
};

}  // namespace orvane
