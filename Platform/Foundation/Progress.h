#pragma once
// Progress of a piece of work: unit counts, children with pending unit counts, cancellation, and
// observation of the fraction completed. Thread-safe; a change made on one thread reaches the
// observers of the progress and of its ancestors on that thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Foundation/Observation.h"

class Progress : public std::enable_shared_from_this<Progress> {
  public:
    static std::shared_ptr<Progress> discreteProgress(std::int64_t totalUnitCount);
    Progress();
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    std::int64_t totalUnitCount() const;
    void setTotalUnitCount(std::int64_t count);
    std::int64_t completedUnitCount() const;
    void setCompletedUnitCount(std::int64_t count);
    // (completed + each child's fraction x its pending unit count) / total; 0 when the total is
    // not positive. A child that finishes adds its pending units to `completedUnitCount` and
    // leaves the tree.
    double fractionCompleted() const;
    // The total is positive and the completed units have reached it.
    bool isFinished() const;

    // A progress has at most one parent. A child added to a cancelled parent is cancelled.
    void addChild(std::shared_ptr<Progress> child, std::int64_t pendingUnitCount);

    bool isCancelled() const;
    // Cancels this progress and its children, calling each cancellation handler once.
    void cancel();
    // Called on the cancelling thread; at once when the progress is already cancelled.
    void setCancellationHandler(std::function<void()> handler);

    // Called with (old, new) fraction after every change of it, on the changing thread.
    ObservationToken observeFractionCompleted(std::function<void(double, double)> observer);

  private:
    struct State;
    std::shared_ptr<State> state_;
};
